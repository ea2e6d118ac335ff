#include "accounts/AuthStore.h"
#include "accounts/SecretServiceKeychain.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/BackendPlaybackClient.h"
#include "app/TerminationSignals.h"
#include "model/LocalStore.h"
#include "platform/settings/SettingsStore.h"
#include "playback/SystemPlaybackServices.h"
#include "ui/DesktopAppearance.h"
#include "ui/Theme.h"
#include "ui/UiEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace oravel;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));

    // The keychain is read before any view exists, so the account is known
    // when the first window is built.
    SecretServiceKeychain keychain(QLatin1String(AuthStore::service));
    AppState state(AppState::Environment{
        SettingsStore::shared(), keychain, LocalStore::shared(), makeSystemPlaybackServices(),
        [] { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); },
        [](BackendClient client) { return std::make_shared<BackendPlaybackClient>(std::move(client)); }});
    AppDelegate delegate(state);

    qmlRegisterSingletonInstance("Oravel", 1, 0, "AppState", &state);
    qmlRegisterSingletonInstance("Oravel", 1, 0, "PlaybackEngine", &state.player());
    qmlRegisterSingletonInstance("Oravel", 1, 0, "AuthStore", &state.auth());

    DesktopAppearance appearance;
    appearance.connectToPortal();
    Theme theme(appearance);
    QQmlApplicationEngine engine;
    installUi(engine, theme);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Oravel/ui/qml/Main.qml")));
    auto *mainWindow = engine.rootObjects().isEmpty() ? nullptr
                                                      : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (mainWindow) {
        QObject::connect(mainWindow, &QWindow::visibleChanged, &state,
                         [&state](bool visible) { state.setMainContentVisible(visible); });
    }

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::requested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);

    delegate.applicationDidFinishLaunching(mainWindow);
    delegate.openURLs(QCoreApplication::arguments().mid(1));
    if (mainWindow && mainWindow->isVisible())
        state.setMainContentVisible(true);
    return QApplication::exec();
}
