// Runs arbitrary bodies through the framer and the interpretation stream
// state machine for three expected slots.
#include "backend/InterpretationStream.h"
#include "backend/NDJSONFrames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The lowest bit of the first byte selects draining, so inputs reach both modes. The byte is
    // still fed to the framer: a body starting with "{" (0x7B) always drains.
    const bool drain = size > 0 && (data[0] & 1);
    auto made = oravel::InterpretationStream::make(
        { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }, { QStringLiteral("NASA") }, drain);
    if (!made)
        std::abort();
    oravel::InterpretationStream stream = std::move(*made);
    oravel::NDJSONFrames frames;
    qsizetype delivered = 0;
    const auto take = [&](const std::optional<QByteArray> &record) {
        if (!record)
            return true;
        auto chunk = stream.consume(*record);
        if (!chunk)
            return false;
        // Chunks must arrive in the order of the expected slots, whatever order the records had;
        // delivered is the position of the next one.
        if (*chunk && (*chunk)->slot.id != stream.expectedIDs().at(delivered++))
            std::abort();
        return true;
    };
    for (size_t i = 0; i < size; ++i) {
        auto record = frames.append(static_cast<char>(data[i]));
        // An empty outer value means the framer failed; an empty inner one only means that no
        // record is complete yet.
        if (!record || !take(*record))
            return 0;
    }
    auto last = frames.finish();
    if (!last || !take(*last))
        return 0;
    if (stream.done() && stream.chunks().size() != stream.expectedIDs().size())
        std::abort();
    return 0;
}
