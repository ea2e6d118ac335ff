import QtQuick
import Oravel.Ui

// One image asset of the program, fitted into a square; decoration only.
Item {
    required property string name
    property real size: 20

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: Qt.resolvedUrl("../assets/images/" + parent.name + ".svg")
        sourceSize: Qt.size(parent.size * 2, parent.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
