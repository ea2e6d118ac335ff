#pragma once

#include "app/LaunchRequest.h"
#include "app/SelectionItem.h"

class QDBusConnection;

namespace oravel {

// The primary selection where the desktop has one and it holds something,
// otherwise the clipboard.
[[nodiscard]] SelectionItems currentSelection();

// Hands this start's request to the running instance; the exit code.
[[nodiscard]] int handOver(const QDBusConnection &bus, const LaunchRequest &request);

} // namespace oravel
