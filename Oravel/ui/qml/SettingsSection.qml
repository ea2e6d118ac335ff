import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// One group of the Settings form: its header above a rounded panel that
// holds the rows, top to bottom.
ColumnLayout {
    id: section

    property string title
    default property alias rows: panelRows.data

    spacing: 6

    Text {
        Layout.leftMargin: 4
        text: section.title
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.primaryText
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: panelRows.implicitHeight + 2 * panelRows.y
        radius: 8
        color: Theme.surface
        border.color: Theme.border

        ColumnLayout {
            id: panelRows
            x: 14
            y: 12
            width: parent.width - 2 * x
            spacing: 10
        }
    }
}
