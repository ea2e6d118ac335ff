import QtQuick
import QtQuick.Controls
import Oravel.Ui

// A borderless menu naming the current voice and listing the catalog;
// choosing goes through the state (chosen), which decides.
Button {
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
    flat: true
    hoverEnabled: true
    text: labelText + "  \u25BE"
    font.pixelSize: 13
    font.weight: Font.Medium
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    Accessible.name: labelText
    ToolTip.visible: hovered
    ToolTip.text: "Choose your listening voice."
    onClicked: menu.popup(picker, 0, picker.height)

    contentItem: Text { text: picker.text; font: picker.font; color: Theme.primaryText }
    background: HoverFill { shown: picker.hovered }

    Menu {
        id: menu
        Repeater {
            model: picker.voices
            delegate: MenuItem {
                required property var modelData
                readonly property bool isCurrent: modelData.id === picker.currentVoiceId
                readonly property bool locked: !picker.signedIn && modelData.provider === "elevenlabs"
                objectName: "voice-" + modelData.id
                text: modelData.displayName
                icon.source: isCurrent ? Theme.symbol("checkmark", Theme.primaryText)
                                       : (locked ? Theme.symbol("lock.fill", Theme.secondaryText) : "")
                onTriggered: picker.chosen(modelData.id)
            }
        }
    }
}
