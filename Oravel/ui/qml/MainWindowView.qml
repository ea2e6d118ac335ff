import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The main window's content: a header with the sidebar toggle, the home
// button and the download button; the Recent sidebar (hidden at first)
// beside the home drop area or the opened reading; the player area below.
// It owns no data: the host binds the values of the state and the player
// and answers the signals with their operations.
Rectangle {
    id: view

    // Recent list.
    property RecentReadingsModel recent: null
    property string selectedSessionID: ""
    property bool sidebarShown: false
    // The opened reading: none shows the home content.
    property bool hasDisplayed: false
    property string displayedTitle: ""
    property var displayedNotices: []
    property TranscriptController transcriptController: null
    property bool interpreterOn: true
    property bool fallbackActive: false
    // The voice pickers: the catalog, the chosen voice, whether studio voices are open.
    property var voices: []
    property string currentVoiceId: "glimra"
    property bool signedIn: false
    // The player area's reading notices, shown only when it is not the opened reading.
    property var startingNotices: []
    // The toolbar's download button: the opened reading, else the player's.
    property bool downloadAvailable: false
    property bool downloadHasAudio: false
    // Drops and the import under way.
    property var dropHandler: null
    property bool importActive: false
    property string importKind: ""
    property alias playerBar: bar

    signal goHome()
    signal openSession(string sessionID)
    signal togglePlayback(string sessionID)
    signal downloadSession(string sessionID)
    signal deleteSession(string sessionID)
    signal downloadShown()
    signal readClipboard()
    signal interpreterToggled(bool on)
    signal voiceChosen(string voiceId)

    objectName: "main-window-view"
    color: Theme.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "toolbar"
            Layout.fillWidth: true
            implicitHeight: 46
            color: Theme.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 12
                spacing: 8
                ORVPlainButton {
                    id: sidebarToggle
                    objectName: "sidebar-toggle"
                    implicitWidth: 30
                    implicitHeight: 28
                    Accessible.name: view.sidebarShown ? "Hide Sidebar" : "Show Sidebar"
                    toolTip: Accessible.name
                    onClicked: view.sidebarShown = !view.sidebarShown
                    contentItem: Item {
                        SymbolIcon { anchors.centerIn: parent; name: "sidebar.left"; color: Theme.secondaryText; size: 18 }
                    }
                }
                ORVPlainButton {
                    objectName: "home-button"
                    showsHover: false
                    Accessible.name: "Oravel Home"
                    toolTip: "Home \u2014 keep listening"
                    onClicked: view.goHome()
                    contentItem: BrandWordmark { showsIcon: false }
                }
                Item { Layout.fillWidth: true }
                DownloadReadingButton {
                    objectName: "toolbar-download"
                    visible: view.downloadAvailable
                    showsTitle: true
                    hasDownloadableAudio: view.downloadHasAudio
                    onDownload: view.downloadShown()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                objectName: "sidebar"
                visible: view.sidebarShown
                Layout.fillHeight: true
                Layout.preferredWidth: 280
                Layout.minimumWidth: 240
                color: Theme.surface

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 10
                        DropZoneView {
                            Layout.fillWidth: true
                            compact: true
                            showsVoicePicker: true
                            dropHandler: view.dropHandler
                            importActive: view.importActive
                            importKind: view.importKind
                        }
                        ReadClipboardButton { fillsWidth: true; onClicked: view.readClipboard() }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: "Or press Ctrl + V"
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
                    ListView {
                        id: recentList
                        objectName: "recent-list"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        topMargin: 6
                        model: view.recent
                        delegate: SessionRow {
                            required property string sessionID
                            required property bool active
                            required property bool downloadable
                            width: ListView.view.width - 24
                            x: 12
                            isActive: active
                            isSelected: sessionID === view.selectedSessionID
                            hasDownloadableAudio: downloadable
                            onOpen: view.openSession(sessionID)
                            onTogglePlayback: view.togglePlayback(sessionID)
                            onDownload: view.downloadSession(sessionID)
                            onRemove: view.deleteSession(sessionID)
                        }
                        Column {
                            objectName: "recent-empty"
                            visible: !view.recent || view.recent.isEmpty
                            anchors.centerIn: parent
                            width: parent.width - 24
                            spacing: 6
                            SymbolIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "books.vertical"
                                color: Theme.secondaryText
                                size: 22
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: "Nothing here yet"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.primaryText
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "Drop text or a file, or select text anywhere and press your Read Selection shortcut."
                                font.pixelSize: 11
                                color: Theme.secondaryText
                            }
                            Text {
                                width: parent.width
                                topPadding: 8
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "Saved on this device only \u2022 Never stored in the cloud"
                                font.pixelSize: 10
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
            }
            Rectangle { visible: view.sidebarShown; Layout.fillHeight: true; implicitWidth: 1; color: Theme.border }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "home-content"
                    visible: !view.hasDisplayed
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 20
                    Item { Layout.fillHeight: true }
                    DropZoneView {
                        objectName: "home-drop-zone"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.fillWidth: true
                        Layout.maximumWidth: 580
                        compact: false
                        showsVoicePicker: false
                        dropHandler: view.dropHandler
                        importActive: view.importActive
                        importKind: view.importKind
                        enhanceControl.isOn: view.interpreterOn
                        enhanceControl.forcedOff: view.fallbackActive
                        enhanceControl.onToggled: on => view.interpreterToggled(on)
                    }
                    ReadClipboardButton {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 240
                        Layout.maximumWidth: 240
                        fillsWidth: true
                        onClicked: view.readClipboard()
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Or press Ctrl + V"
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Item { Layout.fillHeight: true }
                }

                ColumnLayout {
                    objectName: "reading-detail"
                    visible: view.hasDisplayed
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: view.displayedNotices
                        delegate: Text {
                            required property string modelData
                            Layout.fillWidth: true
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 6
                            bottomPadding: 6
                            text: modelData
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: Theme.secondaryText
                            Accessible.name: modelData
                        }
                    }
                    RowLayout {
                        objectName: "title-row"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        spacing: 12
                        Text {
                            Layout.fillWidth: true
                            text: view.displayedTitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                        GlimraEnhancedControl {
                            isOn: view.interpreterOn
                            forcedOff: view.fallbackActive
                            onToggled: on => view.interpreterToggled(on)
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        active: view.hasDisplayed && view.transcriptController !== null
                        sourceComponent: MarkdownTranscriptView { controller: view.transcriptController }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
        Rectangle {
            objectName: "independent-player"
            Layout.fillWidth: true
            implicitHeight: playerColumn.implicitHeight
            color: Theme.surface
            Accessible.role: Accessible.Grouping
            ColumnLayout {
                id: playerColumn
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                Repeater {
                    model: view.startingNotices
                    delegate: Text {
                        required property string modelData
                        Layout.fillWidth: true
                        leftPadding: 16
                        rightPadding: 16
                        text: modelData
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
                PlayerBarView {
                    id: bar
                    Layout.fillWidth: true
                    showsDownload: false
                    voicePicker.voices: view.voices
                    voicePicker.currentVoiceId: view.currentVoiceId
                    voicePicker.signedIn: view.signedIn
                    voicePicker.fallbackActive: view.fallbackActive
                    voicePicker.onChosen: voiceId => view.voiceChosen(voiceId)
                }
            }
        }
    }
}
