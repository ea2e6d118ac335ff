import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The ordinary push button: a bordered surface with the label in the
// primary text colour; dimmed while disabled.
T.Button {
    id: control

    // Shown while the pointer rests on the button; none when empty.
    property string toolTip: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 6
        color: control.down ? Theme.border : Theme.surface
        border.color: Theme.border
        HoverFill { anchors.fill: parent; shown: control.hovered && control.enabled }
        FocusRing { shown: control.visualFocus }
    }
    ORVToolTip { text: control.toolTip; visible: control.hovered && text !== "" }
}
