#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

namespace oravel {

// The drop hint: the program's icon with a glowing arrow over its upper part.
// A null image for a size without area.
[[nodiscard]] QImage drawDockDropHint(const QIcon &icon, QSize size);
// The hint at the sizes trays ask for.
[[nodiscard]] QIcon dockDropHintIcon(const QIcon &icon);

} // namespace oravel
