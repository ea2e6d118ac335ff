import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// A checkbox: a rounded box filled with `tint` and a check mark while
// checked, the label in the primary text colour; dimmed while disabled.
T.CheckBox {
    id: control

    property color tint: Theme.primaryText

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
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.checked ? control.tint : (control.hovered ? Theme.surface : Theme.background)
        border.width: control.checked ? 0 : 1
        border.color: Theme.secondaryText
        FocusRing { shown: control.visualFocus; shapeRadius: 4 }
        SymbolIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            size: 12
            color: Theme.background
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.primaryText
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
