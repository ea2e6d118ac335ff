import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The window's menu bar on the theme's surface; its menus are ORVMenus.
T.MenuBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2

    delegate: T.MenuBarItem {
        id: item
        implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        leftPadding: 10
        rightPadding: 10
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 13
        contentItem: Text {
            text: item.text
            font: item.font
            color: item.highlighted ? Theme.highlightText : Theme.primaryText
        }
        background: Rectangle {
            radius: 5
            color: item.highlighted ? Theme.highlightFill : "transparent"
        }
    }
    contentItem: Row {
        spacing: control.spacing
        Repeater { model: control.contentModel }
    }
    background: Rectangle {
        color: Theme.surface
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }
}
