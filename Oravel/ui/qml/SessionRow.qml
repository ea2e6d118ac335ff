import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// One reading of the Recent list: its source glyph and title open it, a
// play/pause button, and a delete button while the pointer is over the row.
// The host binds the values and answers the signals; the context menu holds
// Play or Pause, Download MP3 and Delete.
Item {
    id: row

    required property string title
    required property string glyph
    property bool isActive: false
    property bool isSelected: false
    property bool hasDownloadableAudio: false
    readonly property bool isHovering: hover.hovered

    signal open()
    signal togglePlayback()
    signal download()
    signal remove()

    objectName: "session-row"
    implicitHeight: layout.implicitHeight + 4
    implicitWidth: layout.implicitWidth
    Accessible.role: Accessible.Grouping

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        radius: 6
        color: row.isSelected ? Theme.hoverFill : "transparent"
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        spacing: 8

        ORVPlainButton {
            objectName: "session-open"
            showsHover: false
            Layout.fillWidth: true
            Accessible.name: "Open " + row.title
            onClicked: row.open()
            contentItem: RowLayout {
                spacing: 8
                BrandArt { name: row.glyph; size: 20 }
                Text {
                    Layout.fillWidth: true
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: Theme.primaryText
                }
            }
        }
        ORVPlainButton {
            objectName: "session-toggle"
            implicitWidth: 18
            implicitHeight: 20
            showsHover: false
            Accessible.name: (row.isActive ? "Pause " : "Play ") + row.title
            toolTip: row.isActive ? "Pause" : "Play"
            onClicked: row.togglePlayback()
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    name: row.isActive ? "pause.fill" : "play.fill"
                    size: 14
                }
            }
        }
        ORVPlainButton {
            objectName: "session-delete"
            visible: row.isHovering
            implicitWidth: 18
            implicitHeight: 20
            showsHover: false
            Accessible.name: "Delete " + row.title
            toolTip: "Delete transcript and audio from this device"
            onClicked: row.remove()
            contentItem: Item {
                SymbolIcon { anchors.centerIn: parent; name: "trash"; color: Theme.destructive; size: 15 }
            }
        }
    }

    property alias menu: menu

    ORVMenu {
        id: menu
        ORVMenuItem { text: row.isActive ? "Pause" : "Play"; onTriggered: row.togglePlayback() }
        ORVMenuItem { text: "Download MP3"; enabled: row.hasDownloadableAudio; onTriggered: row.download() }
        ORVMenuSeparator {}
        ORVMenuItem { text: "Delete"; onTriggered: row.remove() }
    }
}
