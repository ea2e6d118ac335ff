import QtQuick
import QtQuick.Window
import Oravel.Ui

// The About window, sized to its content; showing it again raises it.
Window {
    id: window

    function present() {
        show()
        raise()
        requestActivate()
    }

    objectName: "about-window"
    title: "About Oravel"
    color: Theme.background
    flags: Qt.Dialog
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    AboutView { id: view; anchors.fill: parent }
}
