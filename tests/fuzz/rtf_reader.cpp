// Reads arbitrary bytes as RTF; it must end without a crash, however deep the
// groups or odd the control words.
#include "platform/rtf/RtfReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)oravel::RtfReader::plainText(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
