import QtQuick
import Oravel.Ui

// The Enhance switch. Callers bind isOn to the state's interpreterOn and
// write it back on toggled; forcedOff is the state's fallbackActive.
Column {
    id: control

    property bool isOn: true
    property bool forcedOff: false
    readonly property bool inEffect: isOn && !forcedOff

    signal toggled(bool on)

    spacing: 3

    ORVPlainButton {
        id: button
        objectName: "enhance-control"
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: !control.forcedOff
        leftPadding: 8
        rightPadding: 8
        topPadding: 5
        bottomPadding: 5
        toolTip: "Enhance makes tables, code, and images easier to follow when read aloud."
        Accessible.name: "Enhance"
        Accessible.description: control.inEffect ? "On" : "Off"
        onClicked: control.toggled(!control.isOn)

        contentItem: Row {
            spacing: 6
            Item {
                width: 22
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.accent
                    opacity: control.inEffect ? 0.18 : 0
                    Behavior on opacity { enabled: !Theme.reduceMotion; SpringAnimation { spring: 3; damping: 0.7 } }
                }
                GlimraBulbGlyph { anchors.centerIn: parent; isOn: control.inEffect; size: 22 }
            }
            Text {
                objectName: "enhance-caption"
                anchors.verticalCenter: parent.verticalCenter
                text: control.inEffect ? "Enhance On" : "Enhance Off"
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
        }
    }
    EnhanceOffNotice {
        objectName: "enhance-off-notice"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !control.inEffect
    }
}
