import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// A forecast card with a table and, beside the lit bulb, the sentence Enhance makes of it.
ColumnLayout {
    id: picture

    // The onboarding's brand accent for the current scheme.
    required property color accent

    component ForecastRow: Rectangle {
        id: forecastRow
        required property string leftText
        required property string rightText
        property bool header: false
        Layout.fillWidth: true
        implicitHeight: cells.implicitHeight + 12
        RowLayout {
            id: cells
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            Text {
                text: forecastRow.leftText
                font.pixelSize: forecastRow.header ? 11 : 13
                font.weight: forecastRow.header ? Font.DemiBold : Font.Normal
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                text: forecastRow.rightText
                font.pixelSize: forecastRow.header ? 11 : 13
                font.weight: forecastRow.header ? Font.DemiBold : Font.Normal
                color: Theme.primaryText
            }
        }
    }

    spacing: 14

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 28
        radius: 8
        color: Theme.surface
        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 14
            spacing: 8
            Text {
                text: "A LITTLE CLARITY FOR YOUR DAY"
                font.pixelSize: 8
                font.weight: Font.DemiBold
                font.letterSpacing: 1
                color: Theme.secondaryText
            }
            Text { text: "Weekend forecast"; font.family: "Noto Serif"; font.pixelSize: 19; font.bold: true; color: Theme.primaryText }
            Rectangle {
                objectName: "forecast-table"
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                radius: 5
                clip: true
                color: "transparent"
                ColumnLayout {
                    id: rows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    ForecastRow { leftText: "Day"; rightText: "High"; header: true; color: Qt.rgba(picture.accent.r, picture.accent.g, picture.accent.b, 0.12) }
                    ForecastRow { leftText: "Friday"; rightText: "18°C"; color: Theme.background }
                    ForecastRow { leftText: "Saturday"; rightText: "21°C"; color: Theme.highlightFill }
                    ForecastRow { leftText: "Sunday"; rightText: "19°C"; color: Theme.background }
                }
            }
        }
    }
    RowLayout {
        spacing: 8
        BrandArt { name: "GlimraBulbOn"; size: 44; Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: "WITH ENHANCE"
                font.pixelSize: 9
                font.weight: Font.DemiBold
                font.letterSpacing: 1
                color: picture.accent
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "\u201CExpect highs of eighteen degrees Celsius on Friday, twenty-one on Saturday, and nineteen on"
                      + " Sunday. Saturday will be the warmest day.\u201D"
                font.family: "Noto Serif"
                font.pixelSize: 15
                font.italic: true
                color: Theme.primaryText
            }
        }
    }
}
