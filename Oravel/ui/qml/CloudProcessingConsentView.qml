import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Oravel.Ui

// The sheet in which the user accepts the cloud-processing terms for the
// consent scope it showed. When the scope changed while it was open (another
// account or server), the acceptance is refused and the sheet asks again.
T.Popup {
    id: sheet

    // The central state: consentScopeKey() → string, acceptCloudProcessing(scope) → bool.
    required property var appState
    property bool agrees: false
    property string presentedScope: ""
    property bool scopeChanged: false

    function appear() {
        agrees = false
        scopeChanged = false
        presentedScope = appState.consentScopeKey()
    }
    function agree() {
        if (appState.acceptCloudProcessing(presentedScope)) {
            close()
            return
        }
        agrees = false
        presentedScope = appState.consentScopeKey()
        scopeChanged = true
    }

    objectName: "cloud-processing-consent"
    modal: true
    closePolicy: T.Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    width: 480
    padding: 24
    onAboutToShow: appear()

    background: Rectangle { color: Theme.background; radius: 10; border.color: Theme.border }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.25) }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            text: "Continue listening"
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryText
        }
        ConsentTermsText {
            id: terms
            Layout.fillWidth: true
            color: Theme.primaryText
            linkColor: Theme.accent
        }
        RowLayout {
            TextLink { text: "Terms"; address: terms.termsPage }
            TextLink { text: "Privacy"; address: terms.privacyPage }
        }
        ORVCheckBox {
            objectName: "consent-agreement"
            text: "I agree to the Terms and cloud processing."
            checked: sheet.agrees
            onToggled: {
                sheet.agrees = checked
                checked = Qt.binding(() => sheet.agrees)
            }
        }
        Text {
            objectName: "consent-scope-changed"
            visible: sheet.scopeChanged
            text: "Your account or server changed. Please review and agree again."
            font.pixelSize: 11
            color: Theme.primaryText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        ORVPrimaryButton {
            objectName: "consent-agree"
            text: "Agree and continue"
            enabled: sheet.agrees
            onClicked: sheet.agree()
        }
        ORVButton {
            objectName: "consent-not-now"
            text: "Not now"
            onClicked: sheet.close()
        }
    }
}
