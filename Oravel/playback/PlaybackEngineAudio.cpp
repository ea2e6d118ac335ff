// Slot audio acquisition: memory, the stored MP3, a running fetch, a
// remembered failure, or a synthesis that is stored with the reading.
#include "model/TableDetection.h"
#include "platform/Logging.h"
#include "playback/PlaybackEngine.h"

#include <QFile>

namespace oravel {

namespace {

// The result of a request that has gone stale or whose engine is gone. synthesizeRemembering never
// records it, so the slot can be requested again.
PlaybackFailure cancelled()
{
    return Cancelled {};
}

// Stands for more than audio that failed to decode: it is also the answer while the system voice
// is active and the failure recorded when an audio file could not be written.
PlaybackFailure decodingFailure()
{
    return PlaybackContinuity::AudioFailure::decoding;
}

// The words read without Enhance. A table goes through TableDetection so that it is spoken from
// prepared text instead of its raw source.
QString plainText(const PlaybackSlot &slot)
{
    return slot.kind == SlotKind::table ? TableDetection::fallbackSpeech(slot.text) : slot.text;
}

// FNV-1a over the bytes: XOR first, then multiply, with unsigned overflow wrapping modulo 2^64. It
// depends on nothing but the bytes, so equal text gives an equal hash in every run.
quint64 fnv1a64(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        // Where char is signed, the byte 0xC3 would otherwise widen to 0xFFFFFFFFFFFFFFC3 and
        // change the upper bits of the hash too.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

// Identifies one synthesis by everything that shapes its audio. Reading r1, slot s2 and voice v3
// with Enhance on give "r1:s2:v3:1:" followed by the text's hash in unpadded hex, so edited text
// gets a new key.
QString PlaybackEngine::synthesisKey(const QString &readingID, const QString &slotID, const Voice &voice,
    bool interpreterOn, const QString &text)
{
    return readingID + u':' + slotID + u':' + voice.id + u':' + (interpreterOn ? u'1' : u'0') + u':'
        + QString::number(fnv1a64(text.toUtf8()), 16);
}

// A prefetch outlives seeks and skips, so that a playback call for its slot
// adopts it instead of asking again; stop, the gate, a new voice, a rebind
// and the system voice cancel it.
bool PlaybackEngine::isCurrent(const RequestContext &context) const
{
    // Only the generation test is waived for a prefetch. One begun at generation 4 still counts at
    // 5, but a changed client revision or another reading ends it as it ends a playback request.
    return (context.prefetch || context.generation == m_generation) && m_clientEpoch.isReady
        && context.revision == m_clientEpoch.revision && m_session && m_session->id == context.readingID;
}

QCoro::Task<PlaybackResult<PlayableAudio>> PlaybackEngine::buffer(
    PlaybackSlot slot, bool prefetch, CancellationToken token)
{
    const qint64 index = firstIndexOf(slot);
    if (!m_session || index < 0 || index >= m_session->sentences.size())
        co_return std::unexpected(PlaybackFailure(BackendError::of(BackendError::Kind::badResponse)));
    const Sentence &first = m_session->sentences.at(index);
    // Captured before anything suspends, so that isCurrent can later compare the engine's state
    // with what held when the request began.
    RequestContext context { m_generation, m_clientEpoch.revision, m_client, m_session->id, index,
        first.spokenText, first.audioFileName, prefetch };

    if (auto kept = m_slotAudio.takePrefetched(slot.id))
        co_return std::move(*kept);
    if (context.audioFileName) {
        const auto path = storedAudioPath(context.readingID, *context.audioFileName);
        // The session can name a file that is no longer on disk; the call then goes on to a fetch
        // or a new synthesis.
        if (path && QFile::exists(*path))
            co_return m_slotAudio.decodeStored(*path);
    }
    if (!prefetch && m_slotAudio.isFetching(index))
        co_return co_await bufferAfterFetch(std::move(slot), std::move(context), std::move(token));
    co_return co_await synthesizeRemembering(std::move(slot), prefetch, std::move(context), std::move(token));
}

// A playback call joins the prefetch of its slot instead of asking twice.
QCoro::Task<PlaybackResult<PlayableAudio>> PlaybackEngine::bufferAfterFetch(
    PlaybackSlot slot, RequestContext context, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    // The value of the fetch is ignored. What it achieved is read below from the kept audio, the
    // remembered failure and the session.
    const auto fetch = m_slotAudio.fetch(context.firstIndex);
    co_await fetch->value();
    if (!self || token.isCancelled() || !isCurrent(context))
        co_return std::unexpected(cancelled());
    // Must come before the failure check: a prefetch whose file could not be written leaves both
    // kept audio and a remembered failure, and the audio has to win.
    if (auto kept = m_slotAudio.takePrefetched(slot.id))
        co_return std::move(*kept);
    if (auto remembered = m_slotAudio.failure(slot.id))
        co_return std::unexpected(std::move(*remembered));
    // Read from the session again, because the name in the context predates whatever the fetch
    // stored.
    const auto &fileName = m_session->sentences.at(context.firstIndex).audioFileName;
    if (fileName)
        if (const auto path = storedAudioPath(context.readingID, *fileName))
            co_return m_slotAudio.decodeStored(*path);
    co_return co_await synthesizeRemembering(std::move(slot), false, std::move(context), std::move(token));
}

// Remembers the first failure of a slot that is still current.
QCoro::Task<PlaybackResult<PlayableAudio>> PlaybackEngine::synthesizeRemembering(
    PlaybackSlot slot, bool prefetch, RequestContext context, CancellationToken token)
{
    if (auto remembered = m_slotAudio.failure(slot.id))
        co_return std::unexpected(std::move(*remembered));
    // Stored audio was already tried by the callers, so only new cloud work is refused here.
    // Nothing is remembered, so the slot is not marked as failed by this.
    if (m_isFallbackActive)
        co_return std::unexpected(decodingFailure());

    QPointer<PlaybackEngine> self(this);
    // The slot is moved into the call below, and its id is still needed afterwards.
    const QString slotID = slot.id;
    auto result = co_await synthesize(std::move(slot), prefetch, context, std::move(token));
    if (result || isCancellation(result.error()))
        co_return result;
    if (self && isCurrent(context) && !m_slotAudio.hasFailed(slotID)) {
        qCInfo(lcPlayback).noquote() << "Slot" << slotID << "has no audio:" << logDescription(result.error());
        m_slotAudio.rememberFailure(slotID, result.error());
    }
    co_return result;
}

QCoro::Task<PlaybackResult<PlayableAudio>> PlaybackEngine::synthesize(
    PlaybackSlot slot, bool prefetch, RequestContext context, CancellationToken token)
{
    if (!m_clientEpoch.isReady)
        co_return std::unexpected(cancelled());
    QPointer<PlaybackEngine> self(this);
    QString text;
    // Stored spoken text is used whether or not Enhance is on, which spares another Enhance
    // request.
    if (context.spokenText) {
        text = *context.spokenText;
    } else if (m_interpreterOn) {
        auto interpreted = co_await awaitInterpretation(slot, token);
        if (!self)
            co_return std::unexpected(cancelled());
        if (!interpreted) {
            auto plain = co_await plainTextAfterEnhanceFailure(slot, context, interpreted.error(), token);
            if (!plain)
                co_return std::unexpected(plain.error());
            interpreted = std::move(plain);
        }
        text = *interpreted;
    } else {
        text = plainText(slot);
    }
    // All three sources of text meet here. The engine pointer is tested first because isCurrent
    // reads members, and no synthesis is requested for a stale request.
    if (!self || token.isCancelled() || !isCurrent(context))
        co_return std::unexpected(cancelled());

    const QString key = synthesisKey(context.readingID, slot.id, m_voice, m_interpreterOn, text);
    auto result = co_await context.client->streamTTS(slot, text, m_voice, key, token);
    if (!self)
        co_return std::unexpected(cancelled());
    // A backend error is passed on even when the request is stale; synthesizeRemembering checks
    // currency before it records one.
    if (!result)
        co_return std::unexpected(result.error());
    if (token.isCancelled() || !isCurrent(context))
        co_return std::unexpected(cancelled());
    co_return storeSynthesis(slot, prefetch, context, *result);
}

// After a continuable Enhance failure the slot is read from its plain text,
// which is stored so later calls use it; it goes to the cloud only while the
// consent still holds and the cached capability lets provider work overlap.
QCoro::Task<PlaybackResult<QString>> PlaybackEngine::plainTextAfterEnhanceFailure(
    PlaybackSlot slot, RequestContext context, PlaybackFailure failure, CancellationToken token)
{
    if (token.isCancelled() || !isCurrent(context))
        co_return std::unexpected(cancelled());
    const auto *backend = std::get_if<BackendError>(&failure);
    if ((backend && backend->kind == BackendError::Kind::cloudProcessingUnavailable)
        || !PlaybackContinuity::shouldContinueWithSystemVoice(failure))
        co_return std::unexpected(failure);

    qCInfo(lcPlayback).noquote() << "Enhance of slot" << slot.id << "failed:" << logDescription(failure)
                                 << "- reading its plain text";
    const QString plain = plainText(slot);
    // Stored before the waits below, so the plain text is kept even when this call ends without
    // cloud audio.
    storeSpokenText(plain, slot);
    QPointer<PlaybackEngine> self(this);
    bool mayGo = false;
    if (context.client->isConsentCurrent()) {
        const auto mustSerialize = co_await context.client->cachedProviderWorkMustSerialize();
        if (!self)
            co_return std::unexpected(cancelled());
        // Only an answer equal to false lets the text go to the cloud. If consent has lapsed, the
        // question is not asked and mayGo stays false.
        mayGo = mustSerialize == false;
    }
    if (token.isCancelled() || !isCurrent(context))
        co_return std::unexpected(cancelled());
    if (!mayGo)
        co_return std::unexpected(
            PlaybackFailure(PlaybackContinuity::AudioFailure::interpretationRetirement));
    co_return plain;
}

PlaybackResult<PlayableAudio> PlaybackEngine::storeSynthesis(const PlaybackSlot &slot, bool prefetch,
    const RequestContext &context, const BackendClient::SynthesisResult &result)
{
    // Without a duration from the backend the audio's own is stored, which
    // only a whole decoding gives.
    auto decoded = m_slotAudio.decodeSynthesis(result.audioData, !result.durationSeconds);
    if (!decoded)
        return decoded;
    // Without a matching sentence the audio is still returned for playing, but nothing is written.
    const qint64 index = context.firstIndex;
    if (!m_session || m_session->id != context.readingID || index >= m_session->sentences.size())
        return decoded;

    ListeningSession copy = *m_session;
    Sentence &sentence = copy.sentences[index];
    sentence.voiceProvenance = result.voiceProvenance;
    sentence.durationSeconds = result.durationSeconds ? *result.durationSeconds
                                                      : std::get<AudioBuffer>(decoded->source).duration();
    sentence.audioFileName = m_store->writeAudio(result.audioData, context.readingID, index);
    // The audio just decoded can still be played: a playback call returns it, a prefetch keeps it
    // in memory for the call that follows. The remembered failure stops later calls from
    // synthesising the slot again.
    if (!sentence.audioFileName) {
        if (prefetch)
            m_slotAudio.keepPrefetched(slot.id, *decoded);
        m_slotAudio.rememberFailure(slot.id, decodingFailure());
    }
    copy.expandedAcronyms = context.client->expandedAcronyms();
    copy.lastPlayedAt = QDateTime::currentDateTimeUtc();
    saveSession(std::move(copy));
    return decoded;
}

} // namespace oravel
