import QtQuick
import Oravel.Ui

// Saves the reading's stored audio as one MP3 file (the host's action).
ORVPlainButton {
    id: button

    property bool showsTitle: false
    property bool hasDownloadableAudio: false

    signal download()

    objectName: "download-mp3"
    enabled: hasDownloadableAudio
    showsHover: false
    Accessible.name: "Download MP3"
    toolTip: hasDownloadableAudio ? "Download MP3" : "There\u2019s no downloadable audio for this reading yet."
    onClicked: download()

    contentItem: Row {
        spacing: 5
        BrandArt { name: "DownloadSimple"; size: 16; anchors.verticalCenter: parent.verticalCenter }
        Text {
            visible: button.showsTitle
            text: "Download"
            font: button.font
            color: Theme.primaryText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
