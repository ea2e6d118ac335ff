// Items handed over by the companion programs through the shared inbox.
#include "app/AppState.h"
#include "model/TextPipeline.h"
#include "shared/handoff/ShareHandoffLog.h"
#include "shared/handoff/SharedInbox.h"

#include <QPointer>
#include <algorithm>

namespace oravel {

static_assert(SharedInbox::recordSizeLimit >= 6 * TextPipeline::preparedTextLimit,
    "the inbox reads any text a reading can take");

void AppState::consumeInbox(const QString &id)
{
    // The id comes from outside: only a UUID is worth logging.
    const QString loggedID = SharedInbox::isItemID(id) ? id : QString();
    ShareHandoffLog::log(ShareHandoffPhase::inboxRequested, loggedID);
    if (m_consumingInboxIDs.contains(id)) {
        ShareHandoffLog::log(ShareHandoffPhase::duplicateInbox, loggedID);
        return;
    }
    const auto read = SharedInbox::read(id);
    if (!read) {
        // A text past the ceiling is refused before its record is decoded.
        if (SharedInbox::hasOversizedRecord(id))
            setStatusMessage(TextPipeline::PipelineError::textTooLarge().errorDescription());
        return;
    }
    m_consumingInboxIDs.insert(id);
    if (!read->fileURL) {
        // The text travels on in memory; a link in it opens as a web page.
        if (read->item.text)
            startReading(*read->item.text, QStringLiteral("Shared"));
        SharedInbox::remove(id);
        m_consumingInboxIDs.remove(id);
        return;
    }
    // The import reads the copy inside the item folder, so the folder stays
    // until the import has ended.
    QPointer<AppState> self(this);
    openFile(*read->fileURL, [self, id] {
        ShareHandoffLog::log(ShareHandoffPhase::filePreparationFinished, id);
        SharedInbox::remove(id);
        if (self)
            self->m_consumingInboxIDs.remove(id);
    });
}

void AppState::removeStaleInboxItems(const QDateTime &now)
{
    // Nothing waits for an item longer than any reading is kept.
    qint64 longest = 0;
    for (const AutoDeletePolicy policy : EnumCases<AutoDeletePolicy>::all)
        longest = std::max(longest, periodSeconds(policy));
    SharedInbox::removeItemsOlderThan(now.addSecs(-longest));
}

} // namespace oravel
