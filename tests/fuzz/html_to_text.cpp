// Reads arbitrary UTF-8 as an HTML page; it must end without a crash and give
// sound prepared text. Relative image sources resolve against a page address,
// so no file is read.
#include "ConvertedTextCheck.h"
#include "import/HtmlToText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QUrl page(QStringLiteral("https://example.org/articles/page.html"));
    const QString html
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!oravel::fuzz::isSoundConversion(oravel::TextPipeline::htmlToText(html, std::nullopt, page)))
        std::abort();
    return 0;
}
