#pragma once

#include "backend/BackendClient.h"
#include "model/PlaybackSlot.h"
#include "model/Voice.h"
#include "playback/PlaybackContinuity.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace oravel {

// The backend as one reading's player uses it: one object per client, so a
// request keeps the client it started with even when the player adopts
// another one. Main thread only; every call ends with Cancelled once `token`
// is cancelled.
class PlaybackBackend {
public:
    using ChunkHandler
        = std::function<QCoro::Task<PlaybackResult<void>>(QList<BackendClient::InterpretedSlot> chunk)>;

    virtual ~PlaybackBackend() = default;

    // Speech of one slot; `text` replaces the slot's own text.
    virtual QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(
        PlaybackSlot slot, QString text, Voice voice, QString idempotencyKey, CancellationToken token)
        = 0;
    // Enhance of up to three slots; `onChunk` runs on the main thread for each
    // slot as it arrives, and a failure it returns ends the stream.
    virtual QCoro::Task<PlaybackResult<void>> interpretStream(QList<PlaybackSlot> slots, Voice voice,
        QString requestKey, ChunkHandler onChunk, CancellationToken token)
        = 0;
    // Whether the admitted capability requires provider work to be serialised
    // (none: it does not say).
    virtual QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(
        CancellationToken token)
        = 0;
    // The same from the capability cache only; none without a fresh entry.
    virtual QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() = 0;
    // The client's consent snapshot is still the current one.
    [[nodiscard]] virtual bool isConsentCurrent() const = 0;

    [[nodiscard]] virtual QStringList expandedAcronyms() const = 0;
    virtual void resetAcronyms(const QStringList &items) = 0;
};

} // namespace oravel
