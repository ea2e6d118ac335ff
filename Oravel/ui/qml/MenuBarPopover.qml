import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Oravel.Ui

// The tray popover: a frameless pop-up window of fixed width around the
// popover content, bound to the central state and the player, with its own
// sign-in sheet. It is drawn as a card: the theme's border round it and,
// where a compositor runs, rounded corners and a soft shadow on the desktop;
// without one the transparent edge would be black, so the card fills the
// window with square corners. It closes on Escape; the tray places and shows
// it and closes it when the focus moves elsewhere.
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
    // Set by the tray each time it opens the window.
    property bool composited: false
    // The transparent edge round the card that holds its shadow.
    readonly property int shadowMargin: composited ? shadow.spread + shadow.offset : 0
    // Transparent from the start: whether the window has an alpha channel is
    // settled once, as it is first shown, and a compositor may start later.
    color: "transparent"
    // The card's size, which the tray gives the window as it places it. The
    // sheet takes the whole card while it shows, and is wider than the
    // popover: the card grows to hold it.
    readonly property size contentSize: accountGate.visible
                                        ? Qt.size(accountGate.width, accountGate.implicitHeight)
                                        : Qt.size(content.implicitWidth, content.implicitHeight)

    CardShadow {
        id: shadow
        anchors.fill: card
        radius: card.radius
        visible: popover.composited
    }
    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: popover.shadowMargin
        radius: popover.composited ? 10 : 0
        color: Theme.background
        border.color: Theme.border
    }

    MenuBarView {
        id: content

        x: card.x
        y: card.y
        width: implicitWidth
        height: card.height
        visible: !accountGate.visible
        // The card draws the background, inside its border and corners.
        color: "transparent"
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
        // The sheet is the popover's whole card: the card draws its surface,
        // and nothing is left behind it to dim.
        background: null
        T.Overlay.modal: null
    }
}
