import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// A drop-down choice: the current entry on a bordered surface with a
// disclosure arrow, its list an ORVMenuItem per entry; dimmed while disabled.
T.ComboBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 28
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45

    delegate: ORVMenuItem {
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textAt(index)
        checked: control.currentIndex === index
        highlighted: control.highlightedIndex === index
    }
    indicator: Text {
        x: control.width - width - 10
        y: (control.height - height) / 2
        text: "\u25BE"
        font.pixelSize: 11
        color: Theme.primaryText
    }
    contentItem: Text {
        text: control.displayText
        font: control.font
        color: Theme.primaryText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 24
        radius: 6
        color: control.down ? Theme.border : Theme.surface
        border.color: Theme.border
        HoverFill { anchors.fill: parent; shown: control.hovered && control.enabled }
        FocusRing { shown: control.visualFocus }
    }
    popup: T.Popup {
        y: control.height + 2
        width: Math.max(control.width, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        padding: 4
        contentItem: ListView {
            implicitHeight: contentHeight
            implicitWidth: 160
            clip: true
            model: control.delegateModel
            currentIndex: control.highlightedIndex
        }
        background: ORVPopupBackground {}
    }
}
