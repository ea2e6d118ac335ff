import QtQuick

// A drop target for files, links and text: the drop goes whole to the drop
// handler with the target's origin, and is accepted when the handler took it.
DropArea {
    id: area

    // An object with handleDrop(formats, origin) → bool (ReadingDropHandler).
    property var dropHandler: null
    property string origin: "drop-zone"
    readonly property var acceptedFormats: ["text/uri-list", "x-special/gnome-copied-files", "text/x-moz-url",
                                            "text/plain"]

    keys: acceptedFormats
    onDropped: drop => {
        const formats = {}
        for (const format of drop.formats) {
            if (acceptedFormats.indexOf(format) >= 0)
                formats[format] = drop.getDataAsArrayBuffer(format)
        }
        if (dropHandler && dropHandler.handleDrop(formats, origin))
            drop.acceptProposedAction()
        else
            drop.accepted = false
    }
}
