// Reads arbitrary bodies as synthesis replies; a success always carries audio.
#include "backend/SynthesisReply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto result = oravel::SynthesisReply::parse(
        body, QStringLiteral("s1"), QStringLiteral("glimra"), [](const QStringList &) {});
    if (result && result->audioData.isEmpty())
        std::abort();
    return 0;
}
