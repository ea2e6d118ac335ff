import QtQuick
import Oravel.Ui

// A Settings row's picker: shows the entry whose value is `value` and opens
// its list under its trailing edge, where the rows place it.
ORVComboBox {
    property var value

    // Read again once the model has filled in.
    currentIndex: count ? indexOfValue(value) : -1
    popup.x: width - popup.width
}
