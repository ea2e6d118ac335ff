#include "app/HomePlayback.h"

#include "app/TerminationSignals.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

using oravel::HomePlayback;
using oravel::ListeningSession;

namespace {

ListeningSession reading(const char *id, int sentenceCount)
{
    ListeningSession session;
    session.id = QString::fromLatin1(id);
    session.sentences.resize(sentenceCount);
    return session;
}

struct AutoplayCase {
    const char *name;
    HomePlayback before;
    QList<ListeningSession> sessions;
    std::optional<QString> started;
    bool pendingAfter;
};

void PrintTo(const AutoplayCase &row, std::ostream *os)
{
    *os << row.name;
}

class HomePlaybackTest : public testing::TestWithParam<AutoplayCase> { };

TEST_P(HomePlaybackTest, TakesTheMostRecentReadingWithSentencesOnce)
{
    const AutoplayCase &row = GetParam();
    HomePlayback home = row.before;
    const auto taken = home.takeAutoplaySession(row.sessions);
    EXPECT_EQ(taken ? std::optional(taken->id) : std::nullopt, row.started);
    EXPECT_EQ(home.pending, row.pendingAfter);
    // Whatever happened, a second look never starts anything.
    if (!row.pendingAfter) {
        EXPECT_FALSE(home.takeAutoplaySession(row.sessions));
    }
}

const QList<ListeningSession> library = { reading("A", 0), reading("B", 2), reading("C", 1) };

INSTANTIATE_TEST_SUITE_P(Rows, HomePlaybackTest,
    testing::Values(AutoplayCase { "SkipsReadingWithoutSentences", { true, true, true }, library,
                        QStringLiteral("B"), false },
        AutoplayCase { "EmptyLibraryStillClearsPending", { true, true, true }, {}, std::nullopt, false },
        AutoplayCase { "NotVisibleYet", { true, false, true }, library, std::nullopt, true },
        AutoplayCase { "LibraryNotReady", { false, true, true }, library, std::nullopt, true },
        AutoplayCase { "AlreadyTaken", { true, true, false }, library, std::nullopt, false }),
    [](const testing::TestParamInfo<AutoplayCase> &info) { return std::string(info.param.name); });

TEST(TerminationSignals, SigtermAndSigintAskToQuit)
{
    oravel::TerminationSignals signals;
    QSignalSpy requested(&signals, &oravel::TerminationSignals::requested);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(requested.wait(5000));
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(requested.wait(5000));
    EXPECT_EQ(requested.count(), 2);
}

} // namespace
