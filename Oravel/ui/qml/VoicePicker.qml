import QtQuick
import Oravel.Ui

// A borderless menu naming the current voice and listing the catalog;
// choosing goes through the state (chosen), which decides.
ORVPlainButton {
    id: picker

    // The catalog in order: objects with id, displayName and provider.
    property var voices: []
    property string currentVoiceId: "glimra"
    property bool signedIn: false
    property bool fallbackActive: false
    readonly property string currentName: {
        for (const voice of voices) {
            if (voice.id === currentVoiceId)
                return voice.displayName
        }
        return ""
    }
    readonly property string labelText: (fallbackActive ? "Selected voice: " : "Voice: ") + currentName

    signal chosen(string voiceId)

    objectName: "voice-picker"
    text: labelText + "  \u25BE"
    font.pixelSize: 13
    font.weight: Font.Medium
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    Accessible.name: labelText
    toolTip: "Choose your listening voice."
    onClicked: menu.popup(picker, 0, picker.height)

    property alias menu: menu

    ORVMenu {
        id: menu
        Repeater {
            model: picker.voices
            delegate: ORVMenuItem {
                required property var modelData
                readonly property bool isCurrent: modelData.id === picker.currentVoiceId
                readonly property bool locked: !picker.signedIn && modelData.provider === "elevenlabs"
                objectName: "voice-" + modelData.id
                text: modelData.displayName
                checked: isCurrent
                symbol: locked ? "lock.fill" : ""
                onTriggered: picker.chosen(modelData.id)
            }
        }
    }
}
