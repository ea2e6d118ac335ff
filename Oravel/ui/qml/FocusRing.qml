import QtQuick
import Oravel.Ui

// The keyboard focus ring of a themed control: a line in the accent just
// outside the shape it surrounds (its parent), shown while `shown` (the
// control's visualFocus: focus that came from the keyboard, not a click).
Rectangle {
    property bool shown: false
    // The corner radius of the surrounded shape.
    property real shapeRadius: 6

    objectName: "focus-ring"
    anchors.fill: parent
    anchors.margins: -3
    radius: shapeRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
