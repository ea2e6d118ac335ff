// Cuts arbitrary bytes into records; every record must be valid UTF-8 and
// within the record limit.
#include "backend/NDJSONFrames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    oravel::NDJSONFrames frames;
    const auto check = [](const auto &record) {
        if (record && *record
            && ((*record)->size() > oravel::NDJSONFrames::maximumRecordBytes
                || !oravel::isValidUtf8(**record)))
            std::abort();
        return record.has_value();
    };
    for (size_t i = 0; i < size; ++i) {
        if (!check(frames.append(static_cast<char>(data[i]))))
            return 0;
    }
    check(frames.finish());
    return 0;
}
