import QtQuick
import Oravel.Ui

// The product name as a small logo: "oravel" and a full stop that keeps its
// colour in both schemes, optionally after the app mark. Read as "Oravel".
Row {
    id: wordmark

    property bool showsIcon: false

    objectName: "brand-wordmark"
    spacing: 7
    Accessible.role: Accessible.StaticText
    Accessible.name: "Oravel"

    BrandArt {
        visible: wordmark.showsIcon
        name: "ReadingMark"
        size: 30
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.StyledText
        text: "<font color=\"" + Theme.primaryText + "\">oravel</font><font color=\"#a74730\">.</font>"
        font.pixelSize: 20
        font.bold: true
        font.letterSpacing: -0.9
        Accessible.ignored: true
    }
}
