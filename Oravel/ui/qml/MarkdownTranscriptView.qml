import QtQuick
import QtQuick.Templates as T
import Oravel.Ui

// The transcript of one reading: blocks drawn by kind, the playing slot
// highlighted and centred as the player moves on, a click playing from the
// clicked sentence. Text can be selected within a block.
Rectangle {
    id: view

    required property TranscriptController controller
    readonly property TranscriptModel blocks: controller.model
    readonly property bool scrolling: scroll.running

    color: Theme.background

    // Centres the block from its laid-out geometry. The next block is
    // nearly always built already (within the cache), so the scroll can be
    // animated to an exact place; a far jump goes there at once.
    function centre(row) {
        scroll.stop()
        const block = list.itemAtIndex(row)
        if (!block) {
            list.positionViewAtIndex(row, ListView.Center)
            return
        }
        const top = list.originY - list.topMargin
        const bottom = list.originY + list.contentHeight + list.bottomMargin - list.height
        const to = Math.max(top, Math.min(bottom, block.y + block.height / 2 - list.height / 2))
        if (Theme.reduceMotion || Math.abs(to - list.contentY) < 1) {
            list.contentY = to
            return
        }
        scroll.from = list.contentY
        scroll.to = to
        scroll.restart()
    }

    Connections {
        target: view.controller
        function onScrollRequested(row) { view.centre(row) }
    }
    NumberAnimation { id: scroll; target: list; property: "contentY"; duration: 250; easing.type: Easing.InOutQuad }

    Text {
        objectName: "transcript-empty"
        visible: view.blocks.isEmpty
        text: "Nothing to read yet."
        color: Theme.secondaryText
        font.pixelSize: 14
        padding: 24
        width: parent.width
    }

    ListView {
        id: list
        objectName: "transcript"
        visible: !view.blocks.isEmpty
        // The whole detail area scrolls, with the bar at its edge; the
        // column is centred inside it.
        readonly property real columnWidth: Math.min(width, 760)
        readonly property real columnX: (width - columnWidth) / 2
        anchors.fill: parent
        topMargin: 20
        bottomMargin: 20
        spacing: 2
        clip: true
        cacheBuffer: 1600
        boundsBehavior: Flickable.StopAtBounds
        model: view.blocks
        T.ScrollBar.vertical: ORVScrollBar {}

        delegate: Item {
            id: block

            required property int blockId
            required property string kind
            required property int level
            required property string marker
            required property bool isFirst
            required property bool paragraphStart
            required property string calloutLabel
            required property bool credited
            required property var rows
            required property var highlightedIds
            readonly property bool anyHighlighted: highlightedIds.length > 0
            readonly property real topSpace: kind === "heading" ? (isFirst ? 0 : 14)
                                           : kind === "quote" || kind === "code" || kind === "callout" ? (kind === "quote" ? 4 : 6)
                                           : kind === "paragraph" && paragraphStart && !isFirst ? 10 : 0
            readonly property real bottomSpace: kind === "heading" ? 4
                                              : kind === "quote" ? 4 : kind === "code" || kind === "callout" ? 6 : 0


            objectName: "block-" + blockId
            width: ListView.view.width
            height: content.height + topSpace + bottomSpace

            Loader {
                id: content
                readonly property real indent: block.kind === "numbered" || block.kind === "bullet" ? 8 : 0
                x: list.columnX + 24 + indent
                y: block.topSpace
                width: list.columnWidth - 48 - indent
                sourceComponent: block.kind === "code" ? codeBox
                               : block.kind === "callout" ? calloutBox
                               : block.kind === "quote" ? quoteBox
                               : block.kind === "numbered" || block.kind === "bullet" ? listItem
                               : sentences
            }

            Component {
                id: sentences
                SentenceRows {
                    rows: block.rows
                    highlightedIds: block.highlightedIds
                    fontPixelSize: block.kind !== "heading" ? 14 : block.level === 1 ? 26 : block.level === 2 ? 21 : 18
                    fontWeight: block.kind !== "heading" ? Font.Normal : block.level === 1 ? Font.Bold : Font.DemiBold
                    onTapped: id => view.controller.didTapSentence(id)
                }
            }
            Component {
                id: listItem
                Row {
                    spacing: 8
                    Text {
                        id: markerText
                        text: block.marker
                        color: Theme.secondaryText
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignRight
                        width: Math.max(18, implicitWidth)
                        topPadding: 4
                    }
                    SentenceRows {
                        width: parent.width - 8 - markerText.width
                        rows: block.rows
                        highlightedIds: block.highlightedIds
                        onTapped: id => view.controller.didTapSentence(id)
                    }
                }
            }
            Component {
                id: quoteBox
                Row {
                    spacing: 10
                    Rectangle { width: 3; height: quoteRows.height; color: Theme.accent }
                    SentenceRows {
                        id: quoteRows
                        width: parent.width - 13
                        rows: block.rows
                        highlightedIds: block.highlightedIds
                        italic: true
                        restingColor: Theme.secondaryText
                        onTapped: id => view.controller.didTapSentence(id)
                    }
                }
            }
            Component {
                id: codeBox
                Rectangle {
                    height: code.implicitHeight + 24
                    radius: 10
                    color: block.anyHighlighted ? Theme.highlightFill : Theme.surface
                    border.color: Theme.border
                    border.width: 1
                    TextEdit {
                        id: code
                        x: 12
                        y: 12
                        width: parent.width - 24
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: block.rows.length > 0 ? block.rows[0].text : ""
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: block.anyHighlighted ? Theme.highlightText : Theme.primaryText
                    }
                    TapHandler { onTapped: view.controller.didTapSentence(block.blockId) }
                }
            }
            Component {
                id: calloutBox
                Rectangle {
                    height: calloutColumn.height + 24
                    radius: 10
                    color: block.anyHighlighted ? Theme.highlightFill
                         : block.credited ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : Theme.surface
                    border.width: 1
                    border.color: block.credited ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
                                                 : Theme.border
                    Column {
                        id: calloutColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 6
                        Row {
                            spacing: 6
                            GlimraBulbGlyph { visible: block.credited; isOn: true; size: 16 }
                            Text {
                                objectName: "callout-label"
                                text: block.calloutLabel
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: block.credited ? Theme.highlightText : Theme.secondaryText
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        SentenceRows {
                            width: parent.width
                            rows: block.rows
                            highlightedIds: block.highlightedIds
                            onTapped: id => view.controller.didTapSentence(id)
                        }
                    }
                }
            }
        }
    }
}
