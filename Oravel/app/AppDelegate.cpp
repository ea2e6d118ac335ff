/*
 * Carries what reaches the program from outside into calls on the central AppState: handed-over
 * URLs and files, a selection to read, tray menu clicks, launch and termination. Work that could
 * be slow or re-enter the caller is queued with zero-length timers, so the caller returns first.
 * The program's own URLs are told apart by host and go to the inbox, the file dialog or sign-in.
 * One file dialog serves the finder hand-offs: m_finderPanel holds it from the first request until
 * finishFinderPanel lets it go.
 */
#include "app/AppDelegate.h"

#include "app/AppState.h"
#include "app/ServiceSelection.h"
#include "platform/Logging.h"
#include "shared/handoff/ShareHandoffLog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>

namespace oravel {

namespace {

const QString ownScheme = QStringLiteral("oravel:");

// The host as written: QUrl lower-cases it, and hosts are compared exactly.
// Anything in the authority besides a lower-case host (user, port, capitals)
// makes it match no host.
QString writtenHost(const QString &raw, const QUrl &url)
{
    const QString prefix = ownScheme + QStringLiteral("//");
    if (!raw.startsWith(prefix))
        return {};
    const qsizetype start = prefix.size();
    qsizetype end = start;
    while (end < raw.size() && !QStringView(u"/?#").contains(raw.at(end)))
        ++end;
    const QString authority = raw.mid(start, end - start);
    return authority == url.host() ? authority : QString();
}

// The first item of that name; none when it is missing or written without "=".
std::optional<QString> firstQueryValue(const QUrlQuery &query, const QString &name)
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    if (value.isNull())
        return std::nullopt;
    return value;
}

} // namespace

AppDelegate::AppDelegate(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

AppDelegate::~AppDelegate()
{
    // The dialog is created without a parent, so nothing else would delete it if the program ends
    // while it is open. Once it has been finished the pointer is null and this does nothing.
    delete m_finderPanel.data();
}

void AppDelegate::applicationDidFinishLaunching(QWindow *mainWindow)
{
    // Queued before the window check, so the launch work also runs without a main window. With the
    // state as the timer's context, the call is dropped if the state is destroyed first.
    QTimer::singleShot(0, &m_state, [state = &m_state] { state->start(); });
    m_mainWindow = mainWindow;
    if (!mainWindow)
        return;
    // The first callback is true while the account, consent or onboarding sheet shows; the second
    // reads the clipboard. Both hold the state itself, not this object.
    m_pasteMonitor = std::make_unique<PasteKeyMonitor>(
        mainWindow,
        [state = &m_state] {
            return state->showAccountGate() || state->showCloudProcessingConsent() || state->showOnboarding();
        },
        [state = &m_state] { state->readClipboard(); });
}

void AppDelegate::openURLs(const QStringList &uris)
{
    for (const QString &uri : uris) {
        // The URI is copied into the task, as the caller's list may be gone when it runs.
        QTimer::singleShot(0, this, [this, uri] {
            if (uri.startsWith(ownScheme)) {
                handleSchemeURL(uri);
                return;
            }
            const QUrl url(uri, QUrl::TolerantMode);
            if (url.isValid() && url.isLocalFile()) {
                qCDebug(lcApp) << "opening a handed-over file";
                m_state.openFile(url);
                return;
            }
            // Only the scheme: the rest may carry what is nobody's business here.
            qCInfo(lcApp) << "Dropped a handed-over URL with the scheme" << url.scheme();
        });
    }
}

void AppDelegate::handleSchemeURL(const QString &raw)
{
    // Checked again because this method is public and can be called without going through
    // openURLs.
    if (!raw.startsWith(ownScheme))
        return;
    // Strict parsing rejects a malformed URL, where the tolerant mode would try to repair it.
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid())
        return;
    const QString host = writtenHost(raw, url);
    const QUrlQuery query(url);
    if (host == QLatin1String("finder"))
        handleFinderURL(query);
    else if (host == QLatin1String("play"))
        handlePlayURL(query);
    else if (host == QLatin1String("auth"))
        m_state.auth().handleAuthCallback(raw); // its code is a secret: never logged
}

void AppDelegate::handlePlayURL(const QUrlQuery &query)
{
    const std::optional<QString> inbox = firstQueryValue(query, QStringLiteral("inbox"));
    if (!inbox)
        return;
    ShareHandoffLog::log(ShareHandoffPhase::schemeReceived);
    m_state.consumeInbox(*inbox);
    Q_EMIT activationRequested();
}

void AppDelegate::handleFinderURL(const QUrlQuery &query)
{
    // A path written without a value ("path=") names nothing to confirm.
    const std::optional<QString> path = firstQueryValue(query, QStringLiteral("path"));
    // Three cases: no path item opens the dialog without a preselection, an absolute path goes on
    // to pointFinderPanel, and an empty or relative one ends here without any dialog.
    if (path && !path->startsWith(QLatin1Char('/')))
        return;
    m_state.homePlayback().pending = false;
    ShareHandoffLog::log(ShareHandoffPhase::finderSchemeReceived);
    // A second hand-off while the dialog is open reuses it and only points it at the new path. The
    // finished signal is therefore connected once for each dialog.
    const bool reveal = !m_finderPanel.isNull();
    if (!reveal) {
        m_finderPanel = new FinderPanel;
        connect(
            m_finderPanel, &QFileDialog::finished, this, [this, panel = m_finderPanel.data()](int result) {
                // Handled in its own turn, as the dialog's own work finishes first.
                QTimer::singleShot(0, this, [this, panel, result] { finishFinderPanel(panel, result); });
            });
    }
    pointFinderPanel(path);
    // The program comes forward first, so the panel ends up in front of its
    // window, also where no window manager orders them.
    Q_EMIT activationRequested();
    m_finderPanel->show();
    m_finderPanel->raise();
    m_finderPanel->activateWindow();
    ShareHandoffLog::log(
        reveal ? ShareHandoffPhase::finderPermissionRevealed : ShareHandoffPhase::finderPermissionPresented);
}

// The path came from outside: it only preselects the file, and one that
// names no regular file leaves the dialog in the home folder.
void AppDelegate::pointFinderPanel(const std::optional<QString> &path)
{
    if (!path)
        return;
    // For "/home/me/a.pdf" the dialog opens in "/home/me" with "a.pdf" preselected. A folder or a
    // missing file fails isFile and falls back to the home folder.
    const QFileInfo file(*path);
    if (!file.isFile()) {
        m_finderPanel->setDirectory(QDir::homePath());
        m_finderPanel->selectFile(QString());
        return;
    }
    m_finderPanel->setDirectory(file.absolutePath());
    m_finderPanel->selectFile(file.fileName());
}

void AppDelegate::finishFinderPanel(FinderPanel *panel, int result)
{
    // The result arrives one turn late, so it counts only if its dialog is still the current one.
    if (m_finderPanel != panel)
        return;
    // Cleared first, so the next hand-off builds a new dialog. deleteLater destroys the old one
    // only once control is back in the event loop, which keeps it usable for chosenFile below.
    m_finderPanel = nullptr;
    panel->deleteLater();
    const std::optional<QUrl> chosen = panel->chosenFile();
    // A dialog accepted without a usable file is logged as cancelled, like a rejected one.
    if (result == QDialog::Accepted && chosen) {
        ShareHandoffLog::log(ShareHandoffPhase::finderFileSelected);
        m_state.openFile(*chosen);
        return;
    }
    ShareHandoffLog::log(ShareHandoffPhase::finderPermissionCancelled);
}

std::optional<QString> AppDelegate::handleServiceRequest(const SelectionItems &items)
{
    const std::unique_ptr<QMimeData> data = selectionMimeData(items);
    const std::optional<ServiceSelection> selection = data ? ServiceSelection::read(*data) : std::nullopt;
    if (!selection)
        return QString::fromLatin1(ServiceSelection::nothingReadable);
    // The selection is copied into the task. Since the caller already has its answer by then, a
    // failure while opening or reading no longer comes back through the return value.
    QTimer::singleShot(0, &m_state, [state = &m_state, selection = *selection] {
        if (selection.kind == ServiceSelection::Kind::file)
            state->openFile(selection.url);
        else
            state->startReading(selection.text, QStringLiteral("Selection"));
    });
    return std::nullopt;
}

std::optional<QString> AppDelegate::handleHandedOverSelection(const SelectionItems &selection)
{
    std::optional<QString> refusal = handleServiceRequest(selection);
    if (!refusal)
        return refusal;
    m_state.setStatusMessage(refusal);
    // m_mainWindow is null when no window was given or it has been destroyed; both count as
    // hidden. Without a notifier the status message is the only sign of the refusal.
    if (m_notifier && (!m_mainWindow || !m_mainWindow->isVisible()))
        m_notifier(*refusal);
    return refusal;
}

void AppDelegate::makeDockMenu(QMenu &menu)
{
    // Also deletes the actions of the previous opening, and their connections with them, so clicks
    // are not handled twice.
    menu.clear();
    PlaybackEngine &player = m_state.player();
    const bool loaded = player.hasSession();
    const bool playing = player.isPlaying();
    // Title and enabled state are taken when the menu opens, but the action asks the player again
    // when it runs, as playback may have started or stopped in between.
    addDockAction(menu, playing ? QStringLiteral("Pause") : QStringLiteral("Play"), loaded, [&player] {
        if (player.isPlaying())
            player.pause();
        else
            player.play();
    });
    addDockAction(menu, QStringLiteral("Skip Back 15 Seconds"), loaded, [&player] { player.skip(-15); });
    addDockAction(menu, QStringLiteral("Skip Forward 15 Seconds"), loaded, [&player] { player.skip(15); });
    menu.addSeparator();
    addDockAction(
        menu, QStringLiteral("Read Clipboard"), true, [state = &m_state] { state->readClipboard(); });
    menu.addSeparator();
    addDockAction(menu, QStringLiteral("Settings\u2026"), true, [this] { Q_EMIT settingsRequested(); });
}

void AppDelegate::addDockAction(QMenu &menu, const QString &title, bool enabled, std::function<void()> action)
{
    QAction *item = menu.addAction(title);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this,
        [this, action = std::move(action)] { QTimer::singleShot(0, this, action); });
}

void AppDelegate::applicationWillTerminate()
{
    // Destroys the monitor and its callbacks before the position is saved, so no further Ctrl+V
    // reaches the state through it.
    m_pasteMonitor.reset();
    m_state.persistPlaybackPosition();
}

} // namespace oravel
