/*
 * Runs the renderer in the test's own thread, with no sink and no clock, so time is counted in
 * blocks of 480 frames, 10 ms at 48 kHz. The harness renders a block, marks it as heard and then
 * runs the Qt event loop; only then can a completion have reached the test. Two nodes feed the
 * renderer: the player goes through the stretcher at the shared rate, the voice goes around it.
 * Expected block counts follow from the frames queued and the rate.
 */
#include "platform/audio/AudioRenderer.h"

#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/PlayerNode.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace oravel {
namespace {

constexpr std::size_t kBlock = AudioRenderer::kBlockFrames;

// A 220 Hz sine of amplitude 0.5, the same in both channels. Neighbouring samples differ by up to
// about 0.014, so a lost or repeated sample stands out clearly against a tolerance of 1e-4.
AudioBuffer tone(std::size_t frames)
{
    AudioBuffer buffer = AudioBuffer::silence(PlaybackAudioFormat::canonical(), frames);
    for (std::size_t i = 0; i < frames; ++i)
        buffer.channels[0][i] = buffer.channels[1][i] = 0.5f
            * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * static_cast<double>(i) / 48000));
    return buffer;
}

// Drives the renderer block by block, hearing each block at once.
class RendererHarness : public testing::Test {
protected:
    // Renders blocks until `done` holds; returns how many it took, or -1.
    int renderUntil(const std::function<bool()> &done, int limit = 2000)
    {
        // The condition is looked at only after a block has been rendered, so the result is at
        // least 1. The default limit is 20 s of audio; a completion that never comes gives -1
        // instead of an endless loop.
        for (int blocks = 1; blocks <= limit; ++blocks) {
            renderOne();
            if (done())
                return blocks;
        }
        return -1;
    }
    void renderBlocks(int count)
    {
        for (int i = 0; i < count; ++i)
            renderOne();
    }
    void renderOne()
    {
        renderer.renderBlock(output.data());
        // markHeard() takes the running total since the first block, not the size of one block, so
        // the count goes on even after a node is stopped. The call posts the completions that are
        // due, and processEvents() then runs them.
        written += static_cast<std::int64_t>(kBlock);
        renderer.markHeard(written);
        QCoreApplication::processEvents();
        // Samples are interleaved, left before right, so frame i has its left sample at 2 * i.
        // Blocks rendered during a pause are recorded too.
        for (std::size_t i = 0; i < kBlock; ++i)
            heardLeft.push_back(output[2 * i]);
    }

    PlayerNode player;
    PlayerNode voice;
    std::atomic<float> rate { 1.0f };
    // Must be declared after the nodes and the rate it is built from, since members are
    // initialised in declaration order. Tests change the rate between blocks, and the renderer has
    // to follow.
    AudioRenderer renderer { player, voice, rate };
    std::vector<float> output = std::vector<float>(2 * kBlock);
    std::vector<float> heardLeft;
    std::int64_t written = 0;
};

TEST_F(RendererHarness, CompletionsFireInOrderWhenTheirLastFrameIsHeard)
{
    std::vector<int> order;
    player.scheduleBuffer(tone(4800), [&] { order.push_back(1); });
    player.scheduleBuffer(tone(960), [&] { order.push_back(2); });
    player.scheduleBuffer(
        AudioBuffer::silence(PlaybackAudioFormat::canonical(), 2400), [&] { order.push_back(3); });
    player.play();
    EXPECT_TRUE(player.isPlaying());
    // 4800 frames fill 10 blocks, 960 fill 2 and 2400 fill 5. The counts can be exact because at
    // rate 1.0 each of these buffers ends on a block edge.
    EXPECT_EQ(renderUntil([&] { return order.size() == 1; }), 10);
    EXPECT_EQ(renderUntil([&] { return order.size() == 2; }), 2);
    EXPECT_EQ(renderUntil([&] { return order.size() == 3; }), 5);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.renderedFrames(), 4800 + 960 + 2400);
}

TEST_F(RendererHarness, PauseKeepsQueueAndPosition)
{
    const AudioBuffer buffer = tone(48000);
    bool finished = false;
    player.scheduleBuffer(buffer, [&] { finished = true; });
    player.play();
    renderBlocks(20);
    player.pause();
    renderBlocks(10);
    EXPECT_EQ(player.renderedFrames(), 20 * static_cast<std::int64_t>(kBlock));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(finished);
    player.play();
    EXPECT_EQ(renderUntil([&] { return finished; }), 80);
    // Not a sample lost or repeated around the pause (the stretcher keeps
    // 16 bits of each sample).
    std::vector<float> played(heardLeft.begin(), heardLeft.begin() + 20 * kBlock);
    // Leaves out the 10 blocks rendered during the pause, frames 9600 to 14 399 of the recording.
    // What remains is 9600 + 38 400 frames, the 48 000 of the tone.
    played.insert(played.end(), heardLeft.begin() + 30 * kBlock, heardLeft.end());
    ASSERT_EQ(played.size(), buffer.channels[0].size());
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR(played[i], buffer.channels[0][i], 1e-4) << "frame " << i;
}

TEST_F(RendererHarness, StopDropsQueueAndCompletions)
{
    int completions = 0;
    player.scheduleBuffer(tone(9600), [&] { ++completions; });
    player.scheduleBuffer(tone(9600), [&] { ++completions; });
    player.play();
    renderBlocks(5);
    player.stop();
    // 50 blocks are 24 000 frames, more than the 19 200 queued, so a completion that outlived
    // stop() would have fired by now.
    renderBlocks(50);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.renderedFrames(), 0);
    // A new queue after the stop starts from position 0.
    player.scheduleBuffer(tone(960), [&] { ++completions; });
    player.play();
    EXPECT_EQ(renderUntil([&] { return completions == 1; }), 2);
}

TEST_F(RendererHarness, CompletionRunsAfterStopOnlyForTheNewQueue)
{
    // A completion already posted when stop comes must not run.
    int completions = 0;
    player.scheduleBuffer(tone(480), [&] { ++completions; });
    player.play();
    // Done by hand because renderOne() also runs the event loop, which would deliver the
    // completion before stop() is called.
    renderer.renderBlock(output.data());
    renderer.markHeard(static_cast<std::int64_t>(kBlock)); // posted, not yet run
    player.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
}

struct SpeedCase {
    const char *name;
    float rate;
    std::size_t frames;
    int expectedBlocks; // until the completion, at 10 ms per block
};

// RendererHarness already derives from testing::Test, so only the parameter interface is added;
// testing::TestWithParam would bring in a second Test base.
class SilenceAtSpeed : public RendererHarness, public testing::WithParamInterface<SpeedCase> { };

TEST_P(SilenceAtSpeed, LastsItsFramesDividedByTheRate)
{
    // 600 ms after a heading is 57 600 frames at speed 2.0: still 600 ms heard.
    rate = GetParam().rate;
    bool finished = false;
    player.scheduleBuffer(
        AudioBuffer::silence(PlaybackAudioFormat::canonical(), GetParam().frames), [&] { finished = true; });
    player.play();
    const int blocks = renderUntil([&] { return finished; });
    EXPECT_NEAR(blocks, GetParam().expectedBlocks, 2);
}

// The expected count is frames / rate / 480: 57 600 / 2.0 is 28 800 output frames, or 60 blocks,
// and 6480 / 0.75 is 8640, or 18. GoogleTest accepts no dots in these names, hence 0_75.
INSTANTIATE_TEST_SUITE_P(Pauses, SilenceAtSpeed,
    testing::Values(SpeedCase { "heading_at_2", 2.0f, 57600, 60 },
        SpeedCase { "sentence_at_0_75", 0.75f, 6480, 18 }, SpeedCase { "paragraph_at_2_5", 2.5f, 50400, 42 },
        SpeedCase { "heading_at_1", 1.0f, 28800, 60 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RendererHarness, SpeedChangeInTheMiddleOfABufferKeepsTheCompletionAligned)
{
    bool finished = false;
    player.scheduleBuffer(tone(96000), [&] { finished = true; });
    player.play();
    renderBlocks(50); // 24 000 frames at 1.0
    EXPECT_EQ(player.renderedFrames(), 24000);
    rate = 2.0f;
    // The remaining 72 000 frames take 36 000 output frames: 75 blocks.
    const int blocks = renderUntil([&] { return finished; });
    // The moment of the completion may be off by 3 blocks, or 30 ms, but the position must end on
    // exactly the frames queued, whatever rates were used on the way.
    EXPECT_NEAR(blocks, 75, 3);
    EXPECT_EQ(player.renderedFrames(), 96000);
    // Position advances at twice the output rate meanwhile.
}

TEST_F(RendererHarness, PositionAdvancesAtTheRate)
{
    player.scheduleBuffer(tone(96000), {});
    player.play();
    rate = 1.5f;
    renderBlocks(100); // one second of output
    // 100 blocks are 48 000 output frames, which use up 72 000 frames of the buffer at rate 1.5.
    // The margin of 2400 is 50 ms of the buffer's audio.
    EXPECT_NEAR(static_cast<double>(player.renderedFrames()), 72000, 2400);
}

TEST_F(RendererHarness, VoiceBypassesTheStretcherAndMixesWithThePlayer)
{
    rate = 2.0f;
    bool voiceDone = false;
    voice.scheduleBuffer(tone(4800), [&] { voiceDone = true; });
    voice.play();
    EXPECT_EQ(renderUntil([&] { return voiceDone; }), 10); // not halved by the rate
    // The tone peaks at 0.5; a voice mixed in at half its level would reach only 0.25.
    EXPECT_GT(*std::max_element(heardLeft.begin(), heardLeft.end()), 0.4f);
}

TEST_F(RendererHarness, VoicePausesAtTheEndOfTheBufferBeingRendered)
{
    int words = 0;
    voice.scheduleBuffer(tone(1200), [&] { ++words; });
    voice.scheduleBuffer(tone(1200), [&] { ++words; });
    voice.play();
    // Only 480 of the first 1200 frames are out when the pause is requested. That buffer ends
    // halfway through the third block, and the second one must not fill the rest of it. After
    // play() its 1200 frames need 2.5 blocks, so 3 are rendered.
    renderBlocks(1);
    voice.pauseAtBufferBoundary();
    renderBlocks(10);
    EXPECT_EQ(words, 1);
    EXPECT_EQ(voice.renderedFrames(), 1200);
    voice.play();
    renderBlocks(3);
    EXPECT_EQ(words, 2);
}

TEST_F(RendererHarness, EmptyAndForeignBuffersKeepTheirPlaceInTheQueue)
{
    std::vector<int> order;
    player.scheduleBuffer(tone(480), [&] { order.push_back(1); });
    player.scheduleBuffer(AudioBuffer {}, [&] { order.push_back(2); });
    player.scheduleBuffer(
        AudioBuffer { 24000, { std::vector<float>(480, 0.5f) } }, [&] { order.push_back(3); });
    player.scheduleBuffer(tone(480), [&] { order.push_back(4); });
    player.play();
    // The empty buffer and the 24 kHz mono one add no frames, so the position is 2 * 480 = 960.
    // Their completions still have to run, and in turn, or a caller waiting for one would be
    // stuck.
    renderBlocks(3);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(player.renderedFrames(), 960);
}

TEST_F(RendererHarness, PlayWithNothingQueuedRendersSilence)
{
    player.play();
    // With an empty queue the node does not count as playing even right after play().
    EXPECT_FALSE(player.isPlaying());
    renderBlocks(3);
    EXPECT_EQ(*std::max_element(heardLeft.begin(), heardLeft.end()), 0.0f);
}

} // namespace
} // namespace oravel
