#include "extensions/common/ApplicationWake.h"

#include "FakeApplicationService.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace oravel::test {
namespace {

// While one lives, this process is the reaper of its orphans, so it adopts
// any program open() starts detached and can tell when they have all ended.
class AdoptedPrograms {
public:
    AdoptedPrograms() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~AdoptedPrograms() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    AdoptedPrograms(const AdoptedPrograms &) = delete;
    AdoptedPrograms &operator=(const AdoptedPrograms &) = delete;

    // At once when nothing was started.
    [[nodiscard]] bool waitUntilAllEnded() const
    {
        for (QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
            const pid_t ended = waitpid(-1, nullptr, WNOHANG);
            if (ended < 0 && errno == ECHILD)
                return true;
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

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
    const AdoptedPrograms started;
    EXPECT_FALSE(ApplicationWake::open(QStringLiteral("oravel://finder")));
    ASSERT_TRUE(started.waitUntilAllEnded());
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
