import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The dashed drop target for files, links and text; also shows the import
// under way. A drop goes whole to the drop handler with the origin
// "drop-zone"; its messages reach the state's status line.
Item {
    id: zone

    property bool compact: true
    property bool showsVoicePicker: false
    // The state's importActivity: active and kind ("file", "text", "webpage", "image" or "").
    property bool importActive: false
    property string importKind: ""
    // An object with handleDrop(formats, origin) → bool (ReadingDropHandler).
    property var dropHandler: null
    property alias voicePicker: picker
    property alias enhanceControl: enhance
    readonly property real pictureSize: compact ? 30 : 55
    readonly property string title: ({
        file: "Opening document\u2026",
        text: "Preparing text\u2026",
        webpage: "Loading page\u2026",
        image: "Reading image\u2026"
    })[importKind] ?? "Drop to listen"
    readonly property bool isTargeted: dropArea.containsDrag

    objectName: "persistent-drop-zone"
    implicitHeight: Math.max(compact ? 72 : 150, column.implicitHeight)
    implicitWidth: column.implicitWidth

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 12
        color: zone.isTargeted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : Theme.background
        Behavior on color { enabled: !Theme.reduceMotion; ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Canvas {
        id: dashes
        anchors.fill: parent
        property color stroke: zone.isTargeted ? Theme.accent : Theme.border
        onStrokeChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = stroke
            ctx.lineWidth = 1.5
            ctx.setLineDash([6 / 1.5, 4 / 1.5])
            const inset = 0.75
            const r = 12 - inset
            const w = width - 2 * inset
            const h = height - 2 * inset
            ctx.beginPath()
            ctx.roundedRect(inset, inset, w, h, r, r)
            ctx.stroke()
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 6

        RowLayout {
            visible: !zone.compact
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 14
            VoicePicker { id: picker; visible: zone.showsVoicePicker; Layout.alignment: Qt.AlignTop }
            Item { Layout.fillWidth: true }
            GlimraEnhancedControl { id: enhance; Layout.alignment: Qt.AlignTop }
        }

        ColumnLayout {
            spacing: 8
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: zone.compact ? 0 : 14
            Layout.fillHeight: true

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: zone.pictureSize
                implicitHeight: zone.pictureSize
                LoadingActivityView {
                    objectName: "drop-zone-loading"
                    anchors.fill: parent
                    visible: zone.importActive
                    size: zone.pictureSize
                    color: Theme.accent
                    Accessible.ignored: true
                }
                BrandArt {
                    anchors.fill: parent
                    visible: !zone.importActive
                    name: "ReadingMark"
                    size: zone.pictureSize
                }
            }
            Text {
                objectName: "drop-zone-title"
                Layout.alignment: Qt.AlignHCenter
                text: zone.title
                color: Theme.primaryText
                font.pixelSize: zone.compact ? 14 : 15
                font.weight: zone.compact ? Font.Normal : Font.DemiBold
            }
            Text {
                visible: !zone.compact
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: zone.width - 28
                text: "Text, a link, PDF, or document \u2014 playback starts right away."
                color: Theme.secondaryText
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    ReadingDropArea {
        id: dropArea
        anchors.fill: parent
        dropHandler: zone.dropHandler
    }
}
