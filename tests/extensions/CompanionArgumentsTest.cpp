#include "FakeApplicationService.h"
#include "shared/handoff/SharedInboxItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

// The names Qt takes out of a program's arguments (with the value after
// those that take one), and the end of options: each must arrive as a file.
const QStringList qtOptionNames {
    QStringLiteral("-platform"),
    QStringLiteral("--platform"),
    QStringLiteral("-platformpluginpath"),
    QStringLiteral("-platformtheme"),
    QStringLiteral("-plugin"),
    QStringLiteral("-qwindowgeometry"),
    QStringLiteral("-geometry"),
    QStringLiteral("-qwindowtitle"),
    QStringLiteral("-title"),
    QStringLiteral("-qwindowicon"),
    QStringLiteral("-icon"),
    QStringLiteral("-reverse"),
    QStringLiteral("-session"),
    QStringLiteral("-testability"),
    QStringLiteral("-qmljsdebugger=port:1"),
    QStringLiteral("-style"),
    QStringLiteral("-style=fusion"),
    QStringLiteral("-stylesheet"),
    QStringLiteral("-stylesheet=x"),
    QStringLiteral("-widgetcount"),
    QStringLiteral("-display"),
    QStringLiteral("-name"),
    QStringLiteral("-visual"),
    QStringLiteral("-nograb"),
    QStringLiteral("-dograb"),
    QStringLiteral("--"),
};

struct Finished {
    int exitCode = -1;
    QString standardError;
};

// The companion programs as a file manager starts them: in the file's folder,
// with its bare name. Needs a session bus of its own
// (tests/scripts/companion-session-bus).
class CompanionArgumentsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ORAVEL_SESSION_BUS") != QLatin1String("1"))
            GTEST_SKIP() << "needs a private session bus; run tests/scripts/companion-session-bus";
        ASSERT_TRUE(service.isRegistered());
        for (const QString &name : qtOptionNames) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Words in a file with an odd name.");
        }
        QDir(folder.path()).mkdir(QStringLiteral("plugins"));
    }

    // Runs the program to its end, answering its calls meanwhile; with a
    // display the companions make a QApplication, which is what reads Qt's options.
    Finished run(const char *program, const QStringList &arguments, bool withDisplay = true)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (withDisplay)
            environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        else
            environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral(ORAVEL_COMPANION_FOLDER "/") + QLatin1String(program), arguments);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError()) };
    }

    // The file name of the inbox item the last wake-up named.
    QString handedOverName()
    {
        if (service.openedURIs.isEmpty() || service.openedURIs.constLast().size() != 1)
            return QStringLiteral("(no wake-up)");
        const QUrlQuery query(QUrl(service.openedURIs.constLast().constFirst()));
        const QString id = query.queryItemValue(QStringLiteral("inbox"));
        // The programs' own container: the test program's QStandardPaths is in test mode.
        QFile record(qEnvironmentVariable("XDG_DATA_HOME")
            + QStringLiteral("/oravel/group.app.oravel.shared/Inbox/") + id + QStringLiteral("/item.json"));
        if (!record.open(QIODevice::ReadOnly))
            return QStringLiteral("(no item)");
        const auto item = SharedInboxItem::fromJson(record.readAll());
        return item && item->fileName ? *item->fileName : QStringLiteral("(no file name)");
    }

    // The file the last "finder" URL names.
    QString presentedPath()
    {
        if (service.openedURIs.isEmpty() || service.openedURIs.constLast().size() != 1)
            return QStringLiteral("(no wake-up)");
        const QUrlQuery query(QUrl(service.openedURIs.constLast().constFirst()));
        return query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    }

    FakeApplicationService service;
    QTemporaryDir folder;
};

TEST_F(CompanionArgumentsTest, QtOptionNamesAreFilesToTheFileManagerEntries)
{
    for (const QString &name : qtOptionNames) {
        SCOPED_TRACE(name.toStdString());
        // "--" alone ends the options, so a file of that name follows one.
        const QStringList bare
            = name == QLatin1String("--") ? QStringList { QStringLiteral("--"), name } : QStringList { name };
        for (const QStringList &arguments : { bare, QStringList { QStringLiteral("--"), name } }) {
            SCOPED_TRACE(arguments.join(u' ').toStdString());
            EXPECT_EQ(run("oravel-findersync", arguments).exitCode, 0);
            EXPECT_EQ(presentedPath(), folder.filePath(name));
            EXPECT_EQ(run("oravel-quickaction", arguments).exitCode, 0);
            EXPECT_EQ(handedOverName(), name);
        }
    }
    // The folder after the plug-in path option is not Qt's either: the first file counts.
    EXPECT_EQ(
        run("oravel-quickaction",
            { QStringLiteral("-platformpluginpath"), QStringLiteral("plugins"), QStringLiteral("-platform") })
            .exitCode,
        0);
    EXPECT_EQ(handedOverName(), QStringLiteral("-platformpluginpath"));
}

TEST_F(CompanionArgumentsTest, QtOptionNamesAreFilesToTheShareProgramAfterTheEndOfOptions)
{
    for (const QString &name : qtOptionNames) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(run("oravel-share", { QStringLiteral("--"), name }).exitCode, 0);
        EXPECT_EQ(handedOverName(), name);
    }
}

TEST_F(CompanionArgumentsTest, AFileThatCannotBeHandedOverIsReportedWithTheReason)
{
    const QString sentence
        = QStringLiteral("This item couldn’t be sent to Oravel. Try sharing it again or open it in the app.");
    for (const char *program : { "oravel-share", "oravel-quickaction" }) {
        SCOPED_TRACE(program);
        const Finished failed
            = run(program, { QStringLiteral("--"), folder.filePath(QStringLiteral("gone.txt")) }, false);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.standardError.contains(sentence)) << failed.standardError.toStdString();
    }
    EXPECT_TRUE(service.openedURIs.isEmpty());
}

} // namespace
} // namespace oravel::test
