import QtQuick
import Oravel.Ui

// One sentence of the transcript: selectable styled text on a rounded
// highlight. A click (not a drag) plays from the sentence, or opens the
// web or mail link under the pointer.
Rectangle {
    id: row

    required property var rowData
    property bool highlighted: false
    property color restingColor: Theme.primaryText
    property bool italic: false
    property int fontPixelSize: 14
    property int fontWeight: Font.Normal
    property bool plain: false

    signal tapped(int sentenceId)

    implicitHeight: text.implicitHeight + 8
    radius: 6
    color: highlighted ? Theme.highlightFill : "transparent"

    TextEdit {
        id: text
        objectName: "sentence-" + row.rowData.sentenceId
        x: 8
        y: 4
        width: row.width - 16
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: row.plain ? TextEdit.PlainText : TextEdit.RichText
        text: row.highlighted ? row.rowData.highlightedText : row.rowData.text
        color: row.highlighted ? Theme.highlightText : row.restingColor
        selectionColor: Theme.accent
        font.pixelSize: row.fontPixelSize
        font.weight: row.fontWeight
        font.italic: row.italic

        // Beside the text edit's own press handling, so a drag still selects.
        TapHandler { onTapped: point => row.tap(point.position.x, point.position.y) }
    }
    function tap(x, y) {
        const link = row.plain ? "" : text.linkAt(x, y)
        if (/^(https?|mailto):/i.test(link))
            Qt.openUrlExternally(link)
        else
            row.tapped(row.rowData.sentenceId)
    }

    // The padding around the text.
    TapHandler { onTapped: row.tap(-1, -1) }
}
