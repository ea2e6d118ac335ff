import QtQuick
import Oravel.Ui

Row {
    spacing: 6
    BrandArt { name: "PrivacyLock"; size: 20; anchors.verticalCenter: parent.verticalCenter }
    Text {
        text: "Saved on this device only \u2022 Never stored in the cloud"
        color: Theme.secondaryText
        font.pixelSize: 12
        anchors.verticalCenter: parent.verticalCenter
    }
}
