import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The tray popover's content: the wordmark with the Settings link, the
// compact drop zone, Read Clipboard, the Enhance row and, once the player
// holds a reading, its player bar. Exactly one voice picker shows: the
// row's without a reading, the bar's with one. It owns no data: the host
// binds the values and answers the signals.
Rectangle {
    id: view

    property bool holdsReading: false
    property bool interpreterOn: true
    property bool fallbackActive: false
    property var voices: []
    property string currentVoiceId: "glimra"
    property bool signedIn: false
    property var dropHandler: null
    property bool importActive: false
    property string importKind: ""
    property alias playerBar: bar

    signal openSettings()
    signal readClipboard()
    signal interpreterToggled(bool on)
    signal voiceChosen(string voiceId)

    objectName: "menu-bar-view"
    color: Theme.background
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 2 * column.anchors.margins

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            BrandWordmark { showsIcon: false }
            Item { Layout.fillWidth: true }
            ORVPlainButton {
                objectName: "settings-link"
                text: "Settings"
                font.pixelSize: 12
                color: Theme.secondaryText
                leftPadding: 6
                rightPadding: 6
                topPadding: 3
                bottomPadding: 3
                onClicked: view.openSettings()
            }
        }
        DropZoneView {
            Layout.fillWidth: true
            compact: true
            showsVoicePicker: true
            dropHandler: view.dropHandler
            importActive: view.importActive
            importKind: view.importKind
        }
        ReadClipboardButton { fillsWidth: true; onClicked: view.readClipboard() }
        RowLayout {
            Layout.fillWidth: true
            GlimraEnhancedControl {
                Layout.alignment: Qt.AlignTop
                isOn: view.interpreterOn
                forcedOff: view.fallbackActive
                onToggled: on => view.interpreterToggled(on)
            }
            Item { Layout.fillWidth: true }
            VoicePicker {
                objectName: "menu-bar-voice-picker"
                Layout.alignment: Qt.AlignTop
                visible: !view.holdsReading
                voices: view.voices
                currentVoiceId: view.currentVoiceId
                signedIn: view.signedIn
                fallbackActive: view.fallbackActive
                onChosen: voiceId => view.voiceChosen(voiceId)
            }
        }
        PlayerBarView {
            id: bar
            objectName: "menu-bar-player"
            visible: view.holdsReading
            Layout.fillWidth: true
            hasReading: view.holdsReading
            showsDownload: false
            transport.hasReading: view.holdsReading
            transport.isPlayerReading: view.holdsReading
            transport.importActive: view.importActive
            transport.importKind: view.importKind
            voicePicker.voices: view.voices
            voicePicker.currentVoiceId: view.currentVoiceId
            voicePicker.signedIn: view.signedIn
            voicePicker.fallbackActive: view.fallbackActive
            voicePicker.onChosen: voiceId => view.voiceChosen(voiceId)
        }
    }
}
