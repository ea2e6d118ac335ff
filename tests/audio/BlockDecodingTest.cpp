#include "platform/audio/AudioStream.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "support/AudioFixtures.h"
#include "support/DrainStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace oravel {
namespace {

using PlaybackAudioFormat::BlockDecoder;
using PlaybackAudioFormat::Failure;

using test::audioFixture;
using test::audioFixtureBytes;

AudioBuffer concatenated(BlockDecoder &decoder)
{
    AudioBuffer whole = AudioBuffer::silence(PlaybackAudioFormat::canonical(), 0);
    for (;;) {
        auto block = decoder.next();
        EXPECT_TRUE(block.has_value());
        if (!block || block->frameLength() == 0)
            return whole;
        EXPECT_EQ(block->format(), PlaybackAudioFormat::canonical());
        for (std::size_t channel = 0; channel < 2; ++channel)
            whole.channels[channel].insert(whole.channels[channel].end(), block->channels[channel].begin(),
                block->channels[channel].end());
    }
}

// The largest difference between two buffers of the same length; infinite
// when their lengths differ.
float largestDifference(const AudioBuffer &a, const AudioBuffer &b)
{
    if (a.frameLength() != b.frameLength())
        return std::numeric_limits<float>::infinity();
    float largest = 0;
    for (std::size_t channel = 0; channel < 2; ++channel)
        for (std::size_t frame = 0; frame < a.frameLength(); ++frame)
            largest = std::max(largest, std::abs(a.channels[channel][frame] - b.channels[channel][frame]));
    return largest;
}

AudioBuffer withoutFirst(AudioBuffer buffer, std::size_t frames)
{
    for (auto &channel : buffer.channels)
        channel.erase(
            channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(std::min(frames, channel.size())));
    return buffer;
}

// Every rate a provider sends, mono and stereo, with and without a gapless
// header; 48 kHz needs no resampler. The longer files span several decoder
// chunks, resampler blocks and more than the stream's ring.
class BlockDecoding : public testing::TestWithParam<const char *> { };

TEST_P(BlockDecoding, BlocksHoldTheSamplesOfTheWholeDecoding)
{
    const auto whole = PlaybackAudioFormat::decode(audioFixture(GetParam()));
    ASSERT_TRUE(whole.has_value());
    auto decoder = BlockDecoder::open(audioFixture(GetParam()));
    ASSERT_TRUE(decoder.has_value());
    const AudioBuffer blocks = concatenated(**decoder);
    EXPECT_TRUE(blocks == *whole) << "frames " << blocks.frameLength() << " vs " << whole->frameLength();
}

TEST_P(BlockDecoding, StreamPlaysTheSamplesFromItsStartOffset)
{
    const auto whole = PlaybackAudioFormat::decode(audioFixture(GetParam()));
    ASSERT_TRUE(whole.has_value());
    const std::size_t length = whole->frameLength();
    struct Start {
        const char *what;
        std::size_t skip;
        std::size_t readFrames;
    };
    // Starts ahead of anything decoded when the stream is made, the last one
    // beyond what the ring holds; reads of the audio thread's sizes and odd ones.
    const Start starts[] = { { "beginning", 0, 480 }, { "one frame in", 1, 1000 },
        { "mid-block", 20000, 480 }, { "last frame", length - 1, 480 },
        { "beyond the ring", std::min(length - 1, AudioStream::kRingFrames + 7), 733 },
        { "the end", length, 480 }, { "past the end", length + 48000, 480 } };
    for (const Start &start : starts) {
        auto decoder = BlockDecoder::open(audioFixture(GetParam()));
        ASSERT_TRUE(decoder.has_value());
        bool ready = false;
        AudioStream stream(std::move(*decoder), start.skip, [&ready] { ready = true; });
        const AudioBuffer heard = test::drain(stream, start.readFrames);
        const AudioBuffer expected = withoutFirst(*whole, start.skip);
        EXPECT_EQ(heard.frameLength(), expected.frameLength()) << start.what;
        EXPECT_LE(largestDifference(heard, expected), 1e-4f) << start.what;
        EXPECT_TRUE(ready) << start.what;
        EXPECT_FALSE(stream.failure()) << start.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BlockDecoding,
    testing::Values(
        "mono-24k.mp3", "stereo-24k.mp3", "mono-44k.mp3", "stereo-44k.mp3", "mono-48k.mp3", "stereo-48k.mp3"),
    [](const auto &info) {
        std::string name = info.param;
        return name.substr(0, name.find('.')).erase(name.find('-'), 1);
    });

// 4 s of 24 kHz mono followed by 44.1 kHz stereo: one buffer holds
// one format, so the file is refused, in blocks once the second part comes.
TEST(BlockDecodingFailure, FormatChangeMidStreamFailsWhenItArrives)
{
    const QString path = audioFixture("format-change.mp3");
    EXPECT_EQ(PlaybackAudioFormat::decode(path).error(), Failure::invalidAudio);

    auto decoder = BlockDecoder::open(path);
    ASSERT_TRUE(decoder.has_value()) << "the first part opens";
    AudioStream stream(std::move(*decoder), 0);
    const AudioBuffer heard = test::drain(stream);
    EXPECT_GT(heard.frameLength(), 0u) << "the first part plays";
    EXPECT_LE(heard.frameLength(), 4u * 48000u) << "nothing of the second part plays";
    EXPECT_EQ(stream.failure(), Failure::invalidAudio);
}

TEST(BlockDecodingFailure, MoreThanFifteenMinutesIsRefusedBeforeTheFirstBlock)
{
    QFile second(audioFixture("untagged-8k.mp3"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray oneSecond = second.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 15 * 60 + 2; ++i)
        file.write(oneSecond);
    file.close();

    EXPECT_EQ(PlaybackAudioFormat::decode(path).error(), Failure::invalidAudio);
    auto decoder = BlockDecoder::open(path);
    ASSERT_TRUE(decoder.has_value());
    const auto first = (*decoder)->next();
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), Failure::invalidAudio);
}

// The length is the frames a scan of the whole file finds, not what its
// first frames or its header say; a file over the allowed length plays
// nothing, in blocks as whole.
struct LengthCase {
    const char *name;
    QByteArray bytes;
    bool refused;
    friend void PrintTo(const LengthCase &c, std::ostream *out) { *out << c.name; }
};

constexpr int kOverTheCap = 15 * 60 + 2; // copies of a one-second file

// The 24 kHz fixture starts with one 192-byte frame holding its Info header;
// the frames after it, repeated, are a long stream that header does not count.
QByteArray announcedAsOneSecond()
{
    const QByteArray tagged = audioFixtureBytes("mono-24k.mp3");
    return tagged + tagged.mid(192).repeated(kOverTheCap);
}

// The same one-second file with its header's frame count raised to 15 min.
QByteArray announcedAsFifteenMinutes()
{
    QByteArray tagged = audioFixtureBytes("mono-24k.mp3");
    const int frames = 15 * 60 * 24000 / 576 + 10;
    const int at = 4 + 9 + 4 + 4; // frame header, side info, "Info", flags
    for (int i = 0; i < 4; ++i)
        tagged[at + i] = static_cast<char>(frames >> (24 - 8 * i) & 0xff);
    return tagged;
}

class DecodedLength : public testing::TestWithParam<LengthCase> { };

TEST_P(DecodedLength, ComesFromTheFramesTheFileHolds)
{
    QTemporaryDir dir;
    const QString path = test::writtenSlotFile(dir, GetParam().bytes);
    ASSERT_FALSE(path.isEmpty());

    const auto whole = PlaybackAudioFormat::decode(path);
    auto decoder = BlockDecoder::open(path);
    ASSERT_TRUE(decoder.has_value());
    if (GetParam().refused) {
        EXPECT_EQ(whole.error(), Failure::invalidAudio);
        const auto first = (*decoder)->next();
        ASSERT_FALSE(first.has_value()) << "a block of a file over the allowed length";
        EXPECT_EQ(first.error(), Failure::invalidAudio);
        return;
    }
    ASSERT_TRUE(whole.has_value());
    EXPECT_LT(whole->frameLength(), 2u * 48000u);
    EXPECT_TRUE(concatenated(**decoder) == *whole);
}

INSTANTIATE_TEST_SUITE_P(Files, DecodedLength,
    testing::Values(
        // 64 kbit/s for a second, then 8 kbit/s: a length estimated from the
        // first frame's rate and the file's size would be about two minutes.
        LengthCase { "richFirstFramesNoHeader",
            audioFixtureBytes("loud-8k.mp3") + audioFixtureBytes("untagged-8k.mp3").repeated(kOverTheCap),
            true },
        LengthCase { "headerAnnouncesLess", announcedAsOneSecond(), true },
        LengthCase { "headerAnnouncesMore", announcedAsFifteenMinutes(), false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlockDecodingFailure, FilesThatDoNotOpenFailAsWholeDecodingDoes)
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("text.mp3")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    for (const QString &path : { dir.filePath(QStringLiteral("missing.mp3")), text.fileName() }) {
        const auto whole = PlaybackAudioFormat::decode(path);
        auto blocks = BlockDecoder::open(path);
        const auto failure = blocks ? (*blocks)->next().error() : blocks.error();
        ASSERT_FALSE(whole.has_value());
        EXPECT_EQ(failure, whole.error()) << qPrintable(path);
    }
}

} // namespace
} // namespace oravel
