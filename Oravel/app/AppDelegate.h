#pragma once

#include "app/FinderPanel.h"
#include "app/PasteKeyMonitor.h"
#include "app/SelectionItem.h"

#include <QFileDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QUrlQuery;
class QWindow;

namespace oravel {

class AppState;

// The application's lifecycle around the one central state: launch work,
// URLs handed to the program, Ctrl+V in the main window, the tray menu's
// actions, Read Selection and termination.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(AppState &state, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Queues the central state's launch work and watches the main window for Ctrl+V.
    void applicationDidFinishLaunching(QWindow *mainWindow);
    // Each URI handed to the program in its own main-thread task, in the
    // order given: file URIs are opened, "oravel:" URLs go to
    // handleSchemeURL, anything else is dropped.
    void openURLs(const QStringList &uris);
    // The program's own URLs: "oravel://play?inbox=<id>", "oravel://finder?path=<file>"
    // and the sign-in callback. Scheme and host are compared as written.
    void handleSchemeURL(const QString &url);
    // The open dialog of a file-manager hand-off while it waits for the user.
    [[nodiscard]] QFileDialog *finderPanel() const { return m_finderPanel; }
    // Read Selection: queues a reading of the selection, or answers the
    // sentence for a selection with nothing readable in it (or too large).
    [[nodiscard]] std::optional<QString> handleServiceRequest(const SelectionItems &selection);
    // Read Selection handed over by a later start: the sentence of a refusal
    // also goes into the status message, and to a desktop notification
    // while the main window is hidden, as the user started it from a desktop
    // shortcut and sees no standard error.
    [[nodiscard]] std::optional<QString> handleHandedOverSelection(const SelectionItems &selection);
    // Where handleHandedOverSelection sends its notification.
    void setNotifier(std::function<void(const QString &)> notifier) { m_notifier = std::move(notifier); }
    // The tray menu, built anew each time it opens from the player's state:
    // Play or Pause, the two 15-second skips, Read Clipboard, Settings….
    void makeDockMenu(QMenu &menu);
    // Stops the key monitor and saves the position of the current reading.
    void applicationWillTerminate();

Q_SIGNALS:
    // The program should come to the front and take the focus.
    void activationRequested();
    // The Settings window should open (or come to the front).
    void settingsRequested();

private:
    void handleFinderURL(const QUrlQuery &query);
    void handlePlayURL(const QUrlQuery &query);
    void pointFinderPanel(const std::optional<QString> &path);
    void finishFinderPanel(FinderPanel *panel, int result);
    // Each menu action runs in its own main-thread turn.
    void addDockAction(QMenu &menu, const QString &title, bool enabled, std::function<void()> action);

    AppState &m_state;
    std::unique_ptr<PasteKeyMonitor> m_pasteMonitor;
    QPointer<QWindow> m_mainWindow;
    std::function<void(const QString &)> m_notifier;
    QPointer<FinderPanel> m_finderPanel;
};

} // namespace oravel
