#pragma once

#include "PendingReply.h"
#include "playback/PlaybackBackend.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace oravel::test {

// Fake MP3 bytes: "FAKE <rate> <frames>"; decodeFakeAudio reads them back as
// that many frames of stereo silence at that rate.
QByteArray fakeAudio(double seconds, int rate = 1000);
std::expected<AudioBuffer, PlaybackAudioFormat::Failure> decodeFakeAudio(const QString &path);

// A backend that records every request. Each reply is either scripted (given
// at once) or left pending for the test to answer.
class FakePlaybackBackend final : public PlaybackBackend {
public:
    using SynthesisReply = PlaybackResult<BackendClient::SynthesisResult>;

    struct SynthesisCall {
        QString slotID;
        QString text;
        QString voiceID;
        QString key;
        std::shared_ptr<PendingReply<SynthesisReply>> reply;
    };
    struct InterpretCall {
        QStringList slotIDs;
        QStringList texts;
        QString requestKey;
        ChunkHandler onChunk;
        std::shared_ptr<PendingReply<PlaybackResult<void>>> reply;
    };

    // None leaves the reply pending. By default every slot gets 2 s of audio.
    std::function<std::optional<SynthesisReply>(const SynthesisCall &)> synthesisScript;
    // True: every slot of the request comes back at once as "E:" + its text.
    bool interpretAtOnce = false;
    std::optional<bool> mustSerialize = false;
    std::optional<bool> cachedMustSerialize = false;
    std::optional<PlaybackFailure> capabilityFailure;
    bool consentCurrent = true;

    QList<SynthesisCall> synthesisCalls;
    QList<InterpretCall> interpretCalls;
    QStringList acronyms;
    QList<QStringList> resets;
    int capabilityChecks = 0;

    QCoro::Task<SynthesisReply> streamTTS(PlaybackSlot slot, QString text, Voice voice,
        QString idempotencyKey, CancellationToken token) override;
    QCoro::Task<PlaybackResult<void>> interpretStream(QList<PlaybackSlot> slots, Voice voice,
        QString requestKey, ChunkHandler onChunk, CancellationToken token) override;
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(
        CancellationToken token) override;
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override;
    [[nodiscard]] bool isConsentCurrent() const override { return consentCurrent; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return acronyms; }
    void resetAcronyms(const QStringList &items) override
    {
        acronyms = items;
        resets.append(items);
    }

    // Answers the pending synthesis of a slot; returns false when there is none.
    bool answerSynthesis(const QString &slotID, SynthesisReply reply);
    [[nodiscard]] QStringList synthesisedSlots() const;
    [[nodiscard]] QStringList synthesisedTexts() const;

    static SynthesisReply audio(double seconds, int rate = 1000);
    static SynthesisReply failure(PlaybackFailure failure) { return std::unexpected(std::move(failure)); }
};

} // namespace oravel::test
