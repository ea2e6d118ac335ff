#include "app/BackendPlaybackClient.h"

#include "accounts/CloudProcessingPolicyState.h"

namespace oravel {

BackendPlaybackClient::BackendPlaybackClient(BackendClient client)
    : m_client(std::move(client))
{
}

QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>>
BackendPlaybackClient::streamTTS(PlaybackSlot slot, QString text, Voice voice, QString idempotencyKey,
                                 CancellationToken token)
{
    auto result = co_await m_client.streamTTS(std::move(slot), std::move(text), std::move(voice), false,
                                              std::move(idempotencyKey), true, std::move(token));
    if (!result)
        co_return std::unexpected(toPlaybackFailure(result.error()));
    co_return std::move(*result);
}

QCoro::Task<PlaybackResult<void>> BackendPlaybackClient::interpretStream(QList<PlaybackSlot> slots, Voice voice,
                                                                         QString requestKey, ChunkHandler onChunk,
                                                                         CancellationToken token)
{
    // The player refuses a chunk only when it no longer wants the stream.
    auto perChunk = [onChunk](QList<BackendClient::InterpretedSlot> chunk,
                              QStringList) -> QCoro::Task<BackendResult<void>> {
        const auto accepted = co_await onChunk(std::move(chunk));
        if (!accepted)
            co_return std::unexpected(BackendFailure(Cancelled{}));
        co_return BackendResult<void>{};
    };
    const auto result = co_await m_client.interpretStream(std::move(slots), std::move(voice), std::move(requestKey),
                                                          perChunk, std::move(token));
    if (!result)
        co_return std::unexpected(toPlaybackFailure(result.error()));
    co_return PlaybackResult<void>{};
}

QCoro::Task<PlaybackResult<std::optional<bool>>> BackendPlaybackClient::providerWorkMustSerialize(CancellationToken token)
{
    const auto admission = co_await m_client.capabilities(std::move(token));
    if (!admission)
        co_return std::unexpected(toPlaybackFailure(admission.error()));
    co_return admission->capability.interpretationStream.providerWorkMustSerialize;
}

QCoro::Task<std::optional<bool>> BackendPlaybackClient::cachedProviderWorkMustSerialize()
{
    co_return m_client.cloudCapabilities().cachedProviderWorkMustSerialize(m_client.capabilityIdentity());
}

bool BackendPlaybackClient::isConsentCurrent() const
{
    return CloudProcessingPolicyState::shared().isCurrent(m_client.cloudPolicySnapshot());
}

QStringList BackendPlaybackClient::expandedAcronyms() const
{
    return m_client.acronymMemory().expanded();
}

void BackendPlaybackClient::resetAcronyms(const QStringList &items)
{
    m_client.acronymMemory().reset(items);
}

} // namespace oravel
