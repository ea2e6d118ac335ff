#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

class QKeyEvent;

namespace oravel {

// Ctrl+V in the main window reads the clipboard as a new reading. Watches the
// key presses of one window; an accepted press is consumed (so no other part
// of the window sees it) and, unless it is a key repeat, runs `onPaste`.
class PasteKeyMonitor : public QObject {
    Q_OBJECT

public:
    PasteKeyMonitor(QWindow *window, std::function<bool()> sheetShown, std::function<void()> onPaste,
        QObject *parent = nullptr);
    ~PasteKeyMonitor() override;

    // Ctrl alone of Shift, Ctrl, Alt and Super; the V key; in the focused
    // window named "main" with no sheet shown; focus not in an editable text.
    [[nodiscard]] static bool isPlainPasteShortcut(
        const QKeyEvent &event, const QWindow *window, bool sheetShown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    std::function<bool()> m_sheetShown;
    std::function<void()> m_onPaste;
};

} // namespace oravel
