/*
 * Reads the steady clock, which changes to the system time do not move, and leaves cancellable
 * sleeps to sleepFor.
 */
#include "playback/PlaybackClock.h"

#include "platform/async/CancellableSleep.h"

namespace oravel {

PlaybackClock::TimePoint SteadyPlaybackClock::now() const
{
    return std::chrono::steady_clock::now();
}

QCoro::Task<bool> SteadyPlaybackClock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    return sleepFor(duration, std::move(token));
}

} // namespace oravel
