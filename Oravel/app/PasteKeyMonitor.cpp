#include "app/PasteKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace oravel {

namespace {

bool focusIsEditableText(const QWindow *window)
{
    const auto *quickWindow = qobject_cast<const QQuickWindow *>(window);
    const QQuickItem *item = quickWindow ? quickWindow->activeFocusItem() : nullptr;
    if (!item)
        return false;
    const bool isText = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    return isText && !item->property("readOnly").toBool();
}

} // namespace

PasteKeyMonitor::PasteKeyMonitor(
    QWindow *window, std::function<bool()> sheetShown, std::function<void()> onPaste, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_sheetShown(std::move(sheetShown))
    , m_onPaste(std::move(onPaste))
{
    if (m_window)
        m_window->installEventFilter(this);
}

PasteKeyMonitor::~PasteKeyMonitor()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool PasteKeyMonitor::isPlainPasteShortcut(const QKeyEvent &event, const QWindow *window, bool sheetShown)
{
    constexpr auto consideredModifiers
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event.modifiers() & consideredModifiers) != Qt::ControlModifier)
        return false;
    if (event.key() != Qt::Key_V)
        return false;
    if (!window || window != QGuiApplication::focusWindow() || window->objectName() != QLatin1String("main"))
        return false;
    if (sheetShown)
        return false;
    return !focusIsEditableText(window);
}

bool PasteKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != m_window)
        return false;
    const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
    if (!isPlainPasteShortcut(keyEvent, m_window, m_sheetShown && m_sheetShown()))
        return false;
    if (!keyEvent.isAutoRepeat() && m_onPaste)
        m_onPaste();
    return true;
}

} // namespace oravel
