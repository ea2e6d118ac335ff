#include "platform/pdf/PdfDocument.h"

#include <poppler-qt6.h>

#include <mutex>

namespace oravel {

namespace {

void ignoreMessage(const QString &, const QVariant &) { }

// poppler prints every syntax complaint about a damaged file to stderr otherwise.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(ignoreMessage, QVariant()); });
}

} // namespace

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> document) : document(std::move(document)) { }
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
PdfDocument &PdfDocument::operator=(PdfDocument &&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::expected<PdfDocument, PdfDocument::OpenError> PdfDocument::open(const QString &path)
{
    silencePoppler();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return std::unexpected(OpenError::unreadable);
    if (document->isLocked())
        return std::unexpected(OpenError::locked);
    return PdfDocument(std::move(document));
}

int PdfDocument::pageCount() const
{
    return document->numPages();
}

std::optional<PdfPageText> PdfDocument::pageText(int index) const
{
    const std::unique_ptr<Poppler::Page> page = document->page(index);
    if (!page)
        return std::nullopt;
    PdfPageText text {page->pageSizeF(), {}};
    const auto boxes = page->textList();
    text.words.reserve(qsizetype(boxes.size()));
    for (const auto &box : boxes)
        text.words.append({box->text(), box->boundingBox(), box->hasSpaceAfter(), box->nextWord() == nullptr});
    return text;
}

} // namespace oravel
