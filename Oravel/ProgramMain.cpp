// The program once the front found no running instance to hand over to.
#include "accounts/AuthStore.h"
#include "accounts/SecretServiceKeychain.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/CurrentSelection.h"
#include "app/DockDragHintController.h"
#include "app/HandOver.h"
#include "app/LaunchRequest.h"
#include "app/ProgramModule.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/TrayIcon.h"
#include "model/LocalStore.h"
#include "platform/Logging.h"
#include "platform/dnd/X11SystemDrag.h"
#include "platform/hotkey/X11KeyGrabber.h"
#include "platform/notifications/DesktopNotification.h"
#include "platform/settings/SettingsStore.h"
#include "playback/BackendClientPlayback.h"
#include "playback/SystemPlaybackServices.h"
#include "ui/AboutInfo.h"
#include "ui/DesktopAppearance.h"
#include "ui/MainWindowController.h"
#include "ui/MenuActionList.h"
#include "ui/Theme.h"
#include "ui/TrayPopover.h"
#include "ui/TrayTheme.h"
#include "ui/UiEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThreadPool>
#include <cstdlib>

using namespace oravel;

namespace {

// Upper bound on the wait for the global thread pool once the event loop has ended; past it
// runProgram leaves through _Exit.
constexpr int exitGraceMilliseconds = 2000;

// Reached from the tray, the delegate, the state and another start's request. Of these, only the
// last brings a token; the others pass an empty string and leave the environment alone.
void bringForward(QWindow *window, const QString &activationToken)
{
    // The Wayland platform takes the token from here when it activates.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // A window closed to the tray is hidden, so it has to be shown before raising or activating it
    // can have an effect.
    window->show();
    window->raise();
    window->requestActivate();
}

// Needs the application object to exist and runs before runProgram, so whatever reads these names
// while it is built finds them set. The selection entry point sets the same application and
// desktop file names, which makes both starts one program to the desktop.
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("oravel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));
}

// Returns the process's exit code: that of the hand-over when another instance owns the name,
// otherwise that of the event loop. The locals are destroyed in reverse order of declaration, so
// moving one changes what is still alive when another's destructor runs.
int runProgram(const LaunchRequest &request)
{
    QApplication::setApplicationVersion(AboutInfo::version());
    QCoreApplication *app = QCoreApplication::instance();
    const QDBusConnection bus = QDBusConnection::sessionBus();

    // The keychain is read before any view exists, so the account is known
    // when the first window is built.
    SecretServiceKeychain keychain { QLatin1String(AuthStore::service) };
    // AuthStore holds its Keychain by reference, so `keychain` stays declared before `state` and
    // is destroyed after it.
    AppState state(AppState::Environment {
        .settings = SettingsStore::shared(),
        .keychain = keychain,
        .store = LocalStore::shared(),
        .player = makeSystemPlaybackServices(),
        .clipboard = [] { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); },
        .playbackClient = &BackendClientPlayback::make,
        .keyGrabber = &X11KeyGrabber::create,
    });
    AppDelegate delegate(state);
    SingleInstance instance(bus);
    // The handler and the connections below are in place before claim(), so a request that arrives
    // as soon as the name is owned finds its receiver. Selections use a handler instead of a
    // signal because the delegate's return value is the answer.
    instance.setSelectionHandler(
        [&delegate](const SelectionItems &items) { return delegate.handleHandedOverSelection(items); });
    delegate.setNotifier(&DesktopNotification::show);
    QObject::connect(&instance, &SingleInstance::openRequested, &delegate, &AppDelegate::openURLs);
    QObject::connect(&instance, &SingleInstance::actionRequested, &state, [&state](const QString &name) {
        if (name == QLatin1String(SingleInstance::readClipboardAction))
            state.readClipboard();
    });
    // `owned` and `noBus` both go on to build the program. `elsewhere` returns before the library
    // load, the window and the tray exist, and reads the selection only when the request asks for
    // it.
    switch (instance.claim()) {
    case SingleInstance::Claim::owned:
        break;
    case SingleInstance::Claim::elsewhere:
        // Another start took the name a moment ago.
        return handOver(bus, request, request.readSelection ? currentSelection() : SelectionItems());
    case SingleInstance::Claim::noBus:
        qCInfo(lcApp) << "No session bus: this instance runs alone";
        break;
    }
    // Begun only after the claim, so a start that merely hands over never loads the library.
    state.beginLibraryLoad();

    DesktopAppearance appearance;
    appearance.connectToPortal();
    Theme theme(appearance);
    MainWindowController windowController(state, theme);
    QQmlApplicationEngine engine;
    installUi(engine, theme);
    // One builder serves both the tray's menu and the window's substitute for it, so the two offer
    // the same actions. It captures the delegate by reference.
    const auto dockMenu = [&delegate](QMenu &menu) { delegate.makeDockMenu(menu); };
    MenuActionList trayActions(dockMenu);
    QVariantMap windowProperties { { QStringLiteral("appState"), QVariant::fromValue(&state) },
        { QStringLiteral("player"), QVariant::fromValue(&state.player()) },
        { QStringLiteral("auth"), QVariant::fromValue(&state.auth()) },
        { QStringLiteral("controller"), QVariant::fromValue(&windowController) } };
    // Without a tray the window's menu carries the tray menu's actions.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        windowProperties.insert(QStringLiteral("trayActions"), QVariant::fromValue(&trayActions));
    // Has to precede load(), which applies these values while it creates the root object. The keys
    // must match property names in Main.qml.
    engine.setInitialProperties(windowProperties);
    // load() runs before exec(), and an exit() called before the loop runs has no effect. The
    // queued connection holds the call back until the loop is running, so a failed load makes
    // exec() return 1.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Oravel/ui/qml/Main.qml")));
    // Null when loading failed or the first root object is not a QQuickWindow. The code below then
    // skips the window's connections and still reaches exec(), where the queued exit is delivered.
    auto *mainWindow = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    TrayIcon tray;
    tray.setMenuBuilder(dockMenu);
    followTheme(tray, theme);
    QObject::connect(&tray, &TrayIcon::quitRequested, app, &QCoreApplication::quit, Qt::QueuedConnection);
    // With a tray the program goes on without its window; without one there
    // would be no way back to it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Stays empty when no child with that object name is found. Declared after the engine, it is
    // destroyed before the window it refers to.
    std::optional<TrayPopover> popover;
    if (auto *popoverWindow
        = mainWindow ? mainWindow->findChild<QQuickWindow *>(QStringLiteral("menu-bar-popover")) : nullptr) {
        popover.emplace(*popoverWindow);
        QObject::connect(&tray, &TrayIcon::triggered, &*popover, &TrayPopover::toggle);
    }
    // Using mainWindow as the context object ends these connections with the window. "openAbout"
    // and "openSettings" are looked up by name at run time, so the compiler does not notice when
    // one is renamed in the QML.
    if (mainWindow) {
        QObject::connect(&tray, &TrayIcon::aboutRequested, mainWindow,
            [mainWindow] { QMetaObject::invokeMethod(mainWindow, "openAbout"); });
        QObject::connect(
            &tray, &TrayIcon::openRequested, mainWindow, [mainWindow] { bringForward(mainWindow, {}); });
        // Closed (nothing else hides it): without a tray there is no way back.
        QObject::connect(mainWindow, &QWindow::visibleChanged, &tray, [&tray](bool visible) {
            // Checked at each hiding, not once at the start: with the tray present the program
            // stays, and if the tray has gone by then, closing the window quits.
            if (!visible && !tray.isPresent())
                QCoreApplication::quit();
        });
        QObject::connect(&delegate, &AppDelegate::settingsRequested, mainWindow,
            [mainWindow] { QMetaObject::invokeMethod(mainWindow, "openSettings"); });
        QObject::connect(&instance, &SingleInstance::activationRequested, mainWindow,
            [mainWindow](const QString &token) { bringForward(mainWindow, token); });
        QObject::connect(&delegate, &AppDelegate::activationRequested, mainWindow,
            [mainWindow] { bringForward(mainWindow, {}); });
        QObject::connect(&state, &AppState::activationRequested, mainWindow,
            [mainWindow] { bringForward(mainWindow, {}); });
    }
    tray.show();
    DockDragHintController dragHint(
        X11SystemDrag::create(), tray, DockDragHintController::installedDocumentTypes());

    // A variable of this name compiles only with Qt's keywords switched off, as `signals` is
    // otherwise a macro.
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::requested, app, &QCoreApplication::quit);
    // Both aboutToQuit slots run while all the locals still exist, in the order they were
    // connected: the delegate first, then the drag hint.
    QObject::connect(app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);

    QObject::connect(app, &QCoreApplication::aboutToQuit, &dragHint, &DockDragHintController::stop);

    delegate.applicationDidFinishLaunching(mainWindow);
    dragHint.start();
    // The slot that openRequested is connected to, so the first start's URLs and those handed over
    // later take the same path.
    delegate.openURLs(request.uris);
    if (request.readClipboard)
        state.readClipboard();
    // A returned string is the reason for a refusal and goes to the status line, as no other
    // process waits for the answer here; none means the selection was taken.
    if (request.readSelection) {
        if (const std::optional<QString> refusal = delegate.handleServiceRequest(currentSelection()))
            state.setStatusMessage(refusal);
    }
    const int code = QApplication::exec();
    // What is kept at exit was saved on aboutToQuit. Work still running on the
    // pool (an import, a library load) gets a short grace and is then left
    // behind: the destructors would wait for it without limit.
    if (!QThreadPool::globalInstance()->waitForDone(exitGraceMilliseconds)) {
        // _Exit runs neither destructors nor atexit handlers, so anything that has to last must be
        // written by the end of aboutToQuit.
        qCWarning(lcApp) << "Leaving with background work still running";
        std::_Exit(code);
    }
    return code;
}

} // namespace

// QApplication keeps the reference to argc, so the caller's argc and argv must outlive this call.
// The application object stays here, outside runProgram, so that every local there is destroyed
// before it.
extern "C" Q_DECL_EXPORT int oravelProgramMain(int &argc, char **argv)
{
    // The program's own application: the widgets it needs cost little beside the views.
    QApplication application(argc, argv);
    nameApplication();
    return runProgram(LaunchRequest::ofApplication());
}
