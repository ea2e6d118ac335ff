import QtQuick
import Oravel.Ui

// The persona's light bulb, lit while Enhance is in effect. The art is drawn
// larger and tilted, and only the middle of it shows.
Item {
    id: glyph

    property bool isOn: false
    property real size: 20

    implicitWidth: size
    implicitHeight: size + 2
    clip: true
    Accessible.ignored: true

    Repeater {
        model: ["GlimraBulbOff", "GlimraBulbOn"]
        delegate: Image {
            required property string modelData
            required property int index
            width: glyph.size * 1.75
            height: glyph.size * 1.75
            anchors.centerIn: parent
            anchors.verticalCenterOffset: glyph.size * 0.06
            rotation: -8
            source: Qt.resolvedUrl("../assets/images/" + modelData + ".svg")
            sourceSize: Qt.size(width * 2, height * 2)
            fillMode: Image.PreserveAspectFit
            opacity: (index === 1) === glyph.isOn ? 1 : 0
            Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200 } }
        }
    }
}
