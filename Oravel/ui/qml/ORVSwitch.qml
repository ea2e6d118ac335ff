import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// An on/off switch: an accent track while on, a border-grey one while off,
// the label in the primary text colour; dimmed while disabled.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 2
    spacing: 8
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: 9
        color: control.checked ? Theme.accent : Theme.border
        FocusRing { shown: control.visualFocus; shapeRadius: 9 }
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            color: "#ffffff"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.primaryText
        verticalAlignment: Text.AlignVCenter
    }
}
