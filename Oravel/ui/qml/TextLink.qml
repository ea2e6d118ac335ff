import QtQuick
import Oravel.Ui

// A link in the accent colour that opens its address in the browser.
Text {
    required property string address

    color: Theme.accent
    font.pixelSize: 13
    font.underline: hover.hovered
    Accessible.role: Accessible.Link
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: Qt.openUrlExternally(parent.address) }
}
