#include "app/AppDelegate.h"

#include "app/AppState.h"
#include "platform/Logging.h"

#include <QDir>
#include <QTimer>
#include <QWindow>

namespace oravel {

AppDelegate::AppDelegate(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(QWindow *mainWindow)
{
    QTimer::singleShot(0, &m_state, [state = &m_state] { state->start(); });
    if (!mainWindow)
        return;
    m_pasteMonitor = std::make_unique<PasteKeyMonitor>(
        mainWindow,
        [state = &m_state] {
            return state->showAccountGate() || state->showCloudProcessingConsent() || state->showOnboarding();
        },
        [state = &m_state] { state->readClipboard(); });
}

void AppDelegate::openURLs(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        QTimer::singleShot(0, &m_state, [state = &m_state, argument] {
            // The program's own scheme is compared as written (QUrl would
            // lower-case it); its hand-offs arrive with the extensions.
            if (argument.startsWith(QLatin1String("oravel:"))) {
                qCInfo(lcApp) << "Hand-off URLs are not read yet";
                return;
            }
            state->openFile(QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile));
        });
    }
}

void AppDelegate::applicationWillTerminate()
{
    m_pasteMonitor.reset();
    m_state.persistPlaybackPosition();
}

} // namespace oravel
