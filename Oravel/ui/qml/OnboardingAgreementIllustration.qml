import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The agreement page's picture: what stays on this computer and what the cloud does.
ColumnLayout {
    id: picture

    // The onboarding's brand accent for the current scheme.
    required property color accent

    component Line: RowLayout {
        id: line
        required property string symbol
        required property string label
        spacing: 10
        SymbolIcon { name: line.symbol; color: picture.accent; size: 15 }
        Text { text: line.label; font.pixelSize: 13; color: Theme.primaryText; Layout.fillWidth: true; wrapMode: Text.Wrap }
    }

    spacing: 14
    Accessible.role: Accessible.Graphic
    Accessible.name: "Illustration: readings stay on this computer; cloud voices and Enhance need your agreement"

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: lines.implicitHeight + 34
        radius: 8
        color: Theme.surface
        ColumnLayout {
            id: lines
            anchors.fill: parent
            anchors.margins: 17
            spacing: 12
            RowLayout {
                spacing: 10
                BrandArt { name: "PrivacyLock"; size: 34 }
                Text { text: "Yours to decide"; font.family: "Noto Serif"; font.pixelSize: 20; font.bold: true; color: Theme.primaryText }
            }
            Line { symbol: "lock.fill"; label: "Transcripts and audio stay on this computer." }
            Line { symbol: "checkmark"; label: "Cloud voices and Enhance start once you agree." }
        }
    }
}
