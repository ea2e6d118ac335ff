import QtQuick
import Oravel.Ui
import QtQuick.Layouts

// Reads text, a link or a file from the clipboard (the host's action).
ORVPrimaryButton {
    id: control

    property bool fillsWidth: false

    objectName: "read-clipboard"
    text: "Read Clipboard"
    Layout.fillWidth: fillsWidth
    toolTip: "Read text or a link on your clipboard."

    contentItem: RowLayout {
        spacing: 9
        Item { Layout.fillWidth: control.fillsWidth }
        Rectangle {
            implicitWidth: 25
            implicitHeight: 25
            radius: 6
            color: Qt.rgba(0.2, 0.15, 0.12, 1)
            BrandArt { anchors.fill: parent; name: "Clipboard"; size: 25 }
        }
        Text {
            text: control.text
            font: control.font
            color: Theme.background
        }
        Item { Layout.fillWidth: control.fillsWidth }
    }
}
