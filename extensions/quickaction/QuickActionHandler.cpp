#include "extensions/quickaction/QuickActionHandler.h"

#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionArguments.h"
#include "extensions/common/HandoffFailure.h"
#include "shared/handoff/SharedInbox.h"

namespace oravel::QuickActionHandler {

std::optional<QString> handle(const QStringList &files, const Wake &wake)
{
    if (files.isEmpty())
        return std::nullopt;
    // Not checked for being a file: anything else fails in the deposit's copy.
    const auto id = SharedInbox::deposit(std::nullopt, fileArgumentURL(files.constFirst()));
    if (!id)
        return handoffFailureSentence();
    (void)wake(ApplicationWake::playURL(*id));
    return std::nullopt;
}

} // namespace oravel::QuickActionHandler
