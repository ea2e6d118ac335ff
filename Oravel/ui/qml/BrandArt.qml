import QtQuick
import Oravel.Ui

// One image asset of the program, fitted into a square; decoration only.
// Art whose dark tile would sink into the dark background has a variant.
Item {
    required property string name
    property real size: 20
    readonly property var darkVariants: ["ReadingMark"]
    readonly property string file: Theme.isDark && darkVariants.indexOf(name) >= 0 ? name + "-dark" : name

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: Qt.resolvedUrl("../assets/images/" + parent.file + ".svg")
        sourceSize: Qt.size(parent.size * 2, parent.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
