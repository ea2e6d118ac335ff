import QtQuick
import Oravel.Ui

// A small indeterminate progress ring; still when motion is reduced.
Item {
    id: spinner

    property color color: Theme.primaryText

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Signing in"

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = 2
            context.lineCap = "round"
            context.strokeStyle = spinner.color
            context.beginPath()
            context.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 1.5)
            context.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible && !Theme.reduceMotion
        }
    }
    onColorChanged: ring.requestPaint()
}
