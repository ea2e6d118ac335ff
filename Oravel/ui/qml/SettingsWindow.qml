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
    // Whether the sign-in sheet shows here rather than in another window.
    property bool showsAccountGate: false
    // Set by "Terms and cloud processing…", cleared when the sheet closes.
    property bool showingCloudTerms: false

    function present() {
        model.resetBackendField()
        if (!visible)
            placeCentred()
        show()
        raise()
        requestActivate()
    }
    // Over the main window, or the middle of the screen while it is hidden;
    // left to itself the window would open in the screen's corner.
    function placeCentred() {
        const parent = transientParent
        const area = parent && parent.visible ? Qt.rect(parent.x, parent.y, parent.width, parent.height)
                                              : Qt.rect(Screen.virtualX, Screen.virtualY, Screen.width, Screen.height)
        x = Math.round(area.x + (area.width - width) / 2)
        y = Math.round(area.y + Math.max(0, (area.height - height) / 2))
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

    AccountGateView {
        appState: window.appState
        auth: window.auth
        shown: window.showsAccountGate
    }
}
