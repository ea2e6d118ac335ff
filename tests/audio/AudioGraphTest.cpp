/*
 * Exercises the playback graph from the outside: a test starts it on a chosen sink, queues buffers
 * on its player node, plays, and watches the completions, the position and the running state.
 * Completions arrive through the Qt event loop, so the tests wait with QTest::qWaitFor or advance
 * a stepped output until they have come. With the null sink the times are checked against a real
 * clock. The last tests cover how an output is chosen from a text value.
 */
#include "platform/audio/AudioGraph.h"

#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "support/SteppedAudioOutput.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using namespace std::chrono_literals;

// The product is cut to whole frames at the 48 kHz of the canonical format, so 0.2 s gives 9600
// frames, each holding the same value in both channels.
AudioBuffer constant(double seconds, float value = 0.25f)
{
    AudioBuffer buffer
        = AudioBuffer::silence(PlaybackAudioFormat::canonical(), static_cast<std::size_t>(seconds * 48000));
    for (auto &channel : buffer.channels)
        std::fill(channel.begin(), channel.end(), value);
    return buffer;
}

AudioSinkFactory nullSink()
{
    return [] { return std::make_unique<NullAudioSink>(); };
}

// A sink that cannot be opened, like a sound server that is not there.
class MissingSink final : public AudioSink {
public:
    std::expected<void, AudioEngineError> open(AudioFormat) override
    {
        return std::unexpected(AudioEngineError::noOutputDevice);
    }
    std::size_t writableFrames() override { return 0; }
    std::size_t bufferedFrames() override { return 0; }
    void write(const float *, std::size_t) override { }
};

TEST(AudioGraph, CompletionsArriveInOrderOnceTheirAudioHasBeenHeard)
{
    AudioGraph graph(nullSink());
    ASSERT_TRUE(graph.start().has_value());
    QElapsedTimer clock;
    std::vector<std::pair<int, qint64>> finished;
    AudioPlayerNode &node = graph.playerNode();
    // The buffers hold 9600, 4800 and 14 400 frames, so they end 200, 300 and 600 ms into playback
    // and at frame 28 800. The clock starts just before play(), so a slow start can only lengthen
    // the measured times.
    node.scheduleBuffer(constant(0.2), [&] { finished.emplace_back(1, clock.elapsed()); });
    node.scheduleBuffer(constant(0.1), [&] { finished.emplace_back(2, clock.elapsed()); });
    node.scheduleBuffer(constant(0.3), [&] { finished.emplace_back(3, clock.elapsed()); });
    clock.start();
    node.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 3; }, 5000));
    ASSERT_EQ(finished[0].first, 1);
    ASSERT_EQ(finished[1].first, 2);
    ASSERT_EQ(finished[2].first, 3);
    // Never before the audio could have been heard; one block of slack.
    EXPECT_GE(finished[0].second, 190);
    EXPECT_GE(finished[1].second, 290);
    EXPECT_GE(finished[2].second, 590);
    EXPECT_LT(finished[2].second, 2000);
    EXPECT_EQ(node.renderedFrames(), static_cast<std::int64_t>(0.6 * 48000));
    EXPECT_FALSE(node.isPlaying());
}

TEST(AudioGraph, PausedNodeHoldsItsPosition)
{
    test::SteppedAudioOutput output;
    AudioGraph graph(output.factory());
    ASSERT_TRUE(graph.start().has_value());
    AudioPlayerNode &node = graph.playerNode();
    bool finished = false;
    node.scheduleBuffer(constant(0.5), [&] { finished = true; });
    node.play();
    ASSERT_TRUE(output.advance(150ms));
    node.pause();
    // Once what was buffered in the sink has been heard, the position stays.
    std::int64_t position = -1;
    // No position equals the initial -1, so at least one 100 ms step is made; the loop ends when a
    // step leaves the position unchanged. The limit of 50 steps keeps a position that never
    // settles from hanging the test.
    for (int i = 0; i < 50 && node.renderedFrames() != position; ++i) {
        position = node.renderedFrames();
        ASSERT_TRUE(output.advance(100ms));
    }
    EXPECT_GT(position, 0);
    ASSERT_TRUE(output.advance(300ms));
    EXPECT_EQ(node.renderedFrames(), position);
    EXPECT_FALSE(node.isPlaying());
    EXPECT_FALSE(finished);
    node.play();
    EXPECT_TRUE(node.isPlaying());
    ASSERT_TRUE(output.advanceUntil([&] { return finished; }));
    // Half a second is 24 000 frames, so the pause neither skipped nor counted any of them twice.
    EXPECT_EQ(node.renderedFrames(), 24000);
}

TEST(AudioGraph, PlayBeforeStartIsHarmless)
{
    AudioGraph graph(nullSink());
    bool finished = false;
    graph.playerNode().scheduleBuffer(constant(0.05), [&] { finished = true; });
    graph.playerNode().play();
    // Anything play() set off on the main loop comes before this.
    bool delivered = false;
    // Qt delivers a thread's posted events in posting order, so once this one has run, the checks
    // below are not merely too early.
    QMetaObject::invokeMethod(
        &graph.playerNode(), [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 5000));
    EXPECT_FALSE(graph.isRunning());
    EXPECT_FALSE(finished);
    // Starting later plays what was queued.
    ASSERT_TRUE(graph.start().has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
}

TEST(AudioGraph, StartReportsAnOutputThatCannotOpen)
{
    AudioGraph graph([] { return std::make_unique<MissingSink>(); });
    const auto started = graph.start();
    ASSERT_FALSE(started.has_value());
    // The error from the sink's open() must come out of start() as it is, and the graph must not
    // count as running.
    EXPECT_EQ(started.error(), AudioEngineError::noOutputDevice);
    EXPECT_FALSE(graph.isRunning());
}

TEST(AudioGraph, StartingTwiceKeepsTheRunningEngine)
{
    AudioGraph graph(nullSink());
    ASSERT_TRUE(graph.start().has_value());
    // A second start() on a running graph is a success, not an error.
    EXPECT_TRUE(graph.start().has_value());
    EXPECT_TRUE(graph.isRunning());
}

TEST(AudioGraph, TimePitchRateIsClamped)
{
    AudioGraph graph(nullSink());
    // Rates are held between 0.75 and 2.5: 3.0 becomes 2.5 and 0.5 becomes 0.75, while 1.7 and the
    // limits themselves pass unchanged. NaN compares false with everything, so simple range checks
    // would let it through; it has to end at the lower limit.
    const std::pair<float, float> cases[] = { { 1.0f, 1.0f }, { 3.0f, 2.5f }, { 0.5f, 0.75f },
        { 0.75f, 0.75f }, { 2.5f, 2.5f }, { 1.7f, 1.7f }, { std::nanf(""), 0.75f } };
    for (const auto &[rate, expected] : cases) {
        graph.setTimePitchRate(rate);
        EXPECT_EQ(graph.timePitchRate(), expected) << rate;
    }
}

TEST(AudioSinkChoice, ParsesTheEnvironmentValue)
{
    using Kind = AudioSinkChoice::Kind;
    // Spaces around a value are ignored, wav: counts only with a path after it, and an unknown
    // name such as alsa selects the automatic choice.
    const std::pair<const char *, AudioSinkChoice> cases[] = {
        { "", { Kind::automatic, {} } },
        { "pulse", { Kind::soundServer, {} } },
        { "null", { Kind::null, {} } },
        { " null ", { Kind::null, {} } },
        { "wav:/tmp/out.wav", { Kind::wavFile, QStringLiteral("/tmp/out.wav") } },
        { "wav:", { Kind::automatic, {} } },
        { "alsa", { Kind::automatic, {} } },
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(AudioSinkChoice::parse(QString::fromUtf8(value)), expected) << value;
}

TEST(AudioSinkChoice, DefaultOutputStartsEvenWithoutASoundServer)
{
    // With no sound server the graph falls back to the null output.
    AudioGraph graph(AudioSinkChoice {});
    EXPECT_TRUE(graph.start().has_value());
}

} // namespace
} // namespace oravel
