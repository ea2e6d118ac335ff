import QtQuick
import QtQuick.Layouts
import Oravel.Ui

// The global shortcut's picker, what it does, why it may fail to register
// and how it can clash.
ColumnLayout {
    id: row

    // Every preset in picker order: {rawValue, displayName}.
    property var presets: []
    property string preset: ""
    // Empty while the shortcut is registered or off.
    property string warning: ""

    signal presetChosen(string rawValue)

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: "Global shortcut"
            font.pixelSize: 13
            color: Theme.primaryText
        }
        SettingsPicker {
            objectName: "global-shortcut"
            Accessible.name: "Global shortcut"
            model: row.presets
            textRole: "displayName"
            valueRole: "rawValue"
            value: row.preset
            onActivated: row.presetChosen(currentValue)
        }
    }
    Text {
        Layout.fillWidth: true
        text: "Press the shortcut in any app to hear your clipboard \u2014 text, a link, or a copied file. "
              + "Copy first (Ctrl+C); the shortcut reads the clipboard, not your current selection."
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.secondaryText
    }
    RowLayout {
        objectName: "shortcut-warning"
        Layout.fillWidth: true
        visible: row.warning !== ""
        spacing: 6
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            // A layout sizes by the implicit size, which is the doubled source size.
            Layout.preferredWidth: size
            Layout.preferredHeight: size
            name: "exclamationmark.triangle.fill"
            color: Theme.accent
            size: 13
        }
        Text {
            Layout.fillWidth: true
            text: row.warning
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.accent
        }
    }
    Text {
        Layout.fillWidth: true
        text: "Ctrl+R can conflict with other apps' global shortcuts, and while Oravel is running the shortcut "
              + "is captured system-wide instead of reaching the app you're in. If it clashes with something "
              + "you use, pick a different shortcut or turn it off."
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Theme.secondaryText
    }
}
