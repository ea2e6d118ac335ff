#pragma once

#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <chrono>

namespace oravel {

// Waits on the main loop for `duration`, or until `token` is cancelled.
// Returns true when the whole time passed, false when it was cancelled.
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancellationToken token = {});

} // namespace oravel
