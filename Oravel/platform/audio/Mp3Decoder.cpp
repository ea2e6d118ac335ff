/*
 * Decodes MP3 files to interleaved 32-bit float samples with libmpg123, which takes its bytes from
 * a block-reading file object instead of its own reader. A decoder comes out of open with its rate
 * and channel count known; scan then finds the length, seek moves the position, and readChunk
 * appends samples until it returns false. decodeFile runs open, scan and the read loop in that
 * order. The limit that open works out is tested twice: by scan against the reported length, and
 * by readChunk against the samples really delivered.
 */
#include "platform/audio/Mp3Decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace oravel {

namespace {

// Counted in single samples: 65536 floats, which is 32768 stereo frames or 256 KiB.
constexpr std::size_t kChunkSamples = 64 * 1024;

// The encoding is read but not compared, because makeMp3Handle allows no other than 32-bit float.
bool formatIs(mpg123_handle *handle, long sampleRate, int channels)
{
    long rate = 0;
    int count = 0;
    int encoding = 0;
    return mpg123_getformat(handle, &rate, &count, &encoding) == MPG123_OK && rate == sampleRate
        && count == channels;
}

} // namespace

mpg123_handle *makeMp3Handle()
{
    mpg123_init(); // a no-op after the first call
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // The info frame carries the encoder delay and padding, so gapless decoding needs it to be
    // parsed.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
    // Clears the table of accepted formats first, so that float is the only encoding left after
    // the loop. readChunk relies on this when it takes the bytes from mpg123 as floats.
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return handle;
}

// mpg123's own file reader makes two read() calls per frame (header, body),
// which was most of the cost of the length scan; this one reads the file in
// large blocks and gives mpg123 the same bytes.
class Mp3Decoder::BufferedFile {
public:
    explicit BufferedFile(const char *path)
        : m_fd(::open(path, O_RDONLY | O_CLOEXEC))
    {
    }
    BufferedFile(const BufferedFile &) = delete;
    BufferedFile &operator=(const BufferedFile &) = delete;
    ~BufferedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

    // Plain functions for mpg123 to call; `file` is the pointer that open passes to
    // mpg123_open_handle.
    static ssize_t read(void *file, void *output, size_t bytes)
    {
        return static_cast<BufferedFile *>(file)->read(static_cast<unsigned char *>(output), bytes);
    }
    static off_t seek(void *file, off_t offset, int whence)
    {
        return static_cast<BufferedFile *>(file)->seek(offset, whence);
    }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    ssize_t read(unsigned char *output, std::size_t bytes)
    {
        std::size_t done = 0;
        while (done < bytes) {
            // The block covers the file from m_blockStart for m_blockFill bytes. A seek leaves it
            // in place, so a short jump back is still served from memory.
            if (m_position >= m_blockStart && m_position < m_blockStart + static_cast<off_t>(m_blockFill)) {
                const auto at = static_cast<std::size_t>(m_position - m_blockStart);
                const std::size_t count = std::min(bytes - done, m_blockFill - at);
                std::memcpy(output + done, m_block.data() + at, count);
                done += count;
                m_position += static_cast<off_t>(count);
                continue;
            }
            // A request larger than a block goes straight to the output.
            const bool direct = bytes - done >= kBlockBytes;
            // With 10000 bytes left in the block, a request for 100000 copies those, then reads
            // the other 90000 directly, since they exceed 65536. A direct read leaves the block
            // alone, and its range stays true.
            const ssize_t got = direct ? readAt(output + done, bytes - done) : fillBlock();
            if (got < 0)
                return -1;
            // End of the file: the caller gets the bytes collected so far, possibly 0.
            if (got == 0)
                break;
            // Only a direct read moves the position here. After fillBlock the next pass of the
            // loop copies from the block and moves it.
            if (direct) {
                done += static_cast<std::size_t>(got);
                m_position += got;
            }
        }
        return static_cast<ssize_t>(done);
    }

    off_t seek(off_t offset, int whence)
    {
        off_t base = 0;
        if (whence == SEEK_CUR)
            base = m_position;
        else if (whence == SEEK_END) {
            struct stat status { };
            if (::fstat(m_fd, &status) != 0)
                return -1;
            base = status.st_size;
        } else if (whence != SEEK_SET)
            return -1;
        // A position before the start is refused; one past the end is accepted, and the next read
        // there gives 0 bytes.
        if (base + offset < 0)
            return -1;
        // The descriptor's own offset is not touched, because readAt names the position in each
        // pread.
        m_position = base + offset;
        return m_position;
    }

    ssize_t fillBlock()
    {
        m_block.resize(kBlockBytes);
        const ssize_t got = readAt(m_block.data(), kBlockBytes);
        m_blockStart = m_position;
        // After a failure or at the end of the file the block counts as empty, so its old bytes
        // cannot be taken for the new position.
        m_blockFill = got > 0 ? static_cast<std::size_t>(got) : 0;
        return got;
    }

    ssize_t readAt(unsigned char *output, std::size_t bytes) const
    {
        for (;;) {
            const ssize_t got = ::pread(m_fd, output, bytes, m_position);
            // A read interrupted by a signal is tried again; other errors go back to the caller.
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    int m_fd;
    // Where the next read starts, kept apart from the block, which may lie elsewhere in the file.
    off_t m_position = 0;
    std::vector<unsigned char> m_block;
    off_t m_blockStart = 0;
    std::size_t m_blockFill = 0;
};

// Runs while the BufferedFile still exists, since m_handle is declared after m_file and so
// destroyed before it.
void Mp3Decoder::HandleDeleter::operator()(mpg123_handle_struct *handle) const
{
    mpg123_close(handle);
    mpg123_delete(handle);
}

Mp3Decoder::Mp3Decoder() = default;

// mpg123 holds the address of the BufferedFile, not of the decoder. That object lives on the heap
// and only its owner changes, so the handle goes on working after the move.
Mp3Decoder::Mp3Decoder(Mp3Decoder &&other) noexcept
    : m_file(std::move(other.m_file))
    , m_handle(std::move(other.m_handle))
    , m_sampleRate(other.m_sampleRate)
    , m_channelCount(other.m_channelCount)
    , m_scannedFrames(other.m_scannedFrames)
    , m_maxSamples(other.m_maxSamples)
    , m_samplesRead(other.m_samplesRead)
    , m_chunk(std::move(other.m_chunk))
{
}

Mp3Decoder::~Mp3Decoder() = default;

std::expected<Mp3Decoder, Mp3Decoder::Error> Mp3Decoder::open(const char *path, double maxSeconds)
{
    Mp3Decoder decoder;
    decoder.m_file = std::make_unique<BufferedFile>(path);
    if (!decoder.m_file->isOpen())
        return std::unexpected(Error::cannotOpen);
    decoder.m_handle.reset(makeMp3Handle());
    mpg123_handle *handle = decoder.m_handle.get();
    if (!handle
        || mpg123_replace_reader_handle(handle, BufferedFile::read, BufferedFile::seek, nullptr) != MPG123_OK
        || mpg123_open_handle(handle, decoder.m_file.get()) != MPG123_OK)
        return std::unexpected(Error::unreadable);

    // Getting the format makes mpg123 read up to the first audio frame, so a file without one
    // already fails here.
    int encoding = 0;
    if (mpg123_getformat(handle, &decoder.m_sampleRate, &decoder.m_channelCount, &encoding) != MPG123_OK
        || decoder.m_sampleRate <= 0 || decoder.m_channelCount <= 0)
        return std::unexpected(Error::invalidAudio);

    // The limit is kept in samples over all channels: 900 seconds at 44100 Hz are 39690000 frames,
    // in stereo 79380000 samples.
    const auto maxFrames = static_cast<std::size_t>(maxSeconds * static_cast<double>(decoder.m_sampleRate));
    decoder.m_maxSamples = maxFrames * static_cast<std::size_t>(decoder.m_channelCount);
    decoder.m_chunk.resize(kChunkSamples);
    return decoder;
}

std::expected<void, Mp3Decoder::Error> Mp3Decoder::scan()
{
    // A failed scan is no error: the length stays unknown (0), and readChunk still enforces the
    // limit while decoding.
    if (mpg123_scan(m_handle.get()) != MPG123_OK)
        return {};
    const off_t length = mpg123_length(m_handle.get());
    if (length > 0
        && static_cast<std::size_t>(length) * static_cast<std::size_t>(m_channelCount) > m_maxSamples)
        return std::unexpected(Error::invalidAudio);
    if (length > 0)
        m_scannedFrames = static_cast<std::size_t>(length);
    return {};
}

std::expected<void, Mp3Decoder::Error> Mp3Decoder::seek(std::size_t frame)
{
    const off_t at = mpg123_seek(m_handle.get(), static_cast<off_t>(frame), SEEK_SET);
    if (at < 0)
        return std::unexpected(Error::unreadable);
    // mpg123 returns the frame it really reached. The count restarts from there, so the limit
    // applies to the position in the stream: frame 44100 in stereo counts as 88200 samples.
    m_samplesRead = static_cast<std::size_t>(at) * static_cast<std::size_t>(m_channelCount);
    return {};
}

std::expected<bool, Mp3Decoder::Error> Mp3Decoder::readChunk(std::vector<float> &interleaved)
{
    size_t bytes = 0;
    const int result = mpg123_read(m_handle.get(), reinterpret_cast<unsigned char *>(m_chunk.data()),
        kChunkSamples * sizeof(float), &bytes);
    // The samples are appended before the result is looked at, because mpg123 can hand over data
    // together with MPG123_DONE or another status.
    const std::size_t samples = bytes / sizeof(float);
    interleaved.insert(
        interleaved.end(), m_chunk.begin(), m_chunk.begin() + static_cast<std::ptrdiff_t>(samples));
    m_samplesRead += samples;
    if (m_samplesRead > m_maxSamples)
        return std::unexpected(Error::invalidAudio);
    if (result == MPG123_DONE)
        return false;
    // A new format report is accepted when rate and channel count are still those found by open.
    if (result == MPG123_NEW_FORMAT && !formatIs(m_handle.get(), m_sampleRate, m_channelCount))
        return std::unexpected(Error::invalidAudio);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
        return std::unexpected(Error::unreadable);
    return true;
}

std::expected<Mp3Decoder::Pcm, Mp3Decoder::Error> Mp3Decoder::decodeFile(const char *path, double maxSeconds)
{
    auto decoder = open(path, maxSeconds);
    if (!decoder)
        return std::unexpected(decoder.error());
    if (const auto scanned = decoder->scan(); !scanned)
        return std::unexpected(scanned.error());
    Pcm pcm { decoder->sampleRate(), decoder->channelCount(), {} };
    // With an unknown length this reserves nothing and the vector grows as chunks arrive.
    pcm.interleaved.reserve(decoder->scannedFrames() * static_cast<std::size_t>(pcm.channelCount));
    for (;;) {
        const auto more = decoder->readChunk(pcm.interleaved);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            break;
    }
    // Cuts an incomplete last frame, as frameCount rounds down: 5 samples in stereo become 4.
    pcm.interleaved.resize(pcm.frameCount() * static_cast<std::size_t>(pcm.channelCount));
    if (pcm.interleaved.empty())
        return std::unexpected(Error::invalidAudio);
    return pcm;
}

} // namespace oravel
