#pragma once

#include "backend/BackendClient.h"
#include "playback/PlaybackBackend.h"

namespace oravel {

// The player's backend on one BackendClient: the calls the player makes, with
// the arguments every one of its calls passes, and the failures widened to
// the player's own.
class BackendClientPlayback final : public PlaybackBackend {
public:
    explicit BackendClientPlayback(BackendClient client);

    [[nodiscard]] static std::shared_ptr<PlaybackBackend> make(BackendClient client);

    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(PlaybackSlot slot, QString text,
        Voice voice, QString idempotencyKey, CancellationToken token) override;
    QCoro::Task<PlaybackResult<void>> interpretStream(QList<PlaybackSlot> slots, Voice voice,
        QString requestKey, ChunkHandler onChunk, CancellationToken token) override;
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(
        CancellationToken token) override;
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override;
    [[nodiscard]] bool isConsentCurrent() const override;
    [[nodiscard]] QStringList expandedAcronyms() const override;
    void resetAcronyms(const QStringList &items) override;

private:
    BackendClient m_client;
};

} // namespace oravel
