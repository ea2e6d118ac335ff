#include "playback/SlotAudioCache.h"

#include "platform/files/AtomicWrite.h"

#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace oravel {

namespace {

PlaybackFailure decodingFailure()
{
    return PlaybackContinuity::AudioFailure::decoding;
}

// A temporary MP3 that removes itself, whatever happens to its decoding. It
// lies in the user's own runtime folder, not in the shared /tmp; without one
// nothing can be written.
class TemporaryAudio {
public:
    TemporaryAudio()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty())
            m_path = folder + QStringLiteral("/orv-")
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mp3");
    }
    ~TemporaryAudio()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TemporaryAudio(const TemporaryAudio &) = delete;
    TemporaryAudio &operator=(const TemporaryAudio &) = delete;

    [[nodiscard]] bool write(const QByteArray &audio) const
    {
        return !m_path.isEmpty() && writeFileAtomically(m_path, audio).has_value();
    }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

SlotAudioCache::SlotAudioCache(AudioDecoder decode, BlockOpener openBlocks)
    : m_decode(std::move(decode))
    , m_openBlocks(std::move(openBlocks))
{
}

void SlotAudioCache::startFetch(qint64 firstIndex, const FetchRun &run)
{
    Fetch fetch;
    fetch.result = std::make_shared<SharedResult<bool>>(run(fetch.source.token()));
    if (!fetch.result->isFinished())
        m_fetches.insert(firstIndex, std::move(fetch));
}

std::shared_ptr<SharedResult<bool>> SlotAudioCache::fetch(qint64 firstIndex) const
{
    return m_fetches.value(firstIndex).result;
}

void SlotAudioCache::cancelFetches()
{
    for (auto &fetch : m_fetches)
        fetch.source.cancel();
    m_fetches.clear();
}

std::optional<PlayableAudio> SlotAudioCache::takePrefetched(const QString &slotID)
{
    const auto found = m_prefetched.find(slotID);
    if (found == m_prefetched.end())
        return std::nullopt;
    PlayableAudio audio = std::move(*found);
    m_prefetched.erase(found);
    return audio;
}

std::optional<PlaybackFailure> SlotAudioCache::failure(const QString &slotID) const
{
    const auto found = m_failures.constFind(slotID);
    if (found == m_failures.cend())
        return std::nullopt;
    return *found;
}

void SlotAudioCache::rememberFirstFailure(const QString &slotID, const PlaybackFailure &failure)
{
    if (!m_failures.contains(slotID))
        m_failures.insert(slotID, failure);
}

void SlotAudioCache::forget()
{
    m_failures.clear();
    m_prefetched.clear();
}

PlaybackResult<PlayableAudio> SlotAudioCache::decodeStored(const QString &path, bool whole) const
{
    if (m_openBlocks && !whole) {
        auto opened = m_openBlocks(path);
        if (!opened)
            return std::unexpected(decodingFailure());
        return PlayableAudio { std::move(*opened) };
    }
    auto decoded = m_decode(path);
    if (!decoded)
        return std::unexpected(decodingFailure());
    return PlayableAudio { std::move(*decoded) };
}

// A file opened for decoding in blocks stays readable once removed.
PlaybackResult<PlayableAudio> SlotAudioCache::decodeSynthesis(const QByteArray &audio, bool whole) const
{
    const TemporaryAudio temporary;
    if (!temporary.write(audio))
        return std::unexpected(decodingFailure());
    return decodeStored(temporary.path(), whole);
}

} // namespace oravel
