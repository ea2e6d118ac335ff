// Reads arbitrary UTF-8 as a Markdown file; it must end without a crash and give
// sound prepared text. There is no folder, so no image file is read.
#include "ConvertedTextCheck.h"
#include "import/MarkdownToText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!oravel::fuzz::isSoundConversion(oravel::TextPipeline::markdownToText(markdown, std::nullopt)))
        std::abort();
    return 0;
}
