import QtQuick
import QtQuick.Window
import Oravel.Ui

// The tray popover: a frameless pop-up window of fixed width around the
// popover content, bound to the central state and the player, with its own
// sign-in sheet. It closes on Escape; the tray places and shows it and
// closes it when the focus moves elsewhere.
Window {
    id: popover

    required property AppState appState
    required property PlaybackEngine player
    required property AuthStore auth
    required property MainWindowController controller

    // Whether the sign-in sheet shows here rather than in another window.
    property bool showsAccountGate: false

    signal openSettings()

    objectName: "menu-bar-popover"
    title: "Oravel"
    flags: Qt.Popup | Qt.FramelessWindowHint
    color: Theme.background
    // The size the tray gives the window as it places it. The sheet is wider
    // than the popover: the window grows to hold it.
    readonly property size contentSize: Qt.size(
        Math.max(content.implicitWidth, accountGate.visible ? accountGate.width + 28 : 0),
        Math.max(content.implicitHeight, accountGate.visible ? accountGate.height + 28 : 0))

    MenuBarView {
        id: content

        width: implicitWidth
        height: popover.height
        focus: true
        Keys.onEscapePressed: popover.hide()

        holdsReading: popover.controller.playerHoldsReading
        interpreterOn: popover.appState.interpreterOn
        fallbackActive: popover.appState.fallbackActive
        voices: popover.controller.voices
        currentVoiceId: popover.appState.voiceID
        signedIn: popover.auth.isSignedIn
        dropHandler: popover.controller.dropHandler
        importActive: popover.controller.importActive
        importKind: popover.controller.importKind

        playerBar.speed: popover.player.speed
        playerBar.needsCloudRecovery: popover.controller.needsCloudRecovery
        playerBar.showOnboarding: popover.appState.showOnboarding
        playerBar.statusMessage: popover.appState.statusMessage
        playerBar.errorMessage: popover.player.errorMessage
        playerBar.transport.playing: popover.controller.playerReadingPlaying
        playerBar.transport.busy: popover.controller.playerReadingBusy

        onOpenSettings: {
            popover.hide()
            popover.openSettings()
        }
        onReadClipboard: popover.appState.readClipboard()
        onInterpreterToggled: on => popover.appState.interpreterOn = on
        onVoiceChosen: voiceId => popover.appState.chooseVoiceID(voiceId)
    }

    Connections {
        target: content.playerBar
        function onSpeedChosen(speed) { popover.player.speed = speed }
        function onRetry() { popover.appState.retryCloudProcessing() }
        function onReviewTerms() { popover.appState.showCloudProcessingConsent = true }
    }
    Connections {
        target: content.playerBar.transport
        function onSkipRequested(seconds) { popover.player.skip(seconds) }
        function onTogglePlayback() { popover.controller.togglePlayerPlayback() }
        function onPreviousSentence() { popover.player.previousSlot() }
        function onNextSentence() { popover.player.nextSlot() }
    }

    AccountGateView {
        id: accountGate
        appState: popover.appState
        auth: popover.auth
        shown: popover.showsAccountGate
    }
}
