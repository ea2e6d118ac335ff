#pragma once

#include "platform/display/Compositing.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <chrono>
#include <functional>
#include <optional>

namespace oravel {

// Opens the popover window beside the tray icon on a click and closes it on
// the next, or when the focus leaves it. The window says the size it needs in its "contentSize"
// property; it is placed again whenever that changes, so a popover growing
// on a bottom panel grows upwards. As it opens the window learns whether a
// compositor runs ("composited"); its "shadowMargin", the transparent edge
// that then holds its shadow, lies around the placed size.
class TrayPopover : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TrayPopover(QWindow &window, std::function<bool()> composites = desktopComposites,
        Clock clock = std::chrono::steady_clock::now, QObject *parent = nullptr);

    // The icon's geometry as the tray reports it; empty where unknown.
    void toggle(const QRect &trayGeometry);

private Q_SLOTS:
    void contentSizeChanged();

private:
    void place();

    QPointer<QWindow> m_window;
    std::function<bool()> m_composites;
    Clock m_clock;
    QRect m_trayGeometry;
    std::optional<std::chrono::steady_clock::time_point> m_hiddenAt;
};

} // namespace oravel
