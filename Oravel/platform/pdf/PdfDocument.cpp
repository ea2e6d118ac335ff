#include "platform/pdf/PdfDocument.h"

#include <QtConcurrent>
#include <mutex>
#include <poppler-qt6.h>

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

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> document, QByteArray data)
    : document(std::move(document))
    , data(std::move(data))
{
}
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
PdfDocument &PdfDocument::operator=(PdfDocument &&) noexcept = default;
PdfDocument::~PdfDocument() = default;

std::expected<PdfDocument, PdfDocument::OpenError> PdfDocument::open(const QByteArray &data)
{
    silencePoppler();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document)
        return std::unexpected(OpenError::unreadable);
    if (document->isLocked())
        return std::unexpected(OpenError::locked);
    return PdfDocument(std::move(document), data);
}

int PdfDocument::pageCount() const
{
    return document->numPages();
}

namespace {

// Pages handed to one worker at a time; the first chunk stays on the calling thread.
constexpr int pagesPerChunk = 40;
constexpr int maximumWorkers = 4;

std::optional<PdfPageText> textOfPage(const Poppler::Document &document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return std::nullopt;
    PdfPageText text { page->pageSizeF(), {} };
    const auto boxes = page->textList();
    text.words.reserve(qsizetype(boxes.size()));
    for (const auto &box : boxes)
        text.words.append(
            { box->text(), box->boundingBox(), box->hasSpaceAfter(), box->nextWord() == nullptr });
    return text;
}

QList<std::optional<PdfPageText>> textOfPages(const Poppler::Document &document, int first, int end)
{
    QList<std::optional<PdfPageText>> pages;
    for (int index = first; index < end; ++index)
        pages.append(textOfPage(document, index));
    return pages;
}

} // namespace

std::optional<PdfPageText> PdfDocument::pageText(int index) const
{
    return textOfPage(*document, index);
}

QList<PdfPageText> PdfDocument::allPagesText() const
{
    const int count = pageCount();
    QList<QFuture<QList<std::optional<PdfPageText>>>> chunks;
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int workers = std::min(maximumWorkers, std::max(1, pool.maxThreadCount()));
    // Each worker opens the bytes again: a poppler document is used by one thread only.
    for (int first = pagesPerChunk; first < count; first += std::max(pagesPerChunk, count / workers)) {
        const int end = std::min(count, first + std::max(pagesPerChunk, count / workers));
        chunks.append(QtConcurrent::run(&pool, [data = data, first, end] {
            const std::unique_ptr<Poppler::Document> copy = Poppler::Document::loadFromData(data);
            return copy && !copy->isLocked() ? textOfPages(*copy, first, end)
                                             : QList<std::optional<PdfPageText>>(end - first);
        }));
    }
    QList<std::optional<PdfPageText>> pages = textOfPages(*document, 0, std::min(count, pagesPerChunk));
    for (auto &chunk : chunks)
        pages += chunk.result();
    QList<PdfPageText> available;
    for (auto &page : pages) {
        if (page)
            available.append(std::move(*page));
    }
    return available;
}

} // namespace oravel
