#include "ui/PopoverPlacement.h"

#include <algorithm>
#include <array>

namespace oravel {

namespace {

// Between the icon (or the cursor) and the popover.
constexpr int gap = 4;

// Moves one coordinate so that [start, start + length) lies within [low, high);
// a popover longer than the room starts at low.
int keepWithin(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

QPoint keptInside(QPoint position, QSize size, const QRect &available)
{
    return { keepWithin(position.x(), size.width(), available.left(), available.left() + available.width()),
        keepWithin(position.y(), size.height(), available.top(), available.top() + available.height()) };
}

QPoint atCursor(QSize size, const QRect &available, QPoint cursor)
{
    QPoint position = cursor + QPoint(gap, gap);
    if (position.x() + size.width() > available.left() + available.width())
        position.setX(cursor.x() - gap - size.width());
    if (position.y() + size.height() > available.top() + available.height())
        position.setY(cursor.y() - gap - size.height());
    return position;
}

enum class Edge { top, bottom, left, right };

// The screen edge nearest the icon's centre is the one its panel sits on. The
// available geometry usually leaves the panel out, putting the icon beyond it.
Edge panelEdge(const QRect &tray, const QRect &available)
{
    const QPoint centre = tray.center();
    const std::array<std::pair<int, Edge>, 4> distances { {
        { centre.y() - available.top(), Edge::top },
        { available.bottom() - centre.y(), Edge::bottom },
        { centre.x() - available.left(), Edge::left },
        { available.right() - centre.x(), Edge::right },
    } };
    return std::ranges::min(distances, {}, &std::pair<int, Edge>::first).second;
}

QPoint besideTray(const QRect &tray, QSize size, const QRect &available)
{
    const int centredX = tray.x() + (tray.width() - size.width()) / 2;
    const int centredY = tray.y() + (tray.height() - size.height()) / 2;
    switch (panelEdge(tray, available)) {
    case Edge::top:
        return { centredX, tray.bottom() + 1 + gap };
    case Edge::bottom:
        return { centredX, tray.top() - gap - size.height() };
    case Edge::left:
        return { tray.right() + 1 + gap, centredY };
    case Edge::right:
        break;
    }
    return { tray.left() - gap - size.width(), centredY };
}

} // namespace

QPoint popoverPosition(const QRect &trayGeometry, QSize popoverSize, const QRect &available, QPoint cursor)
{
    const QPoint position = trayGeometry.isEmpty() ? atCursor(popoverSize, available, cursor)
                                                   : besideTray(trayGeometry, popoverSize, available);
    return keptInside(position, popoverSize, available);
}

} // namespace oravel
