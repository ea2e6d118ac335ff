#include "playback/BackendClientPlayback.h"

#include "platform/async/CopyOf.h"

namespace oravel {

namespace {

template <typename T> PlaybackResult<T> widened(BackendResult<T> result)
{
    if (!result)
        return std::unexpected(toPlaybackFailure(std::move(result.error())));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

QCoro::Task<BackendResult<void>> deliver(
    PlaybackBackend::ChunkHandler onChunk, QList<BackendClient::InterpretedSlot> chunk)
{
    // The player refuses a chunk only when it has gone stale.
    const auto delivered = co_await onChunk(std::move(chunk));
    if (delivered)
        co_return {};
    co_return std::unexpected(BackendFailure(Cancelled {}));
}

} // namespace

BackendClientPlayback::BackendClientPlayback(BackendClient client)
    : m_client(std::move(client))
{
}

std::shared_ptr<PlaybackBackend> BackendClientPlayback::make(BackendClient client)
{
    return std::make_shared<BackendClientPlayback>(std::move(client));
}

QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> BackendClientPlayback::streamTTS(
    PlaybackSlot slot, QString text, Voice voice, QString idempotencyKey, CancellationToken token)
{
    co_return widened(co_await m_client.streamTTS(std::move(slot), std::move(text), std::move(voice), false,
        std::move(idempotencyKey), true, std::move(token)));
}

QCoro::Task<PlaybackResult<void>> BackendClientPlayback::interpretStream(
    QList<PlaybackSlot> slots, Voice voice, QString requestKey, ChunkHandler onChunk, CancellationToken token)
{
    auto handler = [onChunk](QList<BackendClient::InterpretedSlot> chunk, QStringList) {
        return deliver(onChunk, std::move(chunk));
    };
    co_return widened(co_await m_client.interpretStream(
        std::move(slots), std::move(voice), std::move(requestKey), std::move(handler), std::move(token)));
}

QCoro::Task<PlaybackResult<std::optional<bool>>> BackendClientPlayback::providerWorkMustSerialize(
    CancellationToken token)
{
    const auto admission = co_await m_client.capabilities(std::move(token));
    if (!admission)
        co_return std::unexpected(toPlaybackFailure(admission.error()));
    co_return copyOf(admission->capability.interpretationStream.providerWorkMustSerialize);
}

QCoro::Task<std::optional<bool>> BackendClientPlayback::cachedProviderWorkMustSerialize()
{
    co_return m_client.cloudCapabilities().cachedProviderWorkMustSerialize(m_client.capabilityIdentity());
}

bool BackendClientPlayback::isConsentCurrent() const
{
    return CloudProcessingPolicyState::shared().isCurrent(m_client.cloudPolicySnapshot());
}

QStringList BackendClientPlayback::expandedAcronyms() const
{
    return m_client.acronymMemory().expanded();
}

void BackendClientPlayback::resetAcronyms(const QStringList &items)
{
    m_client.acronymMemory().reset(items);
}

} // namespace oravel
