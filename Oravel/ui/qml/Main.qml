import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The main window ("main"): its content bound to the central state and the
// player, the drop target of the whole window, the sign-in and consent
// sheets, the onboarding window, the About window with the menu that opens it,
// the Settings window (Ctrl+,), Quit (Ctrl+Q) and the tray popover.
T.ApplicationWindow {
    id: mainWindow

    required property AppState appState
    required property PlaybackEngine player
    required property AuthStore auth
    required property MainWindowController controller

    function openAbout() { about.present() }
    function openSettings() { settingsWindow.present() }

    objectName: "main"
    title: "Oravel"
    width: 960
    height: 640
    minimumWidth: 760
    minimumHeight: 520
    visible: true
    color: Theme.background
    // On screen: the list is reloaded and the home reading may start; off screen it may not.
    onVisibleChanged: appState.setMainContentVisible(visible)

    // The tray menu's actions, given where the desktop has no tray: the
    // "Oravel" menu then carries them before "About Oravel".
    property MenuActionList trayActions: null

    menuBar: ORVMenuBar {
        ORVMenu {
            id: appMenu
            objectName: "app-menu"
            title: "Oravel"
            property int trayItemCount: 0
            onAboutToShow: {
                while (trayItemCount > 0) {
                    takeItem(0).destroy()
                    --trayItemCount
                }
                if (!mainWindow.trayActions)
                    return
                // What this menu has of its own is not repeated.
                const own = []
                for (let i = 0; i < count; ++i)
                    own.push(itemAt(i).text)
                const entries = mainWindow.trayActions.rebuild()
                    .map((entry, index) => Object.assign({ index: index }, entry))
                    .filter(entry => entry.separator || !own.includes(entry.text))
                while (entries.length > 0 && entries[entries.length - 1].separator)
                    entries.pop()
                entries.forEach((entry, position) => {
                    const made = entry.separator
                        ? traySeparator.createObject(null)
                        : trayItem.createObject(null, { text: entry.text, enabled: entry.enabled,
                                                        actionIndex: entry.index })
                    insertItem(position, made)
                })
                insertItem(entries.length, traySeparator.createObject(null))
                trayItemCount = entries.length + 1
            }
            ORVMenuItem { text: "About Oravel"; onTriggered: mainWindow.openAbout() }
            ORVMenuItem { text: "Settings\u2026"; onTriggered: mainWindow.openSettings() }
            ORVMenuSeparator {}
            ORVMenuItem { text: "Quit Oravel"; onTriggered: Qt.quit() }
        }
    }
    Component {
        id: trayItem
        ORVMenuItem {
            property int actionIndex
            onTriggered: mainWindow.trayActions.trigger(actionIndex)
        }
    }
    Component {
        id: traySeparator
        ORVMenuSeparator {}
    }

    Shortcut {
        sequence: "Ctrl+,"
        onActivated: mainWindow.openSettings()
    }
    // The program's normal end: the position is saved on the way out.
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: Qt.quit()
    }

    ReadingDropArea {
        anchors.fill: parent
        origin: "reader-window"
        dropHandler: mainWindow.controller.dropHandler
    }

    MainWindowView {
        id: content

        anchors.fill: parent
        recent: mainWindow.controller.recent
        selectedSessionID: mainWindow.appState.selectedSessionID
        hasDisplayed: mainWindow.controller.hasDisplayed
        displayedTitle: mainWindow.controller.displayedTitle
        displayedNotices: mainWindow.controller.displayedNotices
        transcriptController: mainWindow.controller.transcript
        interpreterOn: mainWindow.appState.interpreterOn
        fallbackActive: mainWindow.appState.fallbackActive
        voices: mainWindow.controller.voices
        currentVoiceId: mainWindow.appState.voiceID
        signedIn: mainWindow.auth.isSignedIn
        startingNotices: mainWindow.controller.startingNotices
        downloadAvailable: mainWindow.controller.downloadAvailable
        downloadHasAudio: mainWindow.controller.downloadHasAudio
        dropHandler: mainWindow.controller.dropHandler
        importActive: mainWindow.controller.importActive
        importKind: mainWindow.controller.importKind

        playerBar.hasReading: mainWindow.controller.hasStarting
        playerBar.speed: mainWindow.player.speed
        playerBar.needsCloudRecovery: mainWindow.controller.needsCloudRecovery
        playerBar.showOnboarding: mainWindow.appState.showOnboarding
        playerBar.statusMessage: mainWindow.appState.statusMessage
        playerBar.errorMessage: mainWindow.player.errorMessage
        playerBar.transport.hasReading: mainWindow.controller.hasStarting
        playerBar.transport.isPlayerReading: mainWindow.controller.startingIsPlayerReading
        playerBar.transport.playing: mainWindow.controller.startingPlaying
        playerBar.transport.busy: mainWindow.controller.startingBusy
        playerBar.transport.importActive: mainWindow.controller.importActive
        playerBar.transport.importKind: mainWindow.controller.importKind

        onGoHome: mainWindow.controller.goHome()
        onOpenSession: sessionID => mainWindow.controller.openSession(sessionID)
        onTogglePlayback: sessionID => mainWindow.controller.togglePlayback(sessionID)
        onDownloadSession: sessionID => mainWindow.controller.download(sessionID)
        onDeleteSession: sessionID => mainWindow.controller.remove(sessionID)
        onDownloadShown: mainWindow.controller.downloadShown()
        onReadClipboard: mainWindow.appState.readClipboard()
        onInterpreterToggled: on => mainWindow.appState.interpreterOn = on
        onVoiceChosen: voiceId => mainWindow.appState.chooseVoiceID(voiceId)
    }

    Connections {
        target: content.playerBar
        function onSpeedChosen(speed) { mainWindow.player.speed = speed }
        function onRetry() { mainWindow.appState.retryCloudProcessing() }
        function onReviewTerms() { mainWindow.appState.showCloudProcessingConsent = true }
    }
    Connections {
        target: content.playerBar.transport
        function onSkipRequested(seconds) { mainWindow.player.skip(seconds) }
        function onTogglePlayback() { mainWindow.controller.toggleStartingPlayback() }
        function onPreviousSentence() { mainWindow.player.previousSlot() }
        function onNextSentence() { mainWindow.player.nextSlot() }
    }

    // The sheet follows its flag; a popup closing itself would break a binding.
    CloudProcessingConsentView {
        id: consent
        function follow() {
            if (mainWindow.appState.showCloudProcessingConsent)
                open()
            else
                close()
        }
        appState: mainWindow.appState
        onClosed: mainWindow.appState.showCloudProcessingConsent = false
        Component.onCompleted: follow()
    }
    Connections {
        target: mainWindow.appState
        function onShowCloudProcessingConsentChanged() { consent.follow() }
    }

    // The sign-in sheet of one window only: the popover's or Settings' when
    // the gate is asked while that window is in front, else the main
    // window's. When that window goes away (the popover hides as the browser
    // takes the focus) the sheet moves to the main window, which the
    // sign-in's callback brings forward. Empty while the gate is down.
    property string accountGateHost: ""
    function placeAccountGate() {
        if (!mainWindow.appState.showAccountGate)
            accountGateHost = ""
        else if (popover.visible)
            accountGateHost = "popover"
        else if (settingsWindow.visible && settingsWindow.active)
            accountGateHost = "settings"
        else
            accountGateHost = "main"
    }
    Component.onCompleted: placeAccountGate()
    Connections {
        target: mainWindow.appState
        function onShowAccountGateChanged() { mainWindow.placeAccountGate() }
    }

    AccountGateView {
        appState: mainWindow.appState
        auth: mainWindow.auth
        shown: mainWindow.accountGateHost === "main"
    }

    OnboardingWindow {
        controller: mainWindow.controller.onboarding
        transientParent: mainWindow
        visible: mainWindow.appState.showOnboarding
        onVisibleChanged: if (!visible) mainWindow.controller.onboardingDismissed()
    }

    AboutWindow { id: about; transientParent: mainWindow }
    SettingsWindow {
        id: settingsWindow
        transientParent: mainWindow
        model: mainWindow.controller.settings
        appState: mainWindow.appState
        auth: mainWindow.auth
        showsAccountGate: mainWindow.accountGateHost === "settings"
        onVisibleChanged: if (!visible && showsAccountGate) mainWindow.accountGateHost = "main"
    }

    // Shown by the tray beside its icon.
    MenuBarPopover {
        id: popover
        showsAccountGate: mainWindow.accountGateHost === "popover"
        onVisibleChanged: if (!visible && showsAccountGate) mainWindow.accountGateHost = "main"
        appState: mainWindow.appState
        player: mainWindow.player
        auth: mainWindow.auth
        controller: mainWindow.controller
        onOpenSettings: mainWindow.openSettings()
    }
}
