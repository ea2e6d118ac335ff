import QtQuick
import QtQuick.Controls
import Oravel.Ui

// The main window ("main"): its content view, the About window and the menu
// that opens it.
ApplicationWindow {
    id: mainWindow

    objectName: "main"
    title: "Oravel"
    width: 960
    height: 640
    minimumWidth: 760
    minimumHeight: 520
    visible: true
    color: Theme.background

    function openAbout() { about.present() }

    menuBar: MenuBar {
        Menu {
            title: "Oravel"
            MenuItem { text: "About Oravel"; onTriggered: mainWindow.openAbout() }
        }
    }

    MainWindowView { anchors.fill: parent }
    AboutWindow { id: about; transientParent: mainWindow }
}
