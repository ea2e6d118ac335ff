import QtQuick
import QtQuick.Window
import Oravel.Ui

// The Settings window with its own consent sheet and the sign-in sheet;
// opening it again raises the one that is open.
Window {
    id: window

    required property SettingsViewModel model
    // The central state and the account store, for the two sheets.
    required property var appState
    required property var auth
    // Set by "Terms and cloud processing…", cleared when the sheet closes.
    property bool showingCloudTerms: false

    function present() {
        model.resetBackendField()
        show()
        raise()
        requestActivate()
    }

    objectName: "settings-window"
    title: "Settings"
    color: Theme.background
    width: 460
    height: Math.min(view.implicitHeight, 720)
    minimumWidth: width
    maximumWidth: width
    minimumHeight: 320

    SettingsView {
        id: view
        anchors.fill: parent
        model: window.model
        onTermsRequested: window.showingCloudTerms = true
    }

    CloudProcessingConsentView {
        id: terms
        appState: window.appState
        onClosed: window.showingCloudTerms = false
    }
    onShowingCloudTermsChanged: showingCloudTerms ? terms.open() : terms.close()

    // The sheet follows its flag; a popup closing itself would break a binding.
    AccountGateView {
        id: accountGate
        function follow() {
            if (window.appState.showAccountGate)
                open()
            else
                close()
        }
        appState: window.appState
        auth: window.auth
        onClosed: window.appState.showAccountGate = false
        Component.onCompleted: follow()
    }
    Connections {
        target: window.appState
        function onShowAccountGateChanged() { accountGate.follow() }
    }
}
