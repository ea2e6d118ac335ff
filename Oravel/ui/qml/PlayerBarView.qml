import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The strip that drives playback of one reading: voice, transport, speed
// and (where the host asks) the download button; recovery actions and the
// status line below. It keeps no state: the host binds every value to the
// state object and the player and answers the signals with their calls.
ColumnLayout {
    id: bar

    property alias voicePicker: picker
    property alias transport: transport
    property bool showsDownload: false
    property bool hasReading: false
    property bool hasDownloadableAudio: false
    property var speeds: [0.75, 1, 1.25, 1.5, 1.75, 2, 2.5]
    property real speed: 1
    property bool needsCloudRecovery: false
    property bool showOnboarding: false
    property string statusMessage: ""
    property string errorMessage: ""
    readonly property string statusLine: statusMessage !== "" ? statusMessage : errorMessage

    signal speedChosen(real speed)
    signal retry()
    signal reviewTerms()
    signal download()

    spacing: 8

    // Every visible bar writes the speed the player moved to, but not the
    // one it found on appearing.
    property bool appeared: false
    Component.onCompleted: appeared = true
    onSpeedChanged: if (appeared) SpeedSetting.store(speed)

    GridLayout {
        id: controlsRow
        objectName: "player-controls"
        // The wide layout when it fits, else the transport above the rest.
        // Measured on the bar: the grid itself never gets narrower than the
        // minimum widths of the wide layout.
        readonly property bool wide: bar.width - Layout.leftMargin - Layout.rightMargin
                                     >= picker.implicitWidth + transport.implicitWidth
                                        + trailing.implicitWidth + 2 * columnSpacing
        // In the wide layout each side takes half of what the transport
        // leaves, so the transport stays in the middle whatever the voice
        // label says, as long as each side fits into its half.
        readonly property real half: (bar.width - Layout.leftMargin - Layout.rightMargin - transport.implicitWidth
                                      - 2 * columnSpacing) / 2
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 10
        columns: 3
        columnSpacing: 12
        rowSpacing: 8

        VoicePicker {
            id: picker
            Layout.row: controlsRow.wide ? 0 : 1
            Layout.column: 0
            Layout.fillWidth: controlsRow.wide
            Layout.preferredWidth: controlsRow.wide ? controlsRow.half : implicitWidth
            Layout.minimumWidth: implicitWidth
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        }
        TransportControls {
            id: transport
            Layout.row: 0
            Layout.column: controlsRow.wide ? 1 : 0
            Layout.columnSpan: controlsRow.wide ? 1 : 3
            Layout.alignment: Qt.AlignCenter
        }
        RowLayout {
            id: trailing
            spacing: 10
            Layout.row: controlsRow.wide ? 0 : 1
            Layout.column: 2
            Layout.fillWidth: true
            Layout.preferredWidth: controlsRow.wide ? controlsRow.half : implicitWidth
            Layout.minimumWidth: implicitWidth
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Item { Layout.fillWidth: true }
            DownloadReadingButton {
                visible: bar.showsDownload && bar.hasReading
                hasDownloadableAudio: bar.hasDownloadableAudio
                onDownload: bar.download()
            }
            ORVPlainButton {
                id: speedMenu
                objectName: "speed-menu"
                property alias menu: speedOptions
                text: SpeedLabel.label(bar.speed) + " \u25BE"
                font.pixelSize: 13
                font.weight: Font.Medium
                Accessible.name: "Playback speed, " + SpeedLabel.label(bar.speed)
                toolTip: "Playback speed"
                leftPadding: 8
                rightPadding: 8
                topPadding: 5
                bottomPadding: 5
                onClicked: speedOptions.popup(speedMenu, 0, speedMenu.height)
                ORVMenu {
                    id: speedOptions
                    title: "Playback Speed"
                    Repeater {
                        model: bar.speeds
                        delegate: ORVMenuItem {
                            required property real modelData
                            text: SpeedLabel.label(modelData)
                            checked: modelData === bar.speed
                            onTriggered: bar.speedChosen(modelData)
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        visible: bar.needsCloudRecovery
        Layout.alignment: Qt.AlignHCenter
        ORVButton {
            objectName: "retry"
            text: "Retry"
            font.pixelSize: 11
            onClicked: bar.retry()
        }
        ORVButton {
            objectName: "review-terms"
            text: "Review terms\u2026"
            font.pixelSize: 11
            onClicked: if (!bar.showOnboarding) bar.reviewTerms()
        }
    }

    Text {
        objectName: "status-line"
        visible: bar.statusLine !== ""
        text: bar.statusLine
        color: Theme.destructive
        font.pixelSize: 11
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 10
    }
}
