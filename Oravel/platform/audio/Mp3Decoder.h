#pragma once

#include <cstddef>
#include <expected>
#include <vector>

namespace oravel {

// Whole-file MP3 decoding with libmpg123: gapless (encoder delay and padding
// removed), exact length, 32-bit float. No Qt; any thread.
class Mp3Decoder {
public:
    enum class Error {
        cannotOpen,   // the file could not be opened
        unreadable,   // reading the stream failed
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

    // Refuses (invalidAudio) files that hold more than `maxSeconds` of audio.
    [[nodiscard]] static std::expected<Pcm, Error> decodeFile(const char *path, double maxSeconds);
};

} // namespace oravel
