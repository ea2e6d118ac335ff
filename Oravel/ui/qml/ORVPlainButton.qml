import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// A button without a bezel: its label (text in `color`, or a content item
// of the caller's) on the hover highlight; dimmed while disabled.
T.Button {
    id: control

    property string toolTip: ""
    property color color: Theme.primaryText
    // Whether the pointer draws the rounded hover highlight.
    property bool showsHover: true

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.color
        verticalAlignment: Text.AlignVCenter
    }
    background: HoverFill {
        shown: control.showsHover && control.hovered && control.enabled
        FocusRing { shown: control.visualFocus }
    }
    ORVToolTip { text: control.toolTip; visible: control.hovered && text !== "" }
}
