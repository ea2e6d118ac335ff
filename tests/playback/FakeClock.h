/*
 * Lets tests decide when a sleeping coroutine wakes: sleep() stores a wake time with an open
 * reply, and advance() answers the replies that have come due.
 */
#pragma once

#include "PendingReply.h"
#include "playback/PlaybackClock.h"

#include <vector>

namespace oravel::test {

// Time moves only when the test advances it.
class FakeClock final : public PlaybackClock {
public:
    [[nodiscard]] TimePoint now() const override { return m_now; }

    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        auto reply = std::make_shared<PendingReply<bool>>();
        m_sleepers.push_back({ m_now + duration, reply });
        // A cancelled sleep gives false, one that ran its time gives true.
        co_return co_await reply->wait(std::move(token), false);
    }

    void advance(std::chrono::milliseconds by)
    {
        // The time moves first, so a woken coroutine already reads the new now(). A sleep of 100
        // ms wakes on an advance of exactly 100.
        m_now += by;
        for (auto &sleeper : m_sleepers)
            if (sleeper.wake <= m_now)
                sleeper.reply->answer(true);
        std::erase_if(m_sleepers, [](const auto &sleeper) { return sleeper.reply->isAnswered(); });
    }

private:
    struct Sleeper {
        TimePoint wake;
        std::shared_ptr<PendingReply<bool>> reply;
    };
    TimePoint m_now { std::chrono::hours(1) };
    std::vector<Sleeper> m_sleepers;
};

} // namespace oravel::test
