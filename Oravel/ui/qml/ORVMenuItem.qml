import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// One entry of an ORVMenu: a check mark in the leading column while
// checked, else the optional `symbol` ("lock.fill"); the row highlighted
// under the pointer. Checked is drawn, not toggled: callers bind it.
T.MenuItem {
    id: control

    property string symbol: ""
    readonly property color labelColor: highlighted ? Theme.highlightText : Theme.primaryText

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 4
    leftPadding: 28
    rightPadding: 12
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: SymbolIcon {
        x: (control.leftPadding - width) / 2 + 2
        y: (control.height - height) / 2
        visible: name !== ""
        name: control.checked ? "checkmark" : control.symbol
        size: 12
        color: control.checked ? control.labelColor : Theme.secondaryText
    }
    arrow: Item {}
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.labelColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 24
        x: 4
        width: control.width - 8
        radius: 5
        color: control.highlighted && control.enabled ? Theme.highlightFill : "transparent"
    }
}
