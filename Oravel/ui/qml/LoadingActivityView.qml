import QtQuick
import Oravel.Ui

// Three rounded bars rising and falling like a sound meter; still at phase 0
// while the desktop asks for reduced motion. The phase comes from the clock,
// so every animation on screen moves in step.
Item {
    id: view

    property color color: Theme.accent
    property real size: 24
    // Seconds since 1 January 2001, 00:00 UTC.
    property real phase: 0

    function framePhase() {
        return Theme.reduceMotion ? 0 : Date.now() / 1000 - 978307200
    }
    function level(bar) {
        return (Math.sin(3.2 * phase - 0.85 * bar) + 1) * 0.5
    }

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Animation
    Accessible.name: "Preparing reading"

    Component.onCompleted: phase = framePhase()

    Timer {
        interval: 33
        repeat: true
        running: view.visible && !Theme.reduceMotion
        onTriggered: view.phase = view.framePhase()
        onRunningChanged: view.phase = view.framePhase()
    }

    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real barWidth: 0.13 * view.width
            readonly property real s: view.level(index)
            objectName: "bar" + index
            width: barWidth
            height: (0.28 + 0.48 * s) * view.height
            radius: barWidth / 2
            x: 0.5 * view.width + (index - 1) * 1.9 * barWidth - barWidth / 2
            y: (view.height - height) / 2
            color: view.color
            opacity: 0.68 + 0.3 * s
            Accessible.ignored: true
        }
    }
}
