#pragma once

#include "model/ListeningSession.h"
#include "model/SlotTable.h"
#include "model/Voice.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/SharedResult.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/PlayableAudio.h"
#include "playback/EnhanceRequests.h"
#include "playback/PlaybackBackend.h"
#include "playback/PlaybackClock.h"
#include "playback/PlaybackContinuity.h"
#include "playback/PlaybackTiming.h"
#include "playback/ReadingStore.h"
#include "playback/SlotAudioCache.h"
#include "playback/TransportPhase.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

class AudioStream;
class FallbackSpeechEngine;
class InterpretationReadiness;
class NativeSpeechSynthesizing;

// Which client binding of the player is current.
struct ClientBindingEpoch {
    qint64 revision = 0;
    bool isReady = true;
};

// The single player: plays a loaded reading slot by slot from stored or
// synthesised audio, with silences between slots, skips, speed, Enhance and
// the system voice when cloud audio fails. Main thread only; every
// asynchronous step drops its result once `generation`, the client binding or
// the loaded reading has moved on.
class PlaybackEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY isBufferingChanged)
    Q_PROPERTY(qint64 currentSentenceIndex READ currentSentenceIndex NOTIFY currentSentenceIndexChanged)
    Q_PROPERTY(bool isFallbackActive READ isFallbackActive NOTIFY isFallbackActiveChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using AudioDecoder = SlotAudioCache::AudioDecoder;
    using BlockOpener = SlotAudioCache::BlockOpener;

    // The layers the player stands on.
    struct Services {
        std::unique_ptr<AudioEngine> audio;
        std::unique_ptr<NativeSpeechSynthesizing> synthesizer;
        std::shared_ptr<ReadingStore> store;
        std::shared_ptr<PlaybackClock> clock;
        AudioDecoder decode;
        PlaybackTiming timing;
        // Opens slot audio to be decoded while it plays; without it every
        // slot is decoded whole with `decode`.
        BlockOpener openBlocks = {};
    };

    explicit PlaybackEngine(Services services, QObject *parent = nullptr);
    ~PlaybackEngine() override;

    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] bool isBuffering() const { return isIn<transport::Buffering>(); }
    [[nodiscard]] qint64 currentSentenceIndex() const { return m_currentSentenceIndex; }
    [[nodiscard]] bool isFallbackActive() const { return m_isFallbackActive; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    [[nodiscard]] const std::optional<ListeningSession> &session() const { return m_session; }
    [[nodiscard]] const Voice &voice() const { return m_voice; }
    [[nodiscard]] bool interpreterOn() const { return m_interpreterOn; }
    [[nodiscard]] const ClientBindingEpoch &clientEpoch() const { return m_clientEpoch; }

    // Installed by the application core.
    std::function<void(const BackendError &)> onGateRequired;
    std::function<void()> onAvailabilityFallback;

    void load(const ListeningSession &reading, const Voice &voice, bool interpreterOn,
        std::shared_ptr<PlaybackBackend> client, bool startPlaying);
    void load(const ListeningSession &reading, const Voice &voice, bool interpreterOn,
        const BackendClient &client, bool startPlaying);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void skip(double seconds);
    Q_INVOKABLE void seek(qint64 index);
    Q_INVOKABLE void nextSlot();
    Q_INVOKABLE void previousSlot();
    void setSpeed(double speed);
    void configure(const Voice &voice, bool interpreterOn);
    void setFallbackActive(bool on);
    void invalidateClientBinding();
    void rebind(std::shared_ptr<PlaybackBackend> client);
    void rebind(const BackendClient &client);
    void persistProgress();
    // Forgets the sentence of the last failure (a new reading starts clean).
    void clearErrorMessage() { setErrorMessage(std::nullopt); }

    [[nodiscard]] Q_INVOKABLE bool hasSession() const { return m_session.has_value(); }
    [[nodiscard]] Q_INVOKABLE bool hasAudio(qint64 index) const;
    [[nodiscard]] Q_INVOKABLE bool isInCurrentSlot(qint64 index) const;
    [[nodiscard]] double currentOffset() const;
    [[nodiscard]] double estimatedDuration(const PlaybackSlot &slot) const;
    [[nodiscard]] std::optional<qsizetype> currentSlotIndex() const;
    [[nodiscard]] std::optional<PlaybackSlot> slotAfterCurrent(const PlaybackSlot &slot) const;
    std::optional<bool> applyImageDescription(
        const QString &readingID, const QString &slotID, const QString &description, bool generated);
    void discardUpcomingAudio();
    void cancelInterpretation();

    // Obtains a slot's decoded audio: memory, the stored MP3, a running
    // fetch, a remembered failure, or a new synthesis that is then stored.
    QCoro::Task<PlaybackResult<PlayableAudio>> buffer(
        PlaybackSlot slot, bool prefetch, CancellationToken token = {});
    // The text to synthesise with Enhance on.
    QCoro::Task<PlaybackResult<QString>> awaitInterpretation(PlaybackSlot slot, CancellationToken token = {});

    [[nodiscard]] static QString synthesisKey(const QString &readingID, const QString &slotID,
        const Voice &voice, bool interpreterOn, const QString &text);
    [[nodiscard]] static AudioBuffer trimmedBuffer(AudioBuffer buffer, double seconds);
    [[nodiscard]] static std::optional<AudioBuffer> makeSilenceBuffer(
        AudioFormat format, int milliseconds, double speed);
    [[nodiscard]] static bool isFastPathEligible(const PlaybackSlot &slot);
    [[nodiscard]] static double clampedRate(double speed);

Q_SIGNALS:
    void isPlayingChanged();
    void isBufferingChanged();
    void currentSentenceIndexChanged();
    void isFallbackActiveChanged();
    void speedChanged();
    void errorMessageChanged();
    // The loaded reading changed (audio stored, Enhance text, image description, progress).
    void sessionChanged();

private:
    // What one audio request captured when it began.
    struct RequestContext {
        qint64 generation = 0;
        qint64 revision = 0;
        std::shared_ptr<PlaybackBackend> client;
        QString readingID;
        qint64 firstIndex = 0;
        std::optional<QString> spokenText;
        std::optional<QString> audioFileName;
        bool prefetch = false;
    };
    // What one Enhance request captured when it began.
    struct InterpretContext {
        QString readingID;
        qint64 interpretGeneration = 0;
        qint64 revision = 0;
        std::shared_ptr<PlaybackBackend> client;
        Voice voice;
    };

    // Published state.
    void setPlaying(bool on);
    // Publishes isBuffering as the phase enters or leaves buffering.
    void setPhase(TransportPhase phase);
    template <typename State> [[nodiscard]] bool isIn() const
    {
        return std::holds_alternative<State>(m_phase);
    }
    void setCurrentSentenceIndex(qint64 index);
    void setFallbackFlag(bool on);
    void setErrorMessage(std::optional<QString> message);
    void replaceSession(ListeningSession session);
    void saveSession(ListeningSession session);

    // Reading queries. A slot's audio, spoken text and fetch belong to its first sentence.
    [[nodiscard]] static qint64 firstIndexOf(const PlaybackSlot &slot);
    [[nodiscard]] const QList<PlaybackSlot> &slots() const { return m_slotTable.slots(); }
    [[nodiscard]] std::optional<PlaybackSlot> currentSlot() const;
    [[nodiscard]] std::optional<PlaybackSlot> slotContaining(qint64 index) const;
    [[nodiscard]] std::optional<QString> storedSpokenText(const PlaybackSlot &slot) const;
    [[nodiscard]] std::optional<QString> storedAudioPath(
        const QString &readingID, const QString &fileName) const;
    // The current slot is over: its silence or the wait after the system
    // voice runs, or one of them ended while paused.
    [[nodiscard]] bool isBetweenSlots() const;
    [[nodiscard]] bool isSilenceQueued() const;
    [[nodiscard]] qint64 firstSentenceOfFirstSlot() const;
    void startPlayingClock(double rate);

    // Transport.
    // A completed reading plays again from its first slot.
    void restartReading();
    void startOrResumeSlot();
    void resumeSystemVoice(const transport::SystemVoice &voice);
    void transportReset();
    void moveTo(qint64 index, double offset);
    // The startup deadline and the playback task of the current slot.
    void cancelStartOfSlot();
    // Whatever ran for the current slot ends; a completed reading stays so.
    void endPhase();
    // The current slot's audio is no longer waited for.
    void endBuffering();

    // Slot start and outcome.
    [[nodiscard]] bool readsWithSystemVoice(const PlaybackSlot &slot) const;
    void startCurrentSlot();
    QCoro::Task<> runPlaybackTask(
        PlaybackSlot slot, qint64 generation, qint64 revision, CancellationToken token);
    [[nodiscard]] bool isStillCurrent(qint64 generation, qint64 revision) const;
    // Still current: the deadline and buffering end; true when playing.
    bool acceptSlotAudio(qint64 generation, qint64 revision);
    void handleSlotBuffer(PlayableAudio audio, qint64 generation, qint64 revision);
    // Audio decoded while it plays starts once its first frame is decoded.
    void startStream(
        std::shared_ptr<PlaybackAudioFormat::BlockDecoder> decoder, qint64 generation, qint64 revision);
    void streamReady(quint64 serial);
    void playStream(std::shared_ptr<AudioStream> stream, qint64 generation, qint64 revision);
    [[nodiscard]] AudioPlayerNode::Completion streamCompletion(
        std::shared_ptr<AudioStream> stream, qint64 generation, qint64 revision);
    // The slot's audio is on the node: the silence after it, the output and what comes next.
    void playScheduledSlot(qint64 generation);
    void handleSlotFailure(const PlaybackFailure &failure, qint64 generation, qint64 revision);
    void restartAfterCancellation(const PlaybackFailure &failure, qint64 generation, qint64 revision);
    void stopWithError(const PlaybackFailure &failure);
    void armStartupDeadline();
    QCoro::Task<> runStartupDeadline(
        QString slotID, qint64 generation, qint64 revision, CancellationToken token);
    void prefetchNextSlot();
    QCoro::Task<bool> runFetchTask(PlaybackSlot slot, qint64 firstIndex, CancellationToken token);
    void advanceToNextSlot();
    void fallBackToSystemVoice(bool wholeReading);
    void speakWithSystemVoice();
    void handleSystemVoiceStarted(int index);
    void handleSystemVoiceFinished(int index);
    void handleSystemVoiceInterrupted(int index);
    void failSystemVoicePlayback();

    // Slot end, silences and the gate stop.
    void slotBufferFinished(qint64 generation);
    [[nodiscard]] std::optional<AudioBuffer> silenceAfterCurrent() const;
    bool queueSilenceAhead(qint64 generation);
    void scheduleSilenceGap(qint64 generation);
    void silenceFinished(qint64 generation);
    void scheduleSystemVoiceGap();
    QCoro::Task<> runSystemVoiceGap(
        std::chrono::milliseconds wait, qint64 generation, CancellationToken token);
    void stopForGate(const BackendError &error);

    // The next slot's audio, obtained while the current slot plays.
    void stageNextSlot();
    QCoro::Task<> runStagingTask(
        PlaybackSlot slot, qint64 generation, qint64 revision, CancellationToken token);
    void handleStagedSlot(
        const QString &slotID, PlaybackResult<PlayableAudio> result, qint64 generation, qint64 revision);
    void scheduleStagedSlot();
    [[nodiscard]] bool startStagedSlot(const PlaybackSlot &slot);
    void dropStagedSlot();

    // Slot audio.
    [[nodiscard]] bool isCurrent(const RequestContext &context) const;
    QCoro::Task<PlaybackResult<PlayableAudio>> bufferAfterFetch(
        PlaybackSlot slot, RequestContext context, CancellationToken token);
    QCoro::Task<PlaybackResult<PlayableAudio>> synthesizeRemembering(
        PlaybackSlot slot, bool prefetch, RequestContext context, CancellationToken token);
    QCoro::Task<PlaybackResult<PlayableAudio>> synthesize(
        PlaybackSlot slot, bool prefetch, RequestContext context, CancellationToken token);
    QCoro::Task<PlaybackResult<QString>> plainTextAfterEnhanceFailure(
        PlaybackSlot slot, RequestContext context, PlaybackFailure failure, CancellationToken token);
    PlaybackResult<PlayableAudio> storeSynthesis(const PlaybackSlot &slot, bool prefetch,
        const RequestContext &context, const BackendClient::SynthesisResult &result);

    // Enhance.
    [[nodiscard]] QList<PlaybackSlot> interpretationCandidates(const PlaybackSlot &slot) const;
    void startInterpretationBatch(const QList<PlaybackSlot> &candidates);
    QCoro::Task<> runInterpretStream(QUuid token, QList<PlaybackSlot> batch, InterpretContext context,
        std::shared_ptr<InterpretationReadiness> readiness, CancellationToken cancel);
    [[nodiscard]] bool acceptsChunk(const InterpretContext &context) const;
    void applyInterpretation(
        const QList<BackendClient::InterpretedSlot> &chunk, const PlaybackBackend &client);
    void storeSpokenText(const QString &text, const PlaybackSlot &slot);
    QCoro::Task<PlaybackResult<std::optional<QString>>> awaitInterpretTask(
        PlaybackSlot slot, std::function<bool()> isStale);

    std::unique_ptr<AudioEngine> m_audio;
    std::shared_ptr<ReadingStore> m_store;
    std::shared_ptr<PlaybackClock> m_clock;
    PlaybackTiming m_timing;
    SlotAudioCache m_slotAudio;

    // Play or pause, as last asked for; the phase says what runs.
    bool m_isPlaying = false;
    TransportPhase m_phase;
    qint64 m_currentSentenceIndex = 0;
    bool m_isFallbackActive = false;
    double m_speed = 1.0;
    std::optional<QString> m_errorMessage;

    std::unique_ptr<FallbackSpeechEngine> m_fallbackEngine;
    bool m_configurationChangedDuringFallback = false;
    std::optional<ListeningSession> m_session;
    SlotTable m_slotTable; // follows m_session
    Voice m_voice;
    bool m_interpreterOn = true;
    std::shared_ptr<PlaybackBackend> m_client;
    EnhanceRequests m_enhance;
    QSet<QString> m_nativeOnlySlots;
    bool m_nativeOnlyReading = false;
    std::optional<CancellationSource> m_activePlaybackTask;
    std::optional<CancellationSource> m_startupDeadline;
    std::optional<AudioFormat> m_lastBufferFormat;
    // The slot after the current one, obtained while the current one plays and
    // put on the node behind its silence as that silence begins, so that no
    // hand-off between slots waits for the output buffer.
    struct StagedSlot {
        QString slotID;
        qint64 generation = 0;
        qint64 revision = 0;
        CancellationSource source;
        std::optional<std::variant<AudioBuffer, std::shared_ptr<AudioStream>>>
            buffer; // arrived, not yet on the node
        std::optional<AudioFormat> scheduledFormat; // on the node
    };
    std::optional<StagedSlot> m_staged;
    // The current slot's stream, waiting for its first frame.
    struct StartingStream {
        quint64 serial = 0;
        std::shared_ptr<AudioStream> stream;
        qint64 generation = 0;
        qint64 revision = 0;
    };
    std::optional<StartingStream> m_startingStream;
    quint64 m_streamSerial = 0;
    // When the current slot was last started again after a cancellation.
    QString m_restartedSlotID;
    QList<PlaybackClock::TimePoint> m_slotRestarts;
    ClientBindingEpoch m_clientEpoch;
    qint64 m_generation = 0;
    std::optional<PlaybackClock::TimePoint> m_sentenceStartedAt;
    double m_startOffsetSeconds = 0;
    // The rate at which the position advances from m_sentenceStartedAt.
    double m_playingRate = 1.0;
};

} // namespace oravel
