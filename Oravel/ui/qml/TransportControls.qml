import QtQuick
import Oravel.Ui

// Back 15 seconds, play or pause, forward 15 seconds; previous and next
// sentence from the context menu. Live only for the reading in the player.
Row {
    id: controls

    property bool hasReading: false
    property bool isPlayerReading: false
    property bool playing: false
    property bool busy: false
    // The running import's kind ("file", "text", "webpage", "image") or "".
    property string importKind: ""
    property bool importActive: false

    signal skipRequested(real seconds)
    signal togglePlayback()
    signal previousSentence()
    signal nextSentence()

    readonly property string playHelp: ({
        file: "Opening document\u2026",
        text: "Preparing text\u2026",
        webpage: "Loading page\u2026",
        image: "Reading image\u2026"
    })[importKind] ?? (playing ? "Pause" : "Play")

    spacing: 17

    component SkipButton: ORVPlainButton {
        id: skip
        required property string symbol
        required property real seconds
        required property string help
        showsHover: false
        enabled: controls.isPlayerReading
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: help
        toolTip: help
        contentItem: SymbolIcon { name: skip.symbol; size: 20; color: Theme.primaryText }
        onClicked: controls.skipRequested(seconds)
    }

    SkipButton { objectName: "skip-back"; symbol: "gobackward.15"; seconds: -15; help: "Back 15 seconds" }

    ORVPlainButton {
        id: play
        objectName: "play-pause"
        width: 40
        height: 40
        enabled: controls.hasReading && !controls.importActive
        Accessible.name: controls.playHelp
        toolTip: controls.playHelp
        onClicked: controls.togglePlayback()
        background: Rectangle {
            radius: 20
            color: Theme.primaryText
            border.width: controls.playing ? 2 : 0
            border.color: Theme.accent
            FocusRing { shown: play.visualFocus; shapeRadius: 20 }
        }
        contentItem: Item {
            LoadingActivityView {
                anchors.centerIn: parent
                visible: controls.busy
                width: 24
                height: 24
                size: 24
                color: Theme.background
                Accessible.ignored: true
            }
            SymbolIcon {
                anchors.centerIn: parent
                visible: !controls.busy
                name: controls.playing ? "pause.fill" : "play.fill"
                size: 16
                color: Theme.background
            }
        }
    }

    SkipButton { objectName: "skip-forward"; symbol: "goforward.15"; seconds: 15; help: "Forward 15 seconds" }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: sentenceMenu.popup()
    }
    ORVMenu {
        id: sentenceMenu
        ORVMenuItem {
            text: "Previous Sentence"
            enabled: controls.isPlayerReading
            onTriggered: controls.previousSentence()
        }
        ORVMenuItem {
            text: "Next Sentence"
            enabled: controls.isPlayerReading
            onTriggered: controls.nextSentence()
        }
    }
}
