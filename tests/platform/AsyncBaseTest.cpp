/*
 * Exercises the coroutine and threading helpers against a real event loop. SharedResult must run
 * its task once for several awaiters, sleepFor must return true after a full sleep and false once
 * its token is cancelled, and MainThreadHop must carry a call from a worker to the main thread
 * unless the target is gone. The sleep tests bound elapsed time loosely, so they tell waking early
 * from sleeping on without depending on exact timers.
 */
#include "platform/async/CancellableSleep.h"
#include "platform/async/MainThreadHop.h"
#include "platform/async/SharedResult.h"
#include "support/Async.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace oravel;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> countAfter(std::chrono::milliseconds delay, int *runs)
{
    // Counted on entry, before the sleep, so a second start would show up even if both runs
    // returned the same text.
    ++*runs;
    co_await sleepFor(delay);
    co_return QStringLiteral("forty-two");
}

} // namespace

TEST(SharedResult, EveryAwaiterGetsTheValueOfOneRun)
{
    int runs = 0;
    SharedResult<QString> shared(countAfter(20ms, &runs));
    // The shared result is a by-value parameter, so the coroutine frame keeps its own copy across
    // suspensions. Both awaitables are made before the first co_await, while the 20 ms run is
    // still unfinished.
    auto both = [](SharedResult<QString> s) -> QCoro::Task<std::pair<QString, QString>> {
        auto first = s.value();
        auto second = s.value();
        const QString a = co_await std::move(first);
        const QString b = co_await std::move(second);
        co_return std::pair { a, b };
    };
    const auto [a, b] = test::await(both(shared));
    const QString expected = QStringLiteral("forty-two");
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(runs, 1);
    // A late awaiter gets the stored value at once, and it is still there after.
    EXPECT_TRUE(shared.isFinished());
    EXPECT_EQ(test::await(shared.value()), expected);
    EXPECT_EQ(test::await(shared.value()), expected);
}

TEST(CancellableSleep, RunsToItsEndWithoutCancellation)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(test::await(sleepFor(30ms)));
    // Five milliseconds of slack, because a timer may fire slightly early.
    EXPECT_GE(clock.elapsed(), 25);
}

TEST(CancellableSleep, CancellationWakesASleepingCoroutine)
{
    CancellationSource source;
    // This timer fires only while await turns the event loop below. Capturing source by reference
    // holds because await returns before source goes out of scope.
    QTimer::singleShot(10ms, qApp, [&source] { source.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::await(sleepFor(10s, source.token())));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(CancellableSleep, AnAlreadyCancelledTokenDoesNotWait)
{
    CancellationSource source;
    source.cancel();
    EXPECT_FALSE(test::await(sleepFor(10s, source.token())));
}

TEST(CancellationToken, HandlersRunOnceAndLateOnesRunAtOnce)
{
    CancellationSource source;
    int calls = 0;
    source.token().onCancel([&calls] { ++calls; });
    {
        // Leaving the block destroys the registration and so withdraws its handler before the
        // cancel. Had it stayed, calls would be 101 instead of 1.
        CancellationRegistration removed(source.token(), [&calls] { calls += 100; });
    }
    source.cancel();
    source.cancel();
    EXPECT_EQ(calls, 1);
    source.token().onCancel([&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancellationToken().isCancelled());
}

TEST(MainThreadHop, DeliversOnTheMainThreadAndSkipsADeadTarget)
{
    auto *alive = new QObject;
    auto *dead = new QObject;
    MainThreadHop<QObject> toAlive(alive);
    MainThreadHop<QObject> toDead(dead);
    QThread *ranOn = nullptr;
    bool deadRan = false;

    std::unique_ptr<QThread> worker(QThread::create([&] {
        toAlive.post([&](QObject *) { ranOn = QThread::currentThread(); });
        toDead.post([&](QObject *) { deadRan = true; });
    }));
    worker->start();
    // The main thread handles no events while it waits here, so both calls are still pending when
    // dead is deleted below. That is the case the hop has to survive.
    worker->wait();
    delete dead;
    // Delivers what the worker posted. Without this turn of the loop ranOn would still be null.
    QCoreApplication::processEvents();

    EXPECT_EQ(ranOn, qApp->thread());
    EXPECT_FALSE(deadRan);
    delete alive;
}
