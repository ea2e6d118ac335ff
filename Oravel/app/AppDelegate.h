#pragma once

#include "app/PasteKeyMonitor.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QWindow;

namespace oravel {

class AppState;

// The application's lifecycle around the one central state: launch work,
// URLs handed to the program, Ctrl+V in the main window and termination.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(AppState &state, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Queues the central state's launch work and watches the main window for Ctrl+V.
    void applicationDidFinishLaunching(QWindow *mainWindow);
    // Each URL or path given to the program in its own main-thread task, in
    // the order given.
    void openURLs(const QStringList &arguments);
    // Stops the key monitor and saves the position of the current reading.
    void applicationWillTerminate();

private:
    AppState &m_state;
    std::unique_ptr<PasteKeyMonitor> m_pasteMonitor;
};

} // namespace oravel
