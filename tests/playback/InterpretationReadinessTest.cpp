#include "playback/InterpretationReadiness.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <gtest/gtest.h>

namespace oravel {
namespace {

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// One waiter's outcome, filled in when its wait ends.
struct Waiting {
    std::optional<PlaybackResult<void>> outcome;
};

void startWaiting(InterpretationReadiness &readiness, const QString &id, CancellationToken token,
    const std::shared_ptr<Waiting> &into)
{
    QCoro::connect(readiness.wait(id, std::move(token)), QCoreApplication::instance(),
        [into](PlaybackResult<void> outcome) { into->outcome = std::move(outcome); });
}

const PlaybackFailure kStreamBroke = InterpretationStreamFailure::invalidStream();
const PlaybackFailure kServerDown = BackendError::http(503, {});

TEST(InterpretationReadiness, ReadySlotReturnsAtOnceEvenAfterALaterFailure)
{
    InterpretationReadiness readiness;
    readiness.markReady({ QStringLiteral("a") });
    readiness.fail(kStreamBroke);
    auto waiting = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("a"), {}, waiting);
    ASSERT_TRUE(waiting->outcome) << "did not return without suspending";
    EXPECT_TRUE(waiting->outcome->has_value());
}

TEST(InterpretationReadiness, OneMarkReleasesEveryWaiterOfTheSlot)
{
    InterpretationReadiness readiness;
    auto first = std::make_shared<Waiting>();
    auto second = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("a"), {}, first);
    startWaiting(readiness, QStringLiteral("a"), {}, second);
    EXPECT_EQ(readiness.waiterCount(QStringLiteral("a")), 2);
    readiness.markReady({ QStringLiteral("a") });
    settle();
    ASSERT_TRUE(first->outcome && second->outcome);
    EXPECT_TRUE(first->outcome->has_value());
    EXPECT_TRUE(second->outcome->has_value());
}

TEST(InterpretationReadiness, FirstFailureWinsForPresentAndLaterWaiters)
{
    InterpretationReadiness readiness;
    auto present = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("b"), {}, present);
    readiness.fail(kStreamBroke);
    readiness.fail(kServerDown);
    readiness.markReady({ QStringLiteral("b") });
    settle();
    auto later = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("b"), {}, later);
    ASSERT_TRUE(present->outcome && later->outcome);
    EXPECT_EQ(present->outcome->error(), kStreamBroke);
    EXPECT_EQ(later->outcome->error(), kStreamBroke);
    EXPECT_FALSE(readiness.isReady(QStringLiteral("b"))) << "a chunk after the failure marked a slot";
}

TEST(InterpretationReadiness, CancellingOneWaiterLeavesTheOther)
{
    InterpretationReadiness readiness;
    CancellationSource cancelled;
    auto gone = std::make_shared<Waiting>();
    auto kept = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("c"), cancelled.token(), gone);
    startWaiting(readiness, QStringLiteral("c"), {}, kept);
    cancelled.cancel();
    settle();
    ASSERT_TRUE(gone->outcome);
    EXPECT_EQ(gone->outcome->error(), PlaybackFailure(Cancelled {}));
    EXPECT_FALSE(kept->outcome);
    EXPECT_EQ(readiness.waiterCount(QStringLiteral("c")), 1);

    CancellationSource last;
    InterpretationReadiness other;
    auto only = std::make_shared<Waiting>();
    startWaiting(other, QStringLiteral("d"), last.token(), only);
    last.cancel();
    settle();
    EXPECT_EQ(other.waiterCount(QStringLiteral("d")), 0);
    readiness.markReady({ QStringLiteral("c") });
    settle();
    EXPECT_TRUE(kept->outcome && kept->outcome->has_value());
}

TEST(InterpretationReadiness, AlreadyCancelledWaitRegistersNothing)
{
    InterpretationReadiness readiness;
    CancellationSource source;
    source.cancel();
    auto waiting = std::make_shared<Waiting>();
    startWaiting(readiness, QStringLiteral("e"), source.token(), waiting);
    ASSERT_TRUE(waiting->outcome);
    EXPECT_EQ(waiting->outcome->error(), PlaybackFailure(Cancelled {}));
    EXPECT_EQ(readiness.waiterCount(QStringLiteral("e")), 0);
}

} // namespace
} // namespace oravel
