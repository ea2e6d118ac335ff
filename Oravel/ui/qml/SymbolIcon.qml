import QtQuick
import Oravel.Ui

// A symbol icon ("play.fill", "lock.fill", ...) in one colour.
Image {
    required property string name
    property color color: Theme.primaryText
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    source: name !== "" ? Theme.symbol(name, color) : ""
    fillMode: Image.PreserveAspectFit
    Accessible.ignored: true
}
