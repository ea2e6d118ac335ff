/*
 * Exercises a queue that lends one slot per key. acquire() gives a grant id, and release() needs
 * that key and id to pass the slot to the next waiter. Its result has two layers: the outer one is
 * empty when the call was cancelled, the inner one when no slot was asked for. Coroutines run at
 * once up to their first suspension, so the order in which a test creates them is the order in
 * which they queue. Awaiting them then lets the event loop finish the work.
 */
#include "backend/CloudProviderQueue.h"

#include "platform/async/CancellableSleep.h"
#include "support/Async.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <vector>

using namespace oravel;
using namespace std::chrono_literals;

namespace {

// Each test uses keys of its own on the one shared queue.
QString freshKey()
{
    // The part before the newline plays the address and the part after it the token. The UUID
    // keeps a slot left held by a failed test from blocking another one.
    return QStringLiteral("http://127.0.0.1:1\n") + QUuid::createUuid().toString();
}

CloudProviderQueue &queue()
{
    return CloudProviderQueue::shared();
}

// Takes the slot, notes the order of grants, holds it a moment, releases.
QCoro::Task<bool> work(QString key, QStringList *log, QString name, CancellationToken token = {})
{
    // The key, name and token are taken by value because the coroutine outlives the call that
    // started it. The log is a plain pointer and must live until the task ends.
    auto granted = co_await queue().acquire(key, true, token);
    if (!granted) {
        log->append(name + u" cancelled");
        co_return false;
    }
    log->append(name);
    // Suspending while the slot is held is what makes the others wait. Without it the first task
    // would release and finish before the second was even created.
    co_await sleepFor(5ms);
    queue().release(key, **granted);
    co_return true;
}

// The tasks are already running, so awaiting them in turn does not set their order. Taking the
// vector by value keeps them alive across each suspension.
QCoro::Task<void> all(std::vector<QCoro::Task<bool>> tasks)
{
    for (auto &task : tasks)
        co_await std::move(task);
}

TEST(CloudProviderQueue, GrantsOneKeyFirstComeFirstServed)
{
    const QString key = freshKey();
    QStringList log;
    std::vector<QCoro::Task<bool>> tasks;
    tasks.push_back(work(key, &log, QStringLiteral("first")));
    tasks.push_back(work(key, &log, QStringLiteral("second")));
    tasks.push_back(work(key, &log, QStringLiteral("third")));
    // The first task has the slot by now, so two of the three are waiting.
    EXPECT_EQ(queue().waitingCount(key), 2);
    test::await(all(std::move(tasks)));
    EXPECT_EQ(
        log, (QStringList { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third") }));
    EXPECT_FALSE(queue().holder(key));
    EXPECT_EQ(queue().waitingCount(key), 0);
}

TEST(CloudProviderQueue, CancelledWaiterLeavesTheOthersInOrder)
{
    const QString key = freshKey();
    CancellationSource second;
    QStringList log;
    std::vector<QCoro::Task<bool>> tasks;
    tasks.push_back(work(key, &log, QStringLiteral("first")));
    tasks.push_back(work(key, &log, QStringLiteral("second"), second.token()));
    tasks.push_back(work(key, &log, QStringLiteral("third")));
    // The first task is still in its sleep, so the second is cancelled while queued. It must log
    // that before the third gets its turn.
    second.cancel();
    test::await(all(std::move(tasks)));
    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("first"), QStringLiteral("second cancelled"), QStringLiteral("third") }));
    EXPECT_FALSE(queue().holder(key));
}

TEST(CloudProviderQueue, WaiterCancelledAsItIsGrantedPassesTheSlotOn)
{
    const QString key = freshKey();
    auto holder = test::await(queue().acquire(key, true));
    ASSERT_TRUE(holder && *holder);
    CancellationSource source;
    // Queued ahead of the third task, so the release below picks this waiter.
    auto waiting = queue().acquire(key, true, source.token());
    QStringList log;
    auto third = work(key, &log, QStringLiteral("third"));
    // The release hands the slot to the waiter before it can run; it is then
    // cancelled, and gives the slot straight to the next one.
    queue().release(key, **holder);
    source.cancel();
    auto result = test::await(std::move(waiting));
    ASSERT_FALSE(result);
    test::await(std::move(third));
    EXPECT_EQ(log, QStringList { QStringLiteral("third") });
    EXPECT_FALSE(queue().holder(key));
}

TEST(CloudProviderQueue, NotRequiredTakesNothing)
{
    const QString key = freshKey();
    auto holder = test::await(queue().acquire(key, true));
    ASSERT_TRUE(holder && *holder);
    auto free = test::await(queue().acquire(key, false));
    ASSERT_TRUE(free);
    // Success with an empty inner value: the call may go ahead without a slot, even though the key
    // is held. Neither the holder nor the line of waiters changes.
    EXPECT_FALSE(*free);
    EXPECT_EQ(queue().holder(key), *holder);
    EXPECT_EQ(queue().waitingCount(key), 0);
    queue().release(key, **holder);
}

TEST(CloudProviderQueue, AlreadyCancelledCallTakesNoToken)
{
    const QString key = freshKey();
    CancellationSource source;
    source.cancel();
    // The key is free, so only the cancelled token can make this fail.
    EXPECT_FALSE(test::await(queue().acquire(key, true, source.token())));
    EXPECT_FALSE(queue().holder(key));
}

TEST(CloudProviderQueue, KeysThatDifferInTokenOrAddressDoNotWait)
{
    const QString key = freshKey();
    // All three slots are held together. If any two keys shared a line, the later acquire would
    // never return, as nothing is released until all are granted.
    auto first = test::await(queue().acquire(key + u"a", true));
    auto second = test::await(queue().acquire(key + u"b", true));
    auto third = test::await(queue().acquire(u"https://other\n" + key, true));
    ASSERT_TRUE(first && *first && second && *second && third && *third);
    queue().release(key + u"a", **first);
    queue().release(key + u"b", **second);
    queue().release(u"https://other\n" + key, **third);
}

TEST(CloudProviderQueue, ForeignOrRepeatedReleaseChangesNothing)
{
    const QString key = freshKey();
    auto first = test::await(queue().acquire(key, true));
    ASSERT_TRUE(first && *first);
    queue().release(key, QUuid::createUuid());
    EXPECT_EQ(queue().holder(key), *first);
    queue().release(key, **first);
    auto second = test::await(queue().acquire(key, true));
    ASSERT_TRUE(second && *second);
    // The first id is already spent. A late second release must not free the slot that now belongs
    // to another grant, although the key is the same.
    queue().release(key, **first);
    EXPECT_EQ(queue().holder(key), *second);
    queue().release(key, **second);
}

} // namespace
