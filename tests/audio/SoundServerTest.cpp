/*
 * Plays an MP3 and then a spoken sentence through a real sound server, using one graph for both.
 * It needs an environment that a script prepares, and is skipped elsewhere. Success here means
 * that the completions arrive, and for the MP3 not too early.
 */
#include "platform/audio/AudioGraph.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/speech/EspeakSynthesizer.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace oravel {
namespace {

// Run by tests/scripts/sound-server-end-to-end, which starts a private
// PulseAudio server with a null sink and records its monitor.
class SoundServer : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so no server is contacted.
        if (qEnvironmentVariable("ORAVEL_SOUND_SERVER_TEST") != QLatin1String("1"))
            GTEST_SKIP() << "needs the sound server that tests/scripts/sound-server-end-to-end starts";
    }
};

class FinishedFlag final : public SpeechSynthesizerDelegate {
public:
    void speechDidStart(const SpeechUtterancePtr &) override { }
    // Only a finish sets the flag; a cancelled utterance leaves it false and the wait times out.
    void speechDidFinish(const SpeechUtterancePtr &) override { finished = true; }
    void speechDidCancel(const SpeechUtterancePtr &) override { }
    bool finished = false;
};

TEST_F(SoundServer, PlaysAnMp3AtDoubleSpeedAndTheSystemVoice)
{
    AudioGraph graph(AudioSinkChoice { AudioSinkChoice::Kind::soundServer, {} });
    const auto started = graph.start();
    ASSERT_TRUE(started.has_value()) << qPrintable(errorDescription(started.error()));

    auto buffer = PlaybackAudioFormat::decode(QStringLiteral(ORAVEL_TEST_DATA "/audio/stereo-44k.mp3"));
    ASSERT_TRUE(buffer.has_value());
    // Read before the buffer is moved into the queue below.
    const double seconds = buffer->duration();
    graph.setTimePitchRate(2.0f);
    bool played = false;
    QElapsedTimer clock;
    clock.start();
    graph.playerNode().scheduleBuffer(std::move(*buffer), [&] { played = true; });
    graph.playerNode().play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return played; }, 10000));
    // 72 000 frames are 1.5 s, so at double speed at least 750 ms must pass, less 20 ms of slack.
    EXPECT_GE(clock.elapsed(), static_cast<qint64>(seconds / 2 * 1000) - 20);

    EspeakSynthesizer voice(graph);
    FinishedFlag delegate;
    voice.setDelegate(&delegate);
    auto utterance = std::make_shared<SpeechUtterance>();
    utterance->text = QStringLiteral("The sound server is working.");
    voice.speak(utterance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.finished; }, 20000));
}

} // namespace
} // namespace oravel
