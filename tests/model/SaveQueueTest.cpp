/*
 * Drives SaveQueue with a recording writer in place of storage, covering order, replacement of
 * waiting saves, failure reports, forgetting and shutdown. The queue calls the writer on another
 * thread, so the tests synchronise through promises and a mutex. Writes are held or slowed to make
 * the waiting observable.
 */
#include "model/SaveQueue.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

// The position serves as a version number: id "A" with position 3 is recorded as "A3".
ListeningSession version(const QString &id, qint64 position)
{
    return ListeningSession { .id = id, .resumeSentenceIndex = position };
}

// A writer that notes what it wrote; the first write can be held until released.
struct Recorder {
    std::mutex mutex;
    QStringList written;
    std::promise<void> firstStarted;
    std::shared_future<void> release;
    bool holdFirst = false;
    std::chrono::milliseconds eachTakes { 0 };
    QString failing;

    bool write(const ListeningSession &session)
    {
        bool first = false;
        {
            const std::lock_guard lock(mutex);
            // Reads and clears the flag in one locked step, so one write at most is held. A second
            // set_value on the same promise would throw.
            first = std::exchange(holdFirst, false);
        }
        if (first) {
            firstStarted.set_value();
            // Waits with the mutex released, so all() can still be called during a held write.
            release.wait();
        }
        std::this_thread::sleep_for(eachTakes);
        const std::lock_guard lock(mutex);
        // Recorded before the result is known, so a write reported as failed still appears in the
        // list.
        written.append(session.id + QString::number(session.resumeSentenceIndex));
        return session.id != failing;
    }
    QStringList all()
    {
        const std::lock_guard lock(mutex);
        return written;
    }
};

// The queue is declared last and so destroyed first, while the recorder its writer uses still
// exists. Set releaser before calling finish(), or the held write never ends.
struct HeldQueue {
    Recorder recorder;
    std::promise<void> releaser;
    SaveQueue queue { [this](const ListeningSession &s) { return recorder.write(s); } };

    // A's first version is being written, held, when this returns.
    HeldQueue()
    {
        // The hold must be in place before enqueue, since the other thread may start writing at
        // once.
        recorder.holdFirst = true;
        recorder.release = releaser.get_future().share();
        queue.enqueue(version(u"A"_s, 1));
        recorder.firstStarted.get_future().wait();
    }
};

TEST(SaveQueue, ASaveQueuedBehindANewerOneOfTheSameReadingIsDropped)
{
    HeldQueue held;
    std::mutex mutex;
    QList<bool> outcomes;
    const auto note = [&](bool written) {
        const std::lock_guard lock(mutex);
        outcomes.append(written);
    };
    // While A1 is held, B2 replaces B1 and A3 replaces A2. B keeps its earlier place in line,
    // which gives A1, B2, A3.
    held.queue.enqueue(version(u"B"_s, 1), note);
    held.queue.enqueue(version(u"A"_s, 2), note);
    held.queue.enqueue(version(u"A"_s, 3), note);
    held.queue.enqueue(version(u"B"_s, 2), note);
    held.releaser.set_value();
    held.queue.finish();
    EXPECT_EQ(held.recorder.all(), (QStringList { u"A1"_s, u"B2"_s, u"A3"_s }))
        << "each reading's newest version, after the one being written";
    EXPECT_EQ(outcomes, (QList<bool> { true, true, true, true })) << "a dropped save hears of the newer one";
}

TEST(SaveQueue, FinishReturnsOnceEverythingQueuedIsWritten)
{
    Recorder recorder;
    recorder.eachTakes = 20ms;
    SaveQueue queue([&](const ListeningSession &s) { return recorder.write(s); });
    queue.finish(); // nothing queued: returns at once
    for (const QString &id : { u"A"_s, u"B"_s, u"C"_s })
        queue.enqueue(version(id, 1));
    queue.finish();
    EXPECT_EQ(recorder.all(), (QStringList { u"A1"_s, u"B1"_s, u"C1"_s }));
}

TEST(SaveQueue, AFailedWriteIsReportedToItsSave)
{
    Recorder recorder;
    recorder.failing = u"B"_s;
    SaveQueue queue([&](const ListeningSession &s) { return recorder.write(s); });
    std::promise<bool> a, b;
    queue.enqueue(version(u"A"_s, 1), [&](bool written) { a.set_value(written); });
    queue.enqueue(version(u"B"_s, 1), [&](bool written) { b.set_value(written); });
    EXPECT_TRUE(a.get_future().get());
    EXPECT_FALSE(b.get_future().get());
}

TEST(SaveQueue, ForgetDropsTheWaitingSaveAndWaitsForTheOneBeingWritten)
{
    HeldQueue held;
    held.queue.enqueue(version(u"B"_s, 1));
    held.queue.forget(u"B"_s);
    // Released from a second thread because forget("A") blocks this one until A1 is written.
    std::jthread releaser([&] {
        std::this_thread::sleep_for(20ms);
        held.releaser.set_value();
    });
    held.queue.forget(u"A"_s);
    EXPECT_EQ(held.recorder.all(), QStringList { u"A1"_s }) << "A's write was over, B's never began";
    held.queue.enqueue(version(u"B"_s, 2));
    held.queue.finish();
    EXPECT_EQ(held.recorder.all(), (QStringList { u"A1"_s, u"B2"_s })) << "a later save is written";
}

TEST(SaveQueue, DestructionWritesWhatIsQueued)
{
    Recorder recorder;
    recorder.eachTakes = 10ms;
    {
        SaveQueue queue([&](const ListeningSession &s) { return recorder.write(s); });
        queue.enqueue(version(u"A"_s, 1));
        // Leaving the block runs the queue's destructor, which must finish both writes before the
        // recorder is read.
        queue.enqueue(version(u"B"_s, 1));
    }
    EXPECT_EQ(recorder.all(), (QStringList { u"A1"_s, u"B1"_s }));
}

} // namespace
