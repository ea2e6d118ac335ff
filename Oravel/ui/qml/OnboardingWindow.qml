import QtQuick
import QtQuick.Window
import Oravel.Ui

// The onboarding as a modal window over the main window: 720 by 610 even
// when the main window is smaller. Its close button does nothing; only the
// agreement ends it.
Window {
    id: window

    required property OnboardingController controller

    objectName: "onboarding-window"
    title: "Welcome to Oravel"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.background
    width: 720
    height: 610
    minimumWidth: 720
    maximumWidth: 720
    minimumHeight: 610
    maximumHeight: 610
    onVisibleChanged: if (visible) controller.appear()
    onClosing: close => close.accepted = false

    OnboardingView { anchors.fill: parent; controller: window.controller }
}
