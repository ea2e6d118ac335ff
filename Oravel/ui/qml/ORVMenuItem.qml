import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// One entry of an ORVMenu: a check mark in the leading column while
// checked, and the optional `symbol` ("lock.fill") at the trailing edge, so
// a chosen locked voice shows both; the row highlighted under the pointer.
// Checked is drawn, not toggled: callers bind it.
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
    rightPadding: symbol !== "" ? 32 : 12
    hoverEnabled: true
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    indicator: SymbolIcon {
        x: (control.leftPadding - width) / 2 + 2
        y: (control.height - height) / 2
        visible: control.checked
        name: "checkmark"
        size: 12
        color: control.labelColor
    }
    SymbolIcon {
        objectName: "menu-item-symbol"
        x: control.width - width - 14
        y: (control.height - height) / 2
        visible: control.symbol !== ""
        name: control.symbol !== "" ? control.symbol : "checkmark"
        size: 12
        color: Theme.secondaryText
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
