#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace oravel::bench {

// Two operations timed in turn within one benchmark, so that load on the
// machine falls on both alike: each sample in milliseconds, reported as medians.
using Clock = std::chrono::steady_clock;

[[nodiscard]] inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[nodiscard]] inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::ranges::nth_element(samples, middle);
    return *middle;
}

} // namespace oravel::bench
