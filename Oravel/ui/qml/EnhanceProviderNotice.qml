import QtQuick
import Oravel.Ui

// Which outside AI providers Enhance relies on, with the privacy policy.
Column {
    id: notice

    readonly property string privacyPage: "https://oravel.app/privacy/"

    objectName: "enhance-provider-notice"
    spacing: 3

    Text {
        width: notice.width
        text: "Enhance uses OpenAI for text and images, with Gemini as a backup."
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Theme.secondaryText
    }
    Text {
        objectName: "privacy-policy-link"
        textFormat: Text.StyledText
        text: "<a href=\"" + notice.privacyPage + "\">Privacy policy</a>"
        linkColor: Theme.secondaryText
        font.pixelSize: 11
        color: Theme.secondaryText
        Accessible.role: Accessible.Link
        Accessible.name: "Privacy policy"
        onLinkActivated: link => Qt.openUrlExternally(link)
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
