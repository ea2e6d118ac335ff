import QtQuick
import QtQuick.Window
import Oravel.Ui

// The Settings window; opening it again raises the one that is open.
Window {
    id: window

    function present() {
        show()
        raise()
        requestActivate()
    }

    objectName: "settings-window"
    title: "Settings"
    color: Theme.background
    width: 460
    height: 560
    minimumWidth: width
    maximumWidth: width
}
