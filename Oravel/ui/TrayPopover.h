#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

namespace oravel {

// Opens the popover window beside the tray icon on a click and closes it on
// the next, or when the focus leaves it. The window says the size it needs in its "contentSize"
// property; it is placed again whenever that changes, so a popover growing
// on a bottom panel grows upwards.
class TrayPopover : public QObject {
    Q_OBJECT

public:
    explicit TrayPopover(QWindow &window, QObject *parent = nullptr);

    // The icon's geometry as the tray reports it; empty where unknown.
    void toggle(const QRect &trayGeometry);

private Q_SLOTS:
    void contentSizeChanged();

private:
    void place();

    QPointer<QWindow> m_window;
    QRect m_trayGeometry;
    QElapsedTimer m_sinceHidden;
};

} // namespace oravel
