// Decodes arbitrary bytes as an MP3 file; audio that decodes must be in the
// canonical format, with equal channels, and no longer than the limit.
#include "FuzzInputFile.h"
#include "platform/audio/PlaybackAudioFormat.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr size_t maximumInputBytes = 32 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maximumInputBytes)
        return 0;
    namespace format = oravel::PlaybackAudioFormat;
    const auto buffer = format::decode(oravel::fuzz::writeInputFile(data, size, u"input.mp3"_s));
    if (!buffer)
        return 0;
    if (buffer->format() != format::canonical() || buffer->frameLength() == 0
        || buffer->frameLength() > format::kMaximumFrames
        || buffer->channels.front().size() != buffer->channels.back().size())
        std::abort();
    return 0;
}
