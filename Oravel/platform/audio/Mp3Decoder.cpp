#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace oravel {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle *handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A handle that decodes every rate and channel layout to float, quietly.
Handle makeHandle()
{
    mpg123_init(); // a no-op after the first call
    Handle handle(mpg123_new(nullptr, nullptr));
    if (!handle)
        return {};
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
    mpg123_format_none(handle.get());
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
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

std::expected<Mp3Decoder::Pcm, Mp3Decoder::Error> Mp3Decoder::decodeFile(const char *path, double maxSeconds)
{
    FileDescriptor file{::open(path, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return std::unexpected(Error::cannotOpen);
    Handle handle = makeHandle();
    if (!handle || mpg123_open_fd(handle.get(), file.fd) != MPG123_OK)
        return std::unexpected(Error::unreadable);

    Pcm pcm;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle.get(), &pcm.sampleRate, &channels, &encoding) != MPG123_OK || pcm.sampleRate <= 0
        || channels <= 0)
        return std::unexpected(Error::invalidAudio);
    pcm.channelCount = channels;

    const auto maxFrames = static_cast<std::size_t>(maxSeconds * static_cast<double>(pcm.sampleRate));
    if (mpg123_scan(handle.get()) == MPG123_OK) {
        const off_t length = mpg123_length(handle.get());
        if (length > 0 && static_cast<std::size_t>(length) > maxFrames)
            return std::unexpected(Error::invalidAudio);
        if (length > 0)
            pcm.interleaved.reserve(static_cast<std::size_t>(length) * static_cast<std::size_t>(channels));
    }

    const std::size_t maxSamples = maxFrames * static_cast<std::size_t>(channels);
    constexpr std::size_t kChunkSamples = 64 * 1024;
    std::vector<float> chunk(kChunkSamples);
    for (;;) {
        size_t bytes = 0;
        const int result = mpg123_read(handle.get(), reinterpret_cast<unsigned char *>(chunk.data()),
                                       kChunkSamples * sizeof(float), &bytes);
        pcm.interleaved.insert(pcm.interleaved.end(), chunk.begin(),
                               chunk.begin() + static_cast<std::ptrdiff_t>(bytes / sizeof(float)));
        if (pcm.interleaved.size() > maxSamples)
            return std::unexpected(Error::invalidAudio);
        if (result == MPG123_DONE)
            break;
        if (result == MPG123_NEW_FORMAT && !formatIs(handle.get(), pcm.sampleRate, channels))
            return std::unexpected(Error::invalidAudio); // one buffer holds one format
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return std::unexpected(Error::unreadable);
    }
    pcm.interleaved.resize(pcm.frameCount() * static_cast<std::size_t>(channels));
    if (pcm.interleaved.empty())
        return std::unexpected(Error::invalidAudio);
    return pcm;
}

} // namespace oravel
