#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <vector>

struct mpg123_handle_struct;

namespace oravel {

// MP3 decoding with libmpg123: gapless (encoder delay and padding removed),
// exact length, 32-bit float, whole or chunk by chunk. No Qt; one instance
// belongs to one thread at a time.
class Mp3Decoder {
public:
    enum class Error {
        cannotOpen, // the file could not be opened
        unreadable, // reading the stream failed
        invalidAudio, // no audio frames, no format, or longer than allowed
    };

    struct Pcm {
        long sampleRate = 0;
        int channelCount = 0;
        std::vector<float> interleaved;

        [[nodiscard]] std::size_t frameCount() const
        {
            return channelCount > 0 ? interleaved.size() / static_cast<std::size_t>(channelCount) : 0;
        }
    };

    // Opens a file and reads its format; reads of more than `maxSeconds`
    // are refused.
    [[nodiscard]] static std::expected<Mp3Decoder, Error> open(const char *path, double maxSeconds);
    // Reads the whole stream's frame headers for its exact length and
    // refuses (invalidAudio) one above the allowed length. Before any read.
    [[nodiscard]] std::expected<void, Error> scan();

    Mp3Decoder(Mp3Decoder &&) noexcept;
    Mp3Decoder &operator=(Mp3Decoder &&) = delete;
    ~Mp3Decoder();

    [[nodiscard]] long sampleRate() const { return m_sampleRate; }
    [[nodiscard]] int channelCount() const { return m_channelCount; }
    // Frames the scan found, 0 when unknown.
    [[nodiscard]] std::size_t scannedFrames() const { return m_scannedFrames; }

    // Goes to `frame` (0 is the first after the encoder delay), exactly once
    // the stream has been scanned; the next chunk starts there.
    [[nodiscard]] std::expected<void, Error> seek(std::size_t frame);

    // Appends the next chunk of interleaved samples; false at the end of
    // the stream. A change of format or more than the allowed length is
    // invalidAudio: one stream holds one format.
    [[nodiscard]] std::expected<bool, Error> readChunk(std::vector<float> &interleaved);

    // Refuses (invalidAudio) files that hold more than `maxSeconds` of audio.
    [[nodiscard]] static std::expected<Pcm, Error> decodeFile(const char *path, double maxSeconds);

private:
    struct HandleDeleter {
        void operator()(mpg123_handle_struct *handle) const;
    };
    class BufferedFile;
    Mp3Decoder();

    std::unique_ptr<BufferedFile> m_file; // mpg123 keeps its address; outlives the handle
    std::unique_ptr<mpg123_handle_struct, HandleDeleter> m_handle;
    long m_sampleRate = 0;
    int m_channelCount = 0;
    std::size_t m_scannedFrames = 0;
    std::size_t m_maxSamples = 0;
    std::size_t m_samplesRead = 0;
    std::vector<float> m_chunk;
};

// A new mpg123 handle set up as the decoder's own: gapless, every rate and
// channel layout to 32-bit float, quiet. Null when mpg123 gives none.
[[nodiscard]] mpg123_handle_struct *makeMp3Handle();

} // namespace oravel
