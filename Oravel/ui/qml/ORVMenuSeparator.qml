import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The line between groups of an ORVMenu.
T.MenuSeparator {
    implicitWidth: 160
    implicitHeight: 9
    padding: 4
    contentItem: Rectangle { implicitHeight: 1; color: Theme.border }
}
