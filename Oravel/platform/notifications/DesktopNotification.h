#pragma once

#include <QString>

namespace oravel::DesktopNotification {

// Shows one line as a desktop notification from "Oravel"
// (org.freedesktop.Notifications on the session bus), without waiting for
// it; where no notification server runs, nothing is shown.
void show(const QString &body);

} // namespace oravel::DesktopNotification
