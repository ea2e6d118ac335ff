#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace oravel {

namespace {

constexpr std::size_t kChunkSamples = 64 * 1024;

// A handle that decodes every rate and channel layout to float, quietly.
mpg123_handle *makeHandle()
{
    mpg123_init(); // a no-op after the first call
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return handle;
}

bool formatIs(mpg123_handle *handle, long sampleRate, int channels)
{
    long rate = 0;
    int count = 0;
    int encoding = 0;
    return mpg123_getformat(handle, &rate, &count, &encoding) == MPG123_OK && rate == sampleRate
        && count == channels;
}

} // namespace

void Mp3Decoder::HandleDeleter::operator()(mpg123_handle_struct *handle) const
{
    mpg123_close(handle);
    mpg123_delete(handle);
}

Mp3Decoder::Mp3Decoder(Mp3Decoder &&other) noexcept
    : m_handle(std::move(other.m_handle))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_sampleRate(other.m_sampleRate)
    , m_channelCount(other.m_channelCount)
    , m_scannedFrames(other.m_scannedFrames)
    , m_maxSamples(other.m_maxSamples)
    , m_samplesRead(other.m_samplesRead)
    , m_chunk(std::move(other.m_chunk))
{
}

Mp3Decoder::~Mp3Decoder()
{
    m_handle.reset(); // before the file it reads
    if (m_fd >= 0)
        ::close(m_fd);
}

std::expected<Mp3Decoder, Mp3Decoder::Error> Mp3Decoder::open(const char *path, double maxSeconds)
{
    Mp3Decoder decoder;
    decoder.m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (decoder.m_fd < 0)
        return std::unexpected(Error::cannotOpen);
    decoder.m_handle.reset(makeHandle());
    mpg123_handle *handle = decoder.m_handle.get();
    if (!handle || mpg123_open_fd(handle, decoder.m_fd) != MPG123_OK)
        return std::unexpected(Error::unreadable);

    int encoding = 0;
    if (mpg123_getformat(handle, &decoder.m_sampleRate, &decoder.m_channelCount, &encoding) != MPG123_OK
        || decoder.m_sampleRate <= 0 || decoder.m_channelCount <= 0)
        return std::unexpected(Error::invalidAudio);

    const auto maxFrames = static_cast<std::size_t>(maxSeconds * static_cast<double>(decoder.m_sampleRate));
    decoder.m_maxSamples = maxFrames * static_cast<std::size_t>(decoder.m_channelCount);
    decoder.m_chunk.resize(kChunkSamples);
    return decoder;
}

std::expected<void, Mp3Decoder::Error> Mp3Decoder::scan()
{
    if (mpg123_scan(m_handle.get()) != MPG123_OK)
        return {};
    const off_t length = mpg123_length(m_handle.get());
    if (length > 0 && static_cast<std::size_t>(length) * static_cast<std::size_t>(m_channelCount) > m_maxSamples)
        return std::unexpected(Error::invalidAudio);
    if (length > 0)
        m_scannedFrames = static_cast<std::size_t>(length);
    return {};
}

std::expected<bool, Mp3Decoder::Error> Mp3Decoder::readChunk(std::vector<float> &interleaved)
{
    size_t bytes = 0;
    const int result = mpg123_read(m_handle.get(), reinterpret_cast<unsigned char *>(m_chunk.data()),
                                   kChunkSamples * sizeof(float), &bytes);
    const std::size_t samples = bytes / sizeof(float);
    interleaved.insert(interleaved.end(), m_chunk.begin(), m_chunk.begin() + static_cast<std::ptrdiff_t>(samples));
    m_samplesRead += samples;
    if (m_samplesRead > m_maxSamples)
        return std::unexpected(Error::invalidAudio);
    if (result == MPG123_DONE)
        return false;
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
    Pcm pcm{decoder->sampleRate(), decoder->channelCount(), {}};
    pcm.interleaved.reserve(decoder->scannedFrames() * static_cast<std::size_t>(pcm.channelCount));
    for (;;) {
        const auto more = decoder->readChunk(pcm.interleaved);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            break;
    }
    pcm.interleaved.resize(pcm.frameCount() * static_cast<std::size_t>(pcm.channelCount));
    if (pcm.interleaved.empty())
        return std::unexpected(Error::invalidAudio);
    return pcm;
}

} // namespace oravel
