#include "extensions/common/ApplicationWake.h"

#include "FakeApplicationService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

// Needs a session bus of its own: tests/scripts/companion-session-bus runs
// these under dbus-run-session.
class ApplicationWakeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ORAVEL_SESSION_BUS") != QLatin1String("1"))
            GTEST_SKIP() << "needs a private session bus; run tests/scripts/companion-session-bus";
        m_path = qgetenv("PATH");
        // No "oravel" to start unless a test puts one here.
        qputenv("PATH", programs.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (!m_path.isNull())
            qputenv("PATH", m_path);
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    // An "oravel" on PATH that writes its arguments to a file.
    QString installProgram()
    {
        const QString log = programs.filePath(QStringLiteral("arguments"));
        QFile script(programs.filePath(QStringLiteral("oravel")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + log.toLocal8Bit() + ".tmp\"\n/bin/mv \""
            + log.toLocal8Bit() + ".tmp\" \"" + log.toLocal8Bit() + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return log;
    }

    QTemporaryDir programs;

private:
    QByteArray m_path;
};

TEST_F(ApplicationWakeTest, OpensTheUrlInTheRunningProgram)
{
    FakeApplicationService service;
    ASSERT_TRUE(service.isRegistered());
    qputenv("XDG_ACTIVATION_TOKEN", "token-1");
    EXPECT_TRUE(ApplicationWake::isReachable());
    EXPECT_TRUE(ApplicationWake::open(QStringLiteral("oravel://play?inbox=ABC")));
    EXPECT_EQ(
        service.openedURIs, QList<QStringList> { QStringList { QStringLiteral("oravel://play?inbox=ABC") } });
    ASSERT_EQ(service.platformData.size(), 1);
    EXPECT_EQ(service.platformData.constFirst().value(QStringLiteral("activation-token")),
        QStringLiteral("token-1"));
}

TEST_F(ApplicationWakeTest, RefusalOfTheRunningProgramIsNotRetried)
{
    FakeApplicationService service(true);
    ASSERT_TRUE(service.isRegistered());
    const QString log = installProgram();
    EXPECT_FALSE(ApplicationWake::open(QStringLiteral("oravel://finder")));
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(ApplicationWakeTest, StartsTheProgramWhenNobodyAnswers)
{
    const QString log = installProgram();
    EXPECT_TRUE(ApplicationWake::isReachable());
    EXPECT_TRUE(ApplicationWake::open(QStringLiteral("oravel://finder?path=/tmp/a%20b.txt")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 5000));
    QFile arguments(log);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), QByteArray("oravel://finder?path=/tmp/a%20b.txt\n"));
}

TEST_F(ApplicationWakeTest, NothingToWakeIsAFailure)
{
    EXPECT_FALSE(ApplicationWake::isReachable());
    EXPECT_FALSE(ApplicationWake::open(QStringLiteral("oravel://play?inbox=ABC")));
}

} // namespace
} // namespace oravel::test
