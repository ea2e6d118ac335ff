import QtQuick
import Oravel.Ui

// The one-line warning shown while Enhance is not in effect.
Row {
    spacing: 4
    SymbolIcon {
        name: "exclamationmark.triangle"
        color: Theme.accent
        size: 11
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: "Reads word for word"
        color: Theme.primaryText
        font.pixelSize: 11
    }
}
