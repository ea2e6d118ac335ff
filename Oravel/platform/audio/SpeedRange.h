#pragma once

namespace oravel::speedRange {

// The speeds the player plays at, as multiples of the voice's own pace: the
// time-pitch rate, the system voice's rate, the player's setting and the
// Settings slider all stop at these.
inline constexpr double slowest = 0.75;
inline constexpr double fastest = 2.5;

} // namespace oravel::speedRange
