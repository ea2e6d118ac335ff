/*
 * Shows, hides and positions one window in response to tray clicks, focus changes and size
 * changes. Each hiding is timestamped through the injected clock, and toggle reads that time to
 * ignore a click that comes too soon.
 */
#include "ui/TrayPopover.h"

#include "ui/PopoverPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>
#include <utility>

namespace oravel {

namespace {

// A click on the icon first takes the focus from the open popover, which
// closes it; the click that follows at once must not open it again.
constexpr auto reopenGuard = std::chrono::milliseconds(300);

} // namespace

TrayPopover::TrayPopover(QWindow &window, std::function<bool()> composites, Clock clock, QObject *parent)
    : QObject(parent)
    , m_window(&window)
    , m_composites(std::move(composites))
    , m_clock(std::move(clock))
{
    // Covers every way of hiding, not just toggle, so a loss of focus starts the guard as well.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_hiddenAt = m_clock();
    });
    // The window's own active state follows the main window it was declared in.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (m_window->isVisible() && focus != m_window)
            m_window->hide();
    });
    const QMetaObject *type = window.metaObject();
    const QMetaProperty size = type->property(type->indexOfProperty("contentSize"));
    // The property is looked up by name at run time, so its signal is connected through
    // meta-objects. Renaming the slot breaks this without a compile error.
    connect(&window, size.notifySignal(), this,
        metaObject()->method(metaObject()->indexOfSlot("contentSizeChanged()")));
}

void TrayPopover::contentSizeChanged()
{
    if (m_window->isVisible())
        place();
}

void TrayPopover::toggle(const QRect &trayGeometry)
{
    if (!m_window)
        return;
    if (m_window->isVisible()) {
        m_window->hide();
        return;
    }
    // With the guard of 300 ms, a click 120 ms after hiding is ignored and one after 400 ms opens
    // the window.
    if (m_hiddenAt && m_clock() - *m_hiddenAt < reopenGuard)
        return;
    // Kept because place() needs it again when the content grows later.
    m_trayGeometry = trayGeometry;
    const bool composited = m_composites();
    // Set before place() reads the shadow margin, which goes with compositing.
    m_window->setProperty("composited", composited);
    if (composited)
        refuseCompositorShadow(*m_window);
    place();
    m_window->show();
    m_window->requestActivate();
}

void TrayPopover::place()
{
    const QPoint cursor = QCursor::pos();
    const QPoint anchor = m_trayGeometry.isEmpty() ? cursor : m_trayGeometry.center();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    // The anchor may lie on no screen, for which screenAt returns null.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = m_window->property("contentSize").toSizeF().toSize();
    const int margin = m_window->property("shadowMargin").toInt();
    const QRect placed(popoverPosition(m_trayGeometry, size, screen->availableGeometry(), cursor), size);
    m_window->setScreen(screen);
    // The margin is added outside the placed area: 300 by 200 with a margin of 20 gives a window
    // of 340 by 240.
    m_window->setGeometry(placed.marginsAdded({ margin, margin, margin, margin }));
}

} // namespace oravel
