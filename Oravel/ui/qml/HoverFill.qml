import QtQuick
import Oravel.Ui

// The hover highlight of small controls.
Rectangle {
    property bool shown: false
    radius: 6
    color: shown ? Theme.hoverFill : "transparent"
}
