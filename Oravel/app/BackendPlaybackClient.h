#pragma once

#include "backend/BackendClient.h"
#include "playback/PlaybackBackend.h"

namespace oravel {

// The player's view of one backend client: synthesis and Enhance through the
// client, its capability cache, consent snapshot and acronym memory.
class BackendPlaybackClient final : public PlaybackBackend {
public:
    explicit BackendPlaybackClient(BackendClient client);

    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>>
    streamTTS(PlaybackSlot slot, QString text, Voice voice, QString idempotencyKey, CancellationToken token) override;
    QCoro::Task<PlaybackResult<void>> interpretStream(QList<PlaybackSlot> slots, Voice voice, QString requestKey,
                                                      ChunkHandler onChunk, CancellationToken token) override;
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(CancellationToken token) override;
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override;
    [[nodiscard]] bool isConsentCurrent() const override;
    [[nodiscard]] QStringList expandedAcronyms() const override;
    void resetAcronyms(const QStringList &items) override;

    [[nodiscard]] const BackendClient &client() const { return m_client; }

private:
    BackendClient m_client;
};

} // namespace oravel
