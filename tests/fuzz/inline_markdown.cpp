// Reads arbitrary text as inline Markdown; the runs must cover the characters
// in order without gaps.
#include "model/InlineMarkdown.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const oravel::AttributedText text = oravel::InlineMarkdown::read(markdown);
    qsizetype end = 0;
    for (const oravel::AttributedRun &run : text.runs) {
        if (run.start != end || run.length <= 0)
            std::abort();
        end += run.length;
    }
    if (end != text.characters.size())
        std::abort();
    return 0;
}
