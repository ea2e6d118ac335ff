import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: mainWindow
    objectName: "main"
    title: "Oravel"
    width: 960
    height: 640
    minimumWidth: 760
    minimumHeight: 520
    visible: true
}
