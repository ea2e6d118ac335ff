import QtQuick
import QtQuick.Controls
import Oravel.Ui

// Saves the reading's stored audio as one MP3 file (the host's action).
Button {
    id: button

    property bool showsTitle: false
    property bool hasDownloadableAudio: false

    signal download()

    objectName: "download-mp3"
    flat: true
    hoverEnabled: true
    enabled: hasDownloadableAudio
    Accessible.name: "Download MP3"
    ToolTip.visible: hovered
    ToolTip.text: hasDownloadableAudio ? "Download MP3" : "There\u2019s no downloadable audio for this reading yet."
    onClicked: download()

    background: Item {}
    contentItem: Row {
        spacing: 5
        BrandArt { name: "DownloadSimple"; size: 16; anchors.verticalCenter: parent.verticalCenter }
        Text {
            visible: button.showsTitle
            text: "Download"
            color: Theme.primaryText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
