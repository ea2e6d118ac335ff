import QtQuick
import Oravel.Ui

// The sentence rows of one transcript block, each highlighted while its
// sentence is in the slot being played.
Column {
    id: rowsView

    required property var rows
    required property var highlightedIds
    property color restingColor: Theme.primaryText
    property bool italic: false
    property int fontPixelSize: 14
    property int fontWeight: Font.Normal

    signal tapped(int sentenceId)

    spacing: 0

    Repeater {
        model: rowsView.rows
        delegate: SentenceRow {
            required property var modelData
            width: rowsView.width
            rowData: modelData
            highlighted: rowsView.highlightedIds.indexOf(modelData.sentenceId) >= 0
            restingColor: rowsView.restingColor
            italic: rowsView.italic
            fontPixelSize: rowsView.fontPixelSize
            fontWeight: rowsView.fontWeight
            onTapped: id => rowsView.tapped(id)
        }
    }
}
