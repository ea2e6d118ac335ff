#include "accounts/AuthStore.h"
#include "accounts/SecretServiceKeychain.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/TerminationSignals.h"
#include "app/TrayIcon.h"
#include "model/LocalStore.h"
#include "platform/Logging.h"
#include "platform/settings/SettingsStore.h"
#include "playback/BackendClientPlayback.h"
#include "playback/SystemPlaybackServices.h"
#include "ui/DesktopAppearance.h"
#include "ui/MainWindowController.h"
#include "ui/Theme.h"
#include "ui/UiEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThreadPool>

#include <csignal>
#include <cstdlib>

using namespace oravel;

namespace {

constexpr int exitGraceMilliseconds = 2000;

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails like one on a full disk,
    // and the atomic writes keep the old file, instead of the program ending.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));
    QApplication::setApplicationVersion(QStringLiteral(ORAVEL_VERSION));
    app.setProperty("buildNumber", QStringLiteral(ORAVEL_BUILD_NUMBER));

    // The keychain is read before any view exists, so the account is known
    // when the first window is built.
    SecretServiceKeychain keychain(QLatin1String(AuthStore::service));
    AppState state(AppState::Environment{
        SettingsStore::shared(), keychain, LocalStore::shared(), makeSystemPlaybackServices(),
        [] { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); },
        &BackendClientPlayback::make});
    AppDelegate delegate(state);

    DesktopAppearance appearance;
    appearance.connectToPortal();
    Theme theme(appearance);
    MainWindowController windowController(state, theme);
    QQmlApplicationEngine engine;
    installUi(engine, theme);
    engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)},
                                 {QStringLiteral("player"), QVariant::fromValue(&state.player())},
                                 {QStringLiteral("auth"), QVariant::fromValue(&state.auth())},
                                 {QStringLiteral("controller"), QVariant::fromValue(&windowController)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Oravel/ui/qml/Main.qml")));
    auto *mainWindow = engine.rootObjects().isEmpty() ? nullptr
                                                      : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    TrayIcon tray;
    if (mainWindow) {
        QObject::connect(&tray, &TrayIcon::aboutRequested, mainWindow,
                         [mainWindow] { QMetaObject::invokeMethod(mainWindow, "openAbout"); });
    }
    tray.show();

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::requested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);

    delegate.applicationDidFinishLaunching(mainWindow);
    delegate.openURLs(QCoreApplication::arguments().mid(1));
    const int code = QApplication::exec();
    // What is kept at exit was saved on aboutToQuit. Work still running on the
    // pool (an import, a library load) gets a short grace and is then left
    // behind: the destructors would wait for it without limit.
    if (!QThreadPool::globalInstance()->waitForDone(exitGraceMilliseconds)) {
        qCWarning(lcApp) << "Leaving with background work still running";
        std::_Exit(code);
    }
    return code;
}
