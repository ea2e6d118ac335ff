import QtQuick
import Oravel.Ui

// The soft shadow of a card that floats over the desktop: rings of faint
// black that reach `spread` beyond the card's edge and fade outwards, a little
// lower than the card as if lit from above. Fill the card with it and put it
// behind; it shows only where a compositor lets transparent pixels through.
Item {
    id: shadow

    property real radius: 0
    property int spread: 12
    property int offset: 4
    // Darkest at the card's edge: a dark desktop needs more to show it.
    property real strength: Theme.isDark ? 0.5 : 0.2

    Repeater {
        model: shadow.spread

        Rectangle {
            required property int index
            readonly property int grow: shadow.spread - index

            x: -grow
            y: shadow.offset - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            // The rings pile up: `spread` of them make `strength` at the edge.
            color: Qt.rgba(0, 0, 0, 1 - Math.pow(1 - shadow.strength, 1 / shadow.spread))
        }
    }
}
