import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Oravel.Ui

// The sign-in sheet: three ways to sign in, progress on the pressed button
// with a way to cancel, the error line. A cancelled sign-in says nothing;
// a successful one closes the sheet.
T.Popup {
    id: sheet

    // The central state: beginSignIn(provider), then signInEnded(succeeded, message).
    required property var appState
    // The account store: cancelSignIn().
    required property var auth
    // The title of the provider button whose sign-in runs; empty when none runs.
    property string workingProvider: ""
    property string errorMessage: ""

    function appear() {
        workingProvider = ""
        errorMessage = ""
    }
    function startSignIn(title, provider) {
        workingProvider = title
        errorMessage = ""
        appState.beginSignIn(provider)
    }

    objectName: "account-gate"
    modal: true
    closePolicy: T.Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    width: 360
    padding: 24
    onAboutToShow: appear()

    background: Rectangle { color: Theme.background; radius: 10; border.color: Theme.border }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.25) }

    Connections {
        target: sheet.appState
        function onSignInEnded(succeeded, message) {
            if (sheet.workingProvider === "")
                return
            if (succeeded)
                sheet.close()
            else if (message !== "")
                sheet.errorMessage = message
            sheet.workingProvider = ""
        }
    }

    contentItem: ColumnLayout {
        spacing: 14

        BrandArt { name: "ReadingMark"; size: 48; Layout.alignment: Qt.AlignHCenter }
        Text {
            text: "Sign in to keep listening"
            font.pixelSize: 22
            font.bold: true
            color: Theme.primaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            text: "Create a free account to pick up where you left off."
            font.pixelSize: 13
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            objectName: "account-gate-error"
            visible: sheet.errorMessage !== ""
            text: sheet.errorMessage
            font.pixelSize: 11
            color: Theme.destructive
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            model: [
                { title: "Continue with Apple", symbol: "apple.logo", art: "", provider: "apple", key: "apple" },
                { title: "Continue with Google", symbol: "", art: "GoogleSignIn", provider: "google", key: "google" },
                { title: "Sign up with Email", symbol: "envelope", art: "", provider: "email", key: "email" }
            ]
            delegate: ORVPrimaryButton {
                id: providerButton
                required property var modelData
                readonly property bool working: sheet.workingProvider === modelData.title

                objectName: "account-gate-" + modelData.key
                text: modelData.title
                enabled: sheet.workingProvider === ""
                // Disabled buttons fade; the working one keeps its spinner visible.
                opacity: working ? 1 : (!enabled ? 0.45 : (down ? 0.85 : 1.0))
                Layout.fillWidth: true
                onClicked: sheet.startSignIn(modelData.title, modelData.provider)

                contentItem: Item {
                    implicitHeight: label.implicitHeight
                    implicitWidth: label.implicitWidth
                    SignInSpinner {
                        objectName: "account-gate-progress"
                        visible: providerButton.working
                        anchors.centerIn: parent
                        color: Theme.background
                    }
                    Row {
                        id: label
                        visible: !providerButton.working
                        anchors.centerIn: parent
                        spacing: 8
                        SymbolIcon {
                            visible: providerButton.modelData.symbol !== ""
                            name: providerButton.modelData.symbol
                            color: Theme.background
                            size: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        BrandArt {
                            visible: providerButton.modelData.art !== ""
                            name: providerButton.modelData.art !== "" ? providerButton.modelData.art : "GoogleSignIn"
                            size: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: providerButton.text
                            font: providerButton.font
                            color: Theme.background
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
        ORVPlainButton {
            objectName: "account-gate-cancel"
            visible: sheet.workingProvider !== ""
            text: "Cancel sign-in"
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.auth.cancelSignIn()
        }
        ORVPlainButton {
            objectName: "account-gate-not-now"
            text: "Not now"
            color: Theme.secondaryText
            enabled: sheet.workingProvider === ""
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.close()
        }
        TrustLabel { Layout.alignment: Qt.AlignHCenter }
    }
}
