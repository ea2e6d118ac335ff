#include "app/HandOver.h"

#include "app/SingleInstance.h"
#include "platform/Logging.h"
#include "shared/handoff/ActivationData.h"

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

int handOver(const QDBusConnection &bus, const LaunchRequest &request)
{
    std::optional<QString> error;
    if (request.readSelection)
        error = SingleInstance::callReadSelection(bus, currentSelection());
    const QVariantMap platformData = ActivationData::fromEnvironment();
    if (!error && request.readClipboard)
        error = SingleInstance::callActivateAction(bus, QLatin1String(SingleInstance::readClipboardAction), platformData);
    if (!error && !request.uris.isEmpty())
        error = SingleInstance::callOpen(bus, request.uris, platformData);
    if (!error && !request.readSelection && !request.readClipboard && request.uris.isEmpty())
        error = SingleInstance::callActivate(bus, platformData);
    if (!error)
        return 0;
    qCWarning(lcApp).noquote() << *error;
    return 1;
}

} // namespace oravel
