/*
 * Compares Mp3Decoder, which reads a file through its own buffer, with mpg123 reading the same
 * file itself. Each case is written to a temporary file and decoded both ways, and the results
 * must agree in rate, channel count and every sample.
 */
#include "platform/audio/Mp3Decoder.h"

#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mpg123.h>
#include <unistd.h>

namespace oravel {
namespace {

using test::audioFixtureBytes;

// The same decoding with mpg123 reading the file itself: what the decoder
// gave before it read the file through its own buffer.
Mp3Decoder::Pcm referenceDecoding(const QString &path)
{
    Mp3Decoder::Pcm pcm;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    mpg123_handle *handle = makeMp3Handle();
    int encoding = 0;
    // The scan walks all frames to learn the exact length, then returns to where it was, so
    // reading begins at the start. If a step fails nothing is read, and the test stops at its
    // check for a nonzero frame count.
    if (mpg123_open_fd(handle, fd) == MPG123_OK
        && mpg123_getformat(handle, &pcm.sampleRate, &pcm.channelCount, &encoding) == MPG123_OK
        && mpg123_scan(handle) == MPG123_OK) {
        std::vector<float> chunk(64 * 1024);
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            size_t bytes = 0;
            result = mpg123_read(handle, reinterpret_cast<unsigned char *>(chunk.data()),
                chunk.size() * sizeof(float), &bytes);
            // Appended before the result is examined, so samples that come with the last call are
            // kept. The count is in bytes: a full chunk of 262 144 is 65 536 floats.
            pcm.interleaved.insert(pcm.interleaved.end(), chunk.begin(),
                chunk.begin() + static_cast<std::ptrdiff_t>(bytes / sizeof(float)));
        }
    }
    // mpg123 does not close a descriptor given to mpg123_open_fd, so that is done here, once the
    // handle using it is gone.
    mpg123_delete(handle);
    ::close(fd);
    return pcm;
}

struct ReadCase {
    const char *name;
    QByteArray bytes;
    // GoogleTest prints a parameter through this, so a failure shows the name and not the bytes.
    friend void PrintTo(const ReadCase &c, std::ostream *out) { *out << c.name; }
};

class BufferedReading : public testing::TestWithParam<ReadCase> { };

TEST_P(BufferedReading, GivesTheSamplesOfMpg123sOwnFileReading)
{
    QTemporaryDir dir;
    const QString path = test::writtenSlotFile(dir, GetParam().bytes);
    ASSERT_FALSE(path.isEmpty());

    const Mp3Decoder::Pcm reference = referenceDecoding(path);
    ASSERT_GT(reference.frameCount(), 0u);
    const auto pcm = Mp3Decoder::decodeFile(QFile::encodeName(path).constData(), 15 * 60);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->sampleRate, reference.sampleRate);
    EXPECT_EQ(pcm->channelCount, reference.channelCount);
    EXPECT_EQ(pcm->frameCount(), reference.frameCount());
    EXPECT_TRUE(pcm->interleaved == reference.interleaved);
}

// ID3 tags make mpg123 skip ahead and look at the file's end; a long file
// spans many of the reader's blocks, before and after the length scan.
QByteArray withTags(const QByteArray &mp3)
{
    // The explicit length is needed because the header contains zero bytes. Its size field uses 7
    // bits per byte, so 02 00 means 2 * 128 = 256.
    QByteArray id3v2("ID3\x04\x00\x00\x00\x00\x02\x00", 10); // 256 bytes of padding follow
    id3v2.append(QByteArray(256, '\0'));
    // An ID3v1 tag is the last 128 bytes of a file: 3 for the marker and 125 after it.
    QByteArray id3v1("TAG");
    id3v1.append(QByteArray(125, ' '));
    return id3v2 + mp3 + id3v1;
}

INSTANTIATE_TEST_SUITE_P(Files, BufferedReading,
    testing::Values(ReadCase { "gapless", audioFixtureBytes("mono-24k.mp3") },
        ReadCase { "untagged", audioFixtureBytes("mono-44k.mp3") },
        ReadCase { "stereo", audioFixtureBytes("stereo-48k.mp3") },
        ReadCase { "id3Tags", withTags(audioFixtureBytes("stereo-24k.mp3")) },
        ReadCase { "longerThanManyBlocks", audioFixtureBytes("untagged-8k.mp3").repeated(400) }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace oravel
