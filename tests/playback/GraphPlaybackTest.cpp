// Stored slots of MP3s that lame makes at every rate mpg123 decodes, played
// through the real audio graph into a null output that runs forty times
// faster than a sound card, or one whose time the test moves.
#include "FakePlaybackBackend.h"
#include "model/AppConfig.h"
#include "model/ListeningSessionRules.h"
#include "model/LocalStore.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "playback/LocalReadingStore.h"
#include "playback/PlaybackEngine.h"
#include "support/GeneratedMp3.h"
#include "support/SteppedAudioOutput.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

constexpr int kSpeedUp = 40;

// The null output sped up.
AudioSinkFactory fastOutput()
{
    return [] {
        return std::make_unique<NullAudioSink>([start = std::chrono::steady_clock::now()] {
            return start + (std::chrono::steady_clock::now() - start) * kSpeedUp;
        });
    };
}

// An output, noting how many frames that reach it are not silent.
class CountingSink final : public AudioSink {
public:
    CountingSink(std::unique_ptr<AudioSink> sink, std::atomic<std::int64_t> &loudFrames)
        : m_sink(std::move(sink))
        , m_loudFrames(loudFrames)
    {
    }
    std::expected<void, AudioEngineError> open(AudioFormat format) override { return m_sink->open(format); }
    std::size_t writableFrames() override { return m_sink->writableFrames(); }
    std::size_t bufferedFrames() override { return m_sink->bufferedFrames(); }
    void write(const float *interleaved, std::size_t frames) override
    {
        std::int64_t loud = 0;
        for (std::size_t frame = 0; frame < frames; ++frame)
            loud += interleaved[2 * frame] != 0.0f || interleaved[2 * frame + 1] != 0.0f;
        m_loudFrames += loud;
        m_sink->write(interleaved, frames);
    }

private:
    std::unique_ptr<AudioSink> m_sink;
    std::atomic<std::int64_t> &m_loudFrames;
};

// How many frames of a decoded buffer are sure to be heard as sound, and how
// many may be: the time-stretcher carries samples at 16 bits.
struct LoudRange {
    std::int64_t sure = 0;
    std::int64_t possible = 0;

    void add(const AudioBuffer &buffer)
    {
        for (std::size_t frame = 0; frame < buffer.frameLength(); ++frame) {
            const float level
                = std::max(std::abs(buffer.channels[0][frame]), std::abs(buffer.channels[1][frame]));
            sure += level > 1.5f / 32768;
            possible += level > 0;
        }
    }
};

class GraphPlayback : public ::testing::Test {
protected:
    void SetUp() override { build(fastOutput()); }

    void build(AudioSinkFactory sink)
    {
        engine.reset();
        auto output = std::make_unique<AudioGraph>(
            [this, sink] { return std::make_unique<CountingSink>(sink(), loudFrames); });
        graph = output.get();
        auto voice = std::make_unique<EspeakSynthesizer>(*graph);
        engine
            = std::make_unique<PlaybackEngine>(PlaybackEngine::Services { std::move(output), std::move(voice),
                std::make_shared<LocalReadingStore>(store), std::make_shared<SteadyPlaybackClock>(),
                PlaybackAudioFormat::decode, PlaybackTiming {}, PlaybackAudioFormat::BlockDecoder::open });
    }

    // A reading of `count` one-sentence slots, each with the MP3 stored.
    ListeningSession reading(const QByteArray &mp3, double seconds, int count)
    {
        ListeningSession session;
        session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        session.title = QStringLiteral("Rates");
        session.createdAt = session.lastPlayedAt = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            Sentence sentence { .id = i, .text = QStringLiteral("Sentence %1.").arg(i) };
            sentence.paragraphIndex = 0;
            sentence.audioFileName = store.writeAudio(mp3, session.id, i);
            sentence.durationSeconds = seconds;
            session.sentences.append(sentence);
        }
        return session;
    }

    void play(const ListeningSession &session)
    {
        engine->load(
            session, AppConfig::defaultVoice(), false, std::make_shared<FakePlaybackBackend>(), true);
    }

    [[nodiscard]] bool waitForEnd() const
    {
        return QTest::qWaitFor([this] { return !engine->isPlaying(); }, 60000);
    }

    [[nodiscard]] std::int64_t heardFrames() const { return graph->playerNode().renderedFrames(); }

    // The reading ended by completing, from its own audio.
    void expectPlayedThrough() const
    {
        EXPECT_FALSE(engine->isFallbackActive()) << "the system voice took over";
        EXPECT_TRUE(engine->errorMessage().isEmpty()) << engine->errorMessage().toStdString();
        EXPECT_EQ(engine->session()->isCompleted, true);
    }

    std::atomic<std::int64_t> loudFrames { 0 };
    QTemporaryDir container;
    const LocalStore store { [this] { return std::optional(container.path()); } };
    AudioGraph *graph = nullptr;
    std::unique_ptr<PlaybackEngine> engine;
};

struct Format {
    int rate;
    int channels;
    double seconds;
};

std::string formatName(const ::testing::TestParamInfo<Format> &info)
{
    return std::to_string(info.param.rate) + (info.param.channels == 1 ? "_mono_" : "_stereo_")
        + std::to_string(static_cast<int>(info.param.seconds)) + "s";
}

class EveryRate : public GraphPlayback, public ::testing::WithParamInterface<Format> { };

// Two slots, the second queued behind the first's silence: both are heard
// whole, to the frame the decoding gives, and every sound frame reaches the
// output.
TEST_P(EveryRate, EachSlotIsHeardWhole)
{
    const Format format = GetParam();
    const GeneratedMp3 mp3(format.rate, format.channels, format.seconds);
    ASSERT_FALSE(mp3.path().isEmpty()) << "lame made no MP3";
    const auto decoded = PlaybackAudioFormat::decode(mp3.path());
    ASSERT_TRUE(decoded);
    const ListeningSession session = reading(mp3.bytes(), decoded->duration(), 2);
    const auto slots = effectiveSlots(session);
    ASSERT_EQ(slots.size(), 2);
    const auto silence = PlaybackEngine::makeSilenceBuffer(
        PlaybackAudioFormat::canonical(), pauseMilliseconds(slots[0], &slots[1]), 1.0);
    ASSERT_TRUE(silence);

    play(session);
    ASSERT_TRUE(waitForEnd()) << "the reading did not end";
    expectPlayedThrough();
    EXPECT_EQ(heardFrames(), static_cast<std::int64_t>(2 * decoded->frameLength() + silence->frameLength()));
    LoudRange expected;
    expected.add(*decoded);
    expected.add(*decoded);
    EXPECT_GE(loudFrames.load(), expected.sure);
    EXPECT_LE(loudFrames.load(), expected.possible);
}

std::vector<Format> everyFormat()
{
    std::vector<Format> formats;
    for (const int rate : { 8000, 16000, 22050, 24000, 32000, 44100, 48000 })
        for (const int channels : { 1, 2 })
            for (const double seconds : { 1.0, 3.0, 60.0 })
                formats.push_back({ rate, channels, seconds });
    return formats;
}

INSTANTIATE_TEST_SUITE_P(Mp3, EveryRate, ::testing::ValuesIn(everyFormat()), formatName);

// Once the slot is heard, a skip into its middle: it plays on from the
// target to its last frame, and the reading ends.
TEST_F(GraphPlayback, ASkipIntoAPlayingSlotPlaysOnFromTheTarget)
{
    for (const int rate : { 16000, 22050, 44100 }) {
        SCOPED_TRACE(rate);
        SetUp();
        const GeneratedMp3 mp3(rate, 1, 60);
        const auto decoded = PlaybackAudioFormat::decode(mp3.path());
        ASSERT_TRUE(decoded);
        play(reading(mp3.bytes(), decoded->duration(), 1));
        ASSERT_TRUE(QTest::qWaitFor([this] { return heardFrames() > 0; }, 20000)) << "nothing was heard";
        engine->skip(30);
        const double target = engine->currentOffset();
        EXPECT_GE(target, 30);
        ASSERT_TRUE(waitForEnd()) << "the reading did not end";
        expectPlayedThrough();
        const auto skipped = static_cast<std::int64_t>(target * PlaybackAudioFormat::canonical().sampleRate);
        EXPECT_EQ(heardFrames(), static_cast<std::int64_t>(decoded->frameLength()) - skipped);
    }
}

// Pause once the slot is heard, play again: the slot goes on where it was
// and is heard whole.
TEST_F(GraphPlayback, PlayAfterPauseGoesOnWithTheSlot)
{
    const GeneratedMp3 mp3(22050, 1, 10);
    const auto decoded = PlaybackAudioFormat::decode(mp3.path());
    ASSERT_TRUE(decoded);
    SteppedAudioOutput output;
    build(output.factory());
    play(reading(mp3.bytes(), decoded->duration(), 1));
    ASSERT_TRUE(output.advanceUntil([this] { return heardFrames() > 0; })) << "nothing was heard";
    engine->pause();
    const std::int64_t heardWhilePaused = heardFrames();
    ASSERT_TRUE(output.advance(std::chrono::seconds(2)));
    EXPECT_LE(heardFrames() - heardWhilePaused, 4800) << "the slot went on while paused";
    engine->play();
    ASSERT_TRUE(output.advanceUntil([this] { return !engine->isPlaying(); })) << "the reading did not end";
    expectPlayedThrough();
    EXPECT_EQ(heardFrames(), static_cast<std::int64_t>(decoded->frameLength()));
}

} // namespace
} // namespace oravel::test
