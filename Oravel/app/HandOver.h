#pragma once

#include "app/LaunchRequest.h"
#include "app/SelectionItem.h"

class QDBusConnection;

namespace oravel {

// Hands this start's request to the running instance, with the selection
// when the request reads it; the exit code.
[[nodiscard]] int handOver(
    const QDBusConnection &bus, const LaunchRequest &request, const SelectionItems &selection = {});

} // namespace oravel
