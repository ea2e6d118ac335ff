/*
 * Runs the module loader on three paths that give no runnable program and checks that both entry
 * kinds return 1 for each.
 */
#include "app/ProgramModule.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// The front ends with an error, not a crash, when the program cannot be loaded.
TEST(ProgramModule, AModuleThatCannotRunGivesAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile notALibrary(dir.filePath(u"oravel-program.so"_s));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a shared object");
    // Closing flushes the text, so the loader finds a file with wrong contents, not an empty one.
    notALibrary.close();
    // The last path is a real Qt library, so that row gets past loading and fails at the entry
    // lookup.
    const struct {
        const char *name;
        QString path;
    } cases[] = {
        { "missing", dir.filePath(u"missing/oravel-program.so"_s) },
        { "not a shared object", notALibrary.fileName() },
        { "without the entry", QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Core.so.6"_s },
    };
    // As for main, argv ends with a null pointer that argc does not count.
    int argc = 1;
    char name[] = "oravel";
    char *argv[] = { name, nullptr };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runProgramModule(c.path, ProgramEntry::program, argc, argv), 1);
        EXPECT_EQ(runProgramModule(c.path, ProgramEntry::handOverSelection, argc, argv), 1);
    }
}

} // namespace
} // namespace oravel::test
