#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace oravel {

// Where the tray popover's top-left corner goes: beside the tray icon, on the
// side away from the screen edge its panel sits on, centred on the icon; where
// the icon's place is unknown (an empty rectangle), at the cursor, opening
// towards the room there is. Always kept inside the available geometry.
[[nodiscard]] QPoint popoverPosition(
    const QRect &trayGeometry, QSize popoverSize, const QRect &available, QPoint cursor);

} // namespace oravel
