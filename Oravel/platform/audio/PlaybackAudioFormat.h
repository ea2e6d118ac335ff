#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/Resampler.h"

#include <QString>
#include <expected>
#include <memory>

namespace oravel::PlaybackAudioFormat {

// Why an audio file did not become a playable buffer.
enum class Failure {
    invalidAudio, // empty, too long, or not convertible
    cannotOpen, // missing or unreadable file
    unreadable, // the file opened but its stream could not be read
};

[[nodiscard]] QString errorDescription(Failure failure);

// The one format of every scheduled buffer: 48 000 Hz, 2 channels.
[[nodiscard]] AudioFormat canonical();

// Longest audio accepted, far above any slot: 15 minutes at 48 000 Hz.
inline constexpr std::size_t kMaximumFrames = 15 * 60 * 48000;

// Reads a whole MP3 file (gapless, exact length) into one canonical buffer.
// Synchronous, any thread.
[[nodiscard]] std::expected<AudioBuffer, Failure> decode(const QString &filePath);

// Converts any buffer to the canonical format; a canonical buffer comes back
// unchanged. Mono is copied to both channels. Synchronous, any thread.
[[nodiscard]] std::expected<AudioBuffer, Failure> normalize(AudioBuffer buffer);

// Decodes an MP3 file block by block into the canonical format: the blocks
// put end to end hold the samples `decode` gives, and the same checks refuse
// a file: opening it at once, its length on the first block, the rest as the
// blocks read so far show it. One thread at a time.
class BlockDecoder {
public:
    [[nodiscard]] static std::expected<std::shared_ptr<BlockDecoder>, Failure> open(const QString &filePath);
    virtual ~BlockDecoder() = default;
    BlockDecoder(const BlockDecoder &) = delete;
    BlockDecoder &operator=(const BlockDecoder &) = delete;

    // Before the first block: the blocks start at frame `frame` of what they
    // would give from the start (none when it lies past the end), and what
    // lies before it is not decoded.
    [[nodiscard]] std::expected<void, Failure> seek(std::size_t frame);
    // The next block, empty at the end. Virtual so that a source that
    // stalls can stand in for a file.
    [[nodiscard]] virtual std::expected<AudioBuffer, Failure> next();

protected:
    explicit BlockDecoder(Mp3Decoder mp3);

private:
    [[nodiscard]] std::expected<void, Failure> scanOnce();
    [[nodiscard]] AudioBuffer convert(std::size_t frames);
    void dropLeadIn(AudioBuffer &block);

    Mp3Decoder m_mp3;
    std::unique_ptr<BlockResampler> m_resampler; // none at 48 000 Hz
    std::vector<float> m_interleaved; // read, not yet converted
    std::size_t m_inputFrames = 0;
    std::size_t m_outputFrames = 0;
    std::size_t m_leadIn = 0; // frames before the seek target still to leave out
    bool m_scanned = false;
    bool m_finished = false;
};

} // namespace oravel::PlaybackAudioFormat
