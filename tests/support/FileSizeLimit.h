#pragma once

#include <functional>
#include <optional>
#include <sys/resource.h>

namespace oravel::test {

// Runs `write` in a forked child whose files cannot grow past `limit` bytes,
// with SIGXFSZ ignored so that a write past it fails (EFBIG) the way it does on
// a full disk instead of ending the child. Returns what `write` returned, none
// when the child did not finish normally.
std::optional<bool> resultUnderFileSizeLimit(rlim_t limit, const std::function<bool()> &write);

} // namespace oravel::test
