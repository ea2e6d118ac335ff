/*
 * Checks the conversion of MP3 files and raw buffers to the one playback format, 48 kHz stereo
 * float. decode() is run on fixtures and on files made in a temporary directory, normalize()
 * directly on small buffers. Each either yields a canonical buffer or says why not: cannotOpen
 * when there is no file, invalidAudio when the content cannot be used.
 */
#include "platform/audio/PlaybackAudioFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using PlaybackAudioFormat::Failure;

QString fixture(const char *name)
{
    return QStringLiteral(ORAVEL_TEST_DATA "/audio/") + QLatin1String(name);
}

float peak(const std::vector<float> &samples)
{
    float result = 0;
    for (float sample : samples)
        result = std::max(result, std::abs(sample));
    return result;
}

struct DecodeCase {
    const char *name;
    const char *file;
    // Counted after conversion to 48 kHz: the one-second 24 kHz file gives 48 000 frames, and 72
    // 000 are 1.5 s.
    std::size_t frames;
    bool channelsEqual; // a mono source is copied to both channels
};

class DecodeFixture : public testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeFixture, DecodesToCanonicalWithExactLength)
{
    const DecodeCase &c = GetParam();
    const auto buffer = PlaybackAudioFormat::decode(fixture(c.file));
    // The message is evaluated only when the assertion fails, which matters because error() may
    // not be called on a result that holds a value.
    ASSERT_TRUE(buffer.has_value()) << qPrintable(errorDescription(buffer.error()));
    EXPECT_EQ(buffer->format(), PlaybackAudioFormat::canonical());
    EXPECT_EQ(buffer->frameLength(), c.frames);
    ASSERT_EQ(buffer->channels.size(), 2u);
    EXPECT_EQ(buffer->channels[1].size(), c.frames);
    EXPECT_EQ(buffer->channels[0] == buffer->channels[1], c.channelsEqual);
    // The lower bound rules out a buffer of the right length that is silent, the upper one samples
    // beyond full scale.
    EXPECT_GT(peak(buffer->channels[0]), 0.05f);
    EXPECT_LE(peak(buffer->channels[0]), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeFixture,
    testing::Values(DecodeCase { "mono24k", "mono-24k.mp3", 48000, true },
        DecodeCase { "stereo44k", "stereo-44k.mp3", 72000, false }),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    QByteArray contents; // written to a temporary file; null: no file at all
    Failure expected;
};

class DecodeFailure : public testing::TestWithParam<FailureCase> { };

TEST_P(DecodeFailure, ReportsWhyTheFileIsUnplayable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slot.mp3"));
    // Tests for null, not for empty: a file without bytes must still be created, because it fails
    // differently from a missing one.
    if (!GetParam().contents.isNull()) {
        // The file object ends with this block, which flushes and closes the file before decode()
        // reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    const auto buffer = PlaybackAudioFormat::decode(path);
    ASSERT_FALSE(buffer.has_value());
    EXPECT_EQ(buffer.error(), GetParam().expected);
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(fixture(name));
    // An unreadable fixture gives a null array. As a failure case that means no file at all, so
    // the test would get cannotOpen instead of invalidAudio and fail visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeFailure,
    testing::Values(FailureCase { "missing", QByteArray(), Failure::cannotOpen },
        FailureCase { "empty", QByteArray(""), Failure::invalidAudio },
        FailureCase { "text", fixtureBytes("not-audio.mp3"), Failure::invalidAudio },
        FailureCase { "zeros", QByteArray(4096, '\0'), Failure::invalidAudio }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlaybackAudioFormat, TruncatedFileKeepsWhatDecodes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtureBytes("stereo-44k.mp3").left(6000));
    // The object lives on to the end of the test, so the bytes must be flushed explicitly before
    // decode() opens the path.
    file.close();
    const auto buffer = PlaybackAudioFormat::decode(path);
    ASSERT_TRUE(buffer.has_value());
    EXPECT_GT(buffer->frameLength(), 0u);
    EXPECT_LT(buffer->frameLength(), 72000u);
}

TEST(PlaybackAudioFormat, NormalizeRejectsEmptyAndRatelessBuffers)
{
    // The first buffer has a valid rate and two channels but no frames; the second has frames, but
    // at rate 0 they have no duration to convert.
    EXPECT_EQ(
        PlaybackAudioFormat::normalize(AudioBuffer { 48000, { {}, {} } }).error(), Failure::invalidAudio);
    EXPECT_EQ(PlaybackAudioFormat::normalize(AudioBuffer { 0, { std::vector<float>(100, 0.5f) } }).error(),
        Failure::invalidAudio);
}

TEST(PlaybackAudioFormat, CanonicalBufferComesBackUnchanged)
{
    // Opposite signs tell the channels apart: a swap would put -0.25 first, and mixing them would
    // give 0.
    AudioBuffer buffer { 48000, { std::vector<float>(480, 0.25f), std::vector<float>(480, -0.25f) } };
    const auto result = PlaybackAudioFormat::normalize(buffer);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, buffer);
}

TEST(PlaybackAudioFormat, MonoAtCanonicalRateIsCopiedToBothChannels)
{
    const auto result
        = PlaybackAudioFormat::normalize(AudioBuffer { 48000, { std::vector<float>(480, 0.5f) } });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->format(), PlaybackAudioFormat::canonical());
    // The rate already matches, so the 480 samples must come through exactly, with no resampling.
    EXPECT_EQ(result->channels[0], std::vector<float>(480, 0.5f));
    EXPECT_EQ(result->channels[1], result->channels[0]);
}

TEST(PlaybackAudioFormat, RefusesMoreThanFifteenMinutes)
{
    // One frame at 1 Hz would need 48 000 output frames; a very low rate
    // turns a small buffer into one far beyond the cap.
    const auto result
        = PlaybackAudioFormat::normalize(AudioBuffer { 0.5, { std::vector<float>(1000, 0.0f) } });
    // 1000 frames at 0.5 Hz last 2000 s, beyond the 900 s allowed, and would grow to 96 000 000
    // output frames.
    EXPECT_EQ(result.error(), Failure::invalidAudio);
}

} // namespace
} // namespace oravel
