#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Allocations that system libraries and Qt's caches keep for the life of the
// process. Built in rather than a file, so every way of starting a test
// program (ctest, the scripts, by hand) gets them.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Quick\n"
           "leak:libQt6Qml\n"
           "leak:libQt6DBus\n"
           "leak:libxkbcommon\n"
           "leak:libEGL\n";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// One QApplication for every test program, on the offscreen platform, with
// every XDG folder (and HOME) in a temporary directory so no test touches the
// real home.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_STATE_HOME", root + "/state");
    // The runtime folder must exist and be private, as the session manager makes it.
    if (!QDir().mkpath(home.filePath(QStringLiteral("runtime")))
        || !QFile::setPermissions(
            home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 2;
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oravel-tests"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
