#pragma once

#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <chrono>

namespace oravel {

// The player's time: the point positions are measured from, and the sleeps of
// its deadline and gap tasks. Main thread only.
class PlaybackClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~PlaybackClock() = default;

    [[nodiscard]] virtual TimePoint now() const = 0;
    // True when the whole time passed, false when `token` was cancelled first.
    virtual QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token) = 0;
};

// The monotonic clock of the machine and the main loop's timers.
class SteadyPlaybackClock final : public PlaybackClock {
public:
    [[nodiscard]] TimePoint now() const override;
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token) override;
};

} // namespace oravel
