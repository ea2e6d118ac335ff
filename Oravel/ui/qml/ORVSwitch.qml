import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// An on/off switch: an accent track while on, an outlined border-grey one
// while off, the label in the primary text colour. Disabled it is drawn in
// the secondary text colour rather than faded, so it still stands out on a card.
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
    Accessible.name: text

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: 9
        objectName: "switch-track"
        color: !control.checked ? Theme.border : (control.enabled ? Theme.accent : Theme.secondaryText)
        border.width: control.checked ? 0 : 1
        border.color: Theme.secondaryText
        FocusRing { shown: control.visualFocus; shapeRadius: 9 }
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            objectName: "switch-knob"
            color: control.enabled ? "#ffffff" : (control.checked ? Theme.background : Theme.secondaryText)
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? Theme.primaryText : Theme.secondaryText
        verticalAlignment: Text.AlignVCenter
    }
}
