/*
 * Stands in for the speech and Enhance services. Each request is recorded first and then either
 * answered at once, from synthesisScript or interpretAtOnce, or suspended on a reply that the test
 * answers later. The recorded call and the suspended coroutine share that reply, which is how a
 * test reaches a request already under way. Audio is a short text that decodeFakeAudio() turns
 * into silence of the right length.
 */
#include "FakePlaybackBackend.h"

#include <QFile>

namespace oravel::test {

// Two seconds at the default rate give "FAKE 1000 2000".
QByteArray fakeAudio(double seconds, int rate)
{
    return "FAKE " + QByteArray::number(rate) + ' ' + QByteArray::number(qRound64(seconds * rate));
}

std::expected<AudioBuffer, PlaybackAudioFormat::Failure> decodeFakeAudio(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(PlaybackAudioFormat::Failure::cannotOpen);
    const QList<QByteArray> fields = file.readAll().split(' ');
    // Anything but the three fields is reported as invalid audio, so a damaged file fails as a
    // real one would.
    if (fields.size() != 3 || fields.at(0) != "FAKE")
        return std::unexpected(PlaybackAudioFormat::Failure::invalidAudio);
    const AudioFormat format { fields.at(1).toDouble(), 2 };
    return AudioBuffer::silence(format, fields.at(2).toULongLong());
}

FakePlaybackBackend::SynthesisReply FakePlaybackBackend::audio(double seconds, int rate)
{
    return BackendClient::SynthesisResult { fakeAudio(seconds, rate), std::nullopt, std::nullopt };
}

QCoro::Task<FakePlaybackBackend::SynthesisReply> FakePlaybackBackend::streamTTS(
    PlaybackSlot slot, QString text, Voice voice, QString idempotencyKey, CancellationToken token)
{
    SynthesisCall call { slot.id, text, voice.id, idempotencyKey,
        std::make_shared<PendingReply<SynthesisReply>>() };
    // The script sees the call before it is recorded, so synthesisCalls holds only earlier
    // requests while it runs. Without a script the slot gets two seconds.
    const auto scripted = synthesisScript ? synthesisScript(call) : std::optional(audio(2.0));
    synthesisCalls.append(call);
    if (scripted)
        co_return *scripted;
    co_return co_await call.reply->wait(std::move(token), std::unexpected(PlaybackFailure(Cancelled {})));
}

QCoro::Task<PlaybackResult<void>> FakePlaybackBackend::interpretStream(
    QList<PlaybackSlot> slots, Voice, QString requestKey, ChunkHandler onChunk, CancellationToken token)
{
    InterpretCall call { {}, {}, requestKey, onChunk,
        std::make_shared<PendingReply<PlaybackResult<void>>>() };
    for (const auto &slot : slots) {
        call.slotIDs.append(slot.id);
        call.texts.append(slot.text);
    }
    // Recorded before any chunk is delivered, because the handler can make the player send further
    // requests.
    interpretCalls.append(call);
    if (interpretAtOnce) {
        for (const auto &slot : slots) {
            QList<BackendClient::InterpretedSlot> chunk;
            chunk.append({ slot.id, QStringLiteral("E:") + slot.text, false });
            // One slot per chunk, each handled to its end before the next is sent. A refusal from
            // the player ends the stream and becomes its result.
            const auto delivered = co_await onChunk(chunk);
            if (!delivered)
                co_return delivered;
        }
        co_return {};
    }
    co_return co_await call.reply->wait(std::move(token), std::unexpected(PlaybackFailure(Cancelled {})));
}

QCoro::Task<PlaybackResult<std::optional<bool>>> FakePlaybackBackend::providerWorkMustSerialize(
    CancellationToken)
{
    ++capabilityChecks;
    if (capabilityFailure)
        co_return std::unexpected(*capabilityFailure);
    co_return mustSerialize;
}

QCoro::Task<std::optional<bool>> FakePlaybackBackend::cachedProviderWorkMustSerialize()
{
    co_return cachedMustSerialize;
}

bool FakePlaybackBackend::answerSynthesis(const QString &slotID, SynthesisReply reply)
{
    // Takes the oldest call for the slot whose reply is still open, so repeated requests for one
    // slot are answered in the order they were made.
    for (auto &call : synthesisCalls)
        if (call.slotID == slotID && !call.reply->isAnswered()) {
            call.reply->answer(std::move(reply));
            return true;
        }
    return false;
}

QStringList FakePlaybackBackend::synthesisedSlots() const
{
    QStringList ids;
    for (const auto &call : synthesisCalls)
        ids.append(call.slotID);
    return ids;
}

QStringList FakePlaybackBackend::synthesisedTexts() const
{
    QStringList texts;
    for (const auto &call : synthesisCalls)
        texts.append(call.text);
    return texts;
}

} // namespace oravel::test
