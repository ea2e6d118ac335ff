#include "extensions/quickaction/QuickActionHandler.h"

#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionArguments.h"
#include "shared/handoff/SharedInbox.h"

namespace oravel::QuickActionHandler {

void handle(const QStringList &files, const Wake &wake)
{
    if (files.isEmpty())
        return;
    // Not checked for being a file: anything else fails in the deposit's copy.
    if (const auto id = SharedInbox::deposit(std::nullopt, fileArgumentURL(files.constFirst())))
        (void)wake(ApplicationWake::playURL(*id));
}

} // namespace oravel::QuickActionHandler
