import QtQuick
import Oravel.Ui

// The content of the About window: 400 wide, exactly as tall as its content.
Rectangle {
    id: about

    objectName: "about"
    color: Theme.background
    implicitWidth: 400
    implicitHeight: column.implicitHeight

    Column {
        id: column
        padding: 28
        width: about.width
        spacing: 18

        BrandWordmark { showsIcon: true }
        Text {
            objectName: "about-version"
            text: AboutInfo.versionText
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        Text {
            textFormat: Text.StyledText
            text: "Drag &amp; drop <i>text-to-speech.</i>"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.primaryText
        }
        Rectangle {
            width: column.width - 2 * column.padding
            height: 1
            color: Theme.border
        }
        EnhanceProviderNotice { width: column.width - 2 * column.padding }
        TrustLabel {}
    }
}
