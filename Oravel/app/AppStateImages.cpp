// The central state as the resolution of its reading's images sees it: the
// stamp and settings the work checks, the system voice when the cloud fails,
// and the copy of the reading a settled text is written into.
#include "accounts/CloudProcessingPolicy.h"
#include "app/AppState.h"
#include "app/GuardedReadingStore.h"

namespace oravel {

ReadingStamp AppState::currentStamp() const
{
    return stampFor(m_readingRequest);
}

bool AppState::cloudProcessingAllowed()
{
    return allowsCloud(storedCloudProcessingPolicy());
}

void AppState::continueWithSystemVoice()
{
    if (m_held.cloud.images.isEmpty())
        m_held.cloud.images = m_images->openSlots();
    enterServiceContinuityFallback();
}

void AppState::holdAfterImageFailure(const QString &readingID, const ClientError &error)
{
    const QString sentence = errorSentence(error);
    holdForCloudRecovery(readingID, sentence.isEmpty() ? std::nullopt : std::optional(sentence));
    routeStartError(error, m_held.cloud.reading);
}

// The player's copy, else the one held behind a gate, else the stored one.
void AppState::writeImageText(
    const QString &readingID, const QString &slotID, const QString &text, bool generated)
{
    if (const auto applied = m_player->applyImageDescription(readingID, slotID, text, generated)) {
        if (*applied)
            reloadSessions();
        return;
    }
    if (m_held.gateHolds(readingID)) {
        ListeningSession held = *m_held.gate.reading;
        if (ReadingImages::writeDescription(held, slotID, text, generated)) {
            m_held.gate.reading = held;
            m_readingStore->save(held);
            reloadSessions();
        }
        return;
    }
    auto stored = storedReading(readingID);
    if (stored && ReadingImages::writeDescription(*stored, slotID, text, generated)) {
        m_readingStore->save(*stored);
        reloadSessions();
    }
}

} // namespace oravel
