import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// A file manager window with a PDF whose context menu has Oravel highlighted.
ColumnLayout {
    id: picture

    // The onboarding's brand accent for the current scheme.
    required property color accent

    spacing: 14
    Accessible.role: Accessible.Graphic
    Accessible.name: "Illustration: right-click Weekend plans.pdf in your file manager and choose Oravel"

    RowLayout {
        SymbolIcon { name: "folder"; color: picture.accent; size: 15 }
        Text { text: "Files"; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.primaryText }
        Item { Layout.fillWidth: true }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: file.implicitHeight + 28
        radius: 8
        color: Theme.surface
        RowLayout {
            id: file
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
            SymbolIcon { name: "doc.richtext"; color: picture.accent; size: 30 }
            Column {
                spacing: 3
                Text { text: "Weekend plans.pdf"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.primaryText }
                Text { text: "Your next read"; font.pixelSize: 11; color: Theme.secondaryText }
            }
            Item { Layout.fillWidth: true }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: menu.implicitHeight + 18
        radius: 9
        color: Theme.background
        border.color: Theme.border
        border.width: 1
        // The soft shadow below the menu.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.05)
        }
        ColumnLayout {
            id: menu
            anchors.fill: parent
            anchors.margins: 9
            spacing: 9
            Text { text: "Open"; leftPadding: 10; rightPadding: 10; font.pixelSize: 12; color: Theme.primaryText }
            Text { text: "Open With"; leftPadding: 10; rightPadding: 10; font.pixelSize: 12; color: Theme.primaryText }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: item.implicitHeight + 20
                radius: 6
                color: Qt.rgba(picture.accent.r, picture.accent.g, picture.accent.b, 0.12)
                RowLayout {
                    id: item
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    BrandArt { name: "ReadingMark"; size: 23 }
                    Text { text: "Oravel"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.primaryText }
                    Item { Layout.fillWidth: true }
                    SymbolIcon { name: "cursorarrow"; size: 16 }
                }
            }
        }
    }
}
