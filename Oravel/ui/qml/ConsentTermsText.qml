import QtQuick
import Oravel.Ui

// The cloud-processing terms with their two links, as onboarding and the consent sheet show them.
Text {
    readonly property string termsPage: "https://oravel.app/terms/"
    readonly property string privacyPage: "https://oravel.app/privacy/"

    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    text: "By choosing Agree and continue, you accept our <a href=\"" + termsPage + "\">Terms</a> and allow text or images"
          + " needed for cloud voices and Enhance to be sent to our partners. Our partners may retain content under"
          + " their own policies, as explained in our <a href=\"" + privacyPage + "\">Privacy Policy</a>."
    onLinkActivated: link => Qt.openUrlExternally(link)
    HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
}
