import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Oravel.Ui

// The sign-in sheet: three ways to sign in, progress on the pressed button
// with a way to cancel, the error line. The sign-in's progress and error are
// the central state's, so whichever window shows the sheet shows them. It
// opens and closes with `shown`; "Not now" lowers the gate.
T.Popup {
    id: sheet

    // The central state: beginSignIn(provider), signInProvider, signInError
    // and the showAccountGate flag.
    required property var appState
    // The account store: cancelSignIn().
    required property var auth
    // Whether this window's sheet is the one that shows the gate.
    property bool shown: false
    // The provider whose sign-in runs ("apple", "google", "email"); empty when none runs.
    readonly property string workingProvider: appState.signInProvider
    readonly property string errorMessage: appState.signInError

    function startSignIn(provider) {
        appState.beginSignIn(provider)
    }

    objectName: "account-gate"
    modal: true
    closePolicy: T.Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    width: 360
    padding: 24
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    background: Rectangle { color: Theme.background; radius: 10; border.color: Theme.border }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.25) }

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
                readonly property bool working: sheet.workingProvider === modelData.provider

                objectName: "account-gate-" + modelData.key
                text: modelData.title
                enabled: sheet.workingProvider === ""
                // Disabled buttons fade; the working one keeps its spinner visible.
                opacity: working ? 1 : (!enabled ? 0.45 : (down ? 0.85 : 1.0))
                Layout.fillWidth: true
                onClicked: sheet.startSignIn(modelData.provider)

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
            onClicked: sheet.appState.showAccountGate = false
        }
        TrustLabel { Layout.alignment: Qt.AlignHCenter }
    }
}
