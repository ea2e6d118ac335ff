#include "app/CurrentSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace oravel {

SelectionItems currentSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        const QMimeData *selection = clipboard->mimeData(QClipboard::Selection);
        if (selection && !selection->formats().isEmpty())
            return selectionItems(selection);
    }
    return selectionItems(clipboard->mimeData(QClipboard::Clipboard));
}

} // namespace oravel
