import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The help text of a control, in the theme's colours. Declared inside the
// control it explains: ORVToolTip { text: "…"; visible: control.hovered }.
T.ToolTip {
    id: tip

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 4 : 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    margins: 6
    padding: 6
    leftPadding: 8
    rightPadding: 8
    delay: 600
    font.pixelSize: 12
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.primaryText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 6
        color: Theme.surface
        border.color: Theme.border
    }
}
