#include "app/HandOver.h"

#include "app/SingleInstance.h"
#include "platform/Logging.h"
#include "shared/handoff/ActivationData.h"

namespace oravel {

int handOver(const QDBusConnection &bus, const LaunchRequest &request, const SelectionItems &selection)
{
    std::optional<QString> error;
    if (request.readSelection)
        error = SingleInstance::callReadSelection(bus, selection);
    const QVariantMap platformData = ActivationData::fromEnvironment();
    if (!error && request.readClipboard)
        error = SingleInstance::callActivateAction(
            bus, QLatin1String(SingleInstance::readClipboardAction), platformData);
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
