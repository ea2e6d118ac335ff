import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// A thin scroll bar, shown only while the content is larger than the view;
// it widens under the pointer.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    hoverEnabled: true
    minimumSize: 0.05
    visible: policy !== T.ScrollBar.AlwaysOff && size < 1.0

    contentItem: Rectangle {
        implicitWidth: control.hovered || control.pressed ? 8 : 6
        implicitHeight: control.hovered || control.pressed ? 8 : 6
        radius: 4
        color: Theme.secondaryText
        opacity: control.pressed ? 0.8 : (control.hovered ? 0.6 : 0.4)
    }
}
