import QtQuick
import Oravel.Ui

// The panel behind menus and lists that float over a window.
Rectangle {
    implicitWidth: 180
    radius: 8
    color: Theme.surface
    border.color: Theme.border
}
