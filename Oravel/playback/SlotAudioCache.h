#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/SharedResult.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/PlayableAudio.h"
#include "playback/PlaybackContinuity.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

// What the player knows of slot audio beside the reading itself: the fetches
// running ahead (by their slot's first sentence), audio fetched but not
// stored, and the first failure of each slot; and how audio is decoded.
class SlotAudioCache {
public:
    using AudioDecoder
        = std::function<std::expected<AudioBuffer, PlaybackAudioFormat::Failure>(const QString &path)>;
    using BlockOpener = std::function<std::expected<std::shared_ptr<PlaybackAudioFormat::BlockDecoder>,
        PlaybackAudioFormat::Failure>(const QString &path)>;
    using FetchRun = std::function<QCoro::Task<bool>(CancellationToken)>;

    // Without `openBlocks` every slot is decoded whole with `decode`.
    SlotAudioCache(AudioDecoder decode, BlockOpener openBlocks);
    SlotAudioCache(const SlotAudioCache &) = delete;
    SlotAudioCache &operator=(const SlotAudioCache &) = delete;

    [[nodiscard]] bool isFetching(qint64 firstIndex) const { return m_fetches.contains(firstIndex); }
    // The fetch is kept only while it runs.
    void startFetch(qint64 firstIndex, const FetchRun &run);
    [[nodiscard]] std::shared_ptr<SharedResult<bool>> fetch(qint64 firstIndex) const;
    void finishFetch(qint64 firstIndex) { m_fetches.remove(firstIndex); }
    void cancelFetches();

    [[nodiscard]] bool hasPrefetched(const QString &slotID) const { return m_prefetched.contains(slotID); }
    [[nodiscard]] std::optional<PlayableAudio> takePrefetched(const QString &slotID);
    void keepPrefetched(const QString &slotID, PlayableAudio audio)
    {
        m_prefetched.insert(slotID, std::move(audio));
    }

    [[nodiscard]] bool hasFailed(const QString &slotID) const { return m_failures.contains(slotID); }
    [[nodiscard]] std::optional<PlaybackFailure> failure(const QString &slotID) const;
    // The first failure of a slot is the one it keeps.
    void rememberFirstFailure(const QString &slotID, const PlaybackFailure &failure);
    void rememberFailure(const QString &slotID, const PlaybackFailure &failure)
    {
        m_failures.insert(slotID, failure);
    }
    // Failures and prefetched audio belong to one reading, voice and binding.
    void forget();

    [[nodiscard]] PlaybackResult<PlayableAudio> decodeStored(const QString &path, bool whole = false) const;
    [[nodiscard]] PlaybackResult<PlayableAudio> decodeSynthesis(const QByteArray &audio, bool whole) const;

private:
    struct Fetch {
        CancellationSource source;
        std::shared_ptr<SharedResult<bool>> result;
    };

    AudioDecoder m_decode;
    BlockOpener m_openBlocks;
    QHash<qint64, Fetch> m_fetches;
    QHash<QString, PlaybackFailure> m_failures;
    QHash<QString, PlayableAudio> m_prefetched;
};

} // namespace oravel
