import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The call-to-action button: dark label on a light fill in the dark scheme,
// light on dark otherwise; faded while pressed or disabled.
T.Button {
    id: control

    property string toolTip: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 13
    font.weight: Font.Medium
    hoverEnabled: true
    opacity: !enabled ? 0.45 : (down ? 0.85 : 1.0)

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.background
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 8
        color: Theme.primaryText
        FocusRing { shown: control.visualFocus; shapeRadius: 8 }
    }
    Accessible.name: text
    ORVToolTip { text: control.toolTip; visible: control.hovered && text !== "" }
}
