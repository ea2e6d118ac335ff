#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfReader.h"

#include <QtConcurrent>

namespace oravel {

void PdfDocument::Close::operator()(PdfReaderDocument *document) const
{
    reader->close(document);
}

PdfDocument::PdfDocument(Handle document, QByteArray data)
    : document(std::move(document))
    , data(std::move(data))
{
}
PdfDocument::PdfDocument(PdfDocument &&) noexcept = default;
PdfDocument &PdfDocument::operator=(PdfDocument &&) noexcept = default;
PdfDocument::~PdfDocument() = default;

namespace {

// Without the reader module no PDF can be read, as with bytes poppler cannot open.
std::expected<PdfDocument::Handle, PdfDocument::OpenError> openHandle(const QByteArray &data)
{
    const PdfReader *reader = PdfReader::get();
    if (!reader)
        return std::unexpected(PdfDocument::OpenError::unreadable);
    const auto document = reader->open(data);
    if (!document)
        return std::unexpected(document.error());
    return PdfDocument::Handle(*document, { reader });
}

} // namespace

std::expected<PdfDocument, PdfDocument::OpenError> PdfDocument::open(const QByteArray &data)
{
    auto document = openHandle(data);
    if (!document)
        return std::unexpected(document.error());
    return PdfDocument(std::move(*document), data);
}

int PdfDocument::pageCount() const
{
    return document.get_deleter().reader->pageCount(*document);
}

namespace {

// Pages handed to one worker at a time; the first chunk stays on the calling thread.
constexpr int pagesPerChunk = 40;
constexpr int maximumWorkers = 4;

QList<std::optional<PdfPageText>> textOfPages(const PdfDocument::Handle &document, int first, int end)
{
    QList<std::optional<PdfPageText>> pages;
    for (int index = first; index < end; ++index)
        pages.append(document.get_deleter().reader->pageText(*document, index));
    return pages;
}

} // namespace

std::optional<PdfPageText> PdfDocument::pageText(int index) const
{
    return document.get_deleter().reader->pageText(*document, index);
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
            const auto copy = openHandle(data);
            return copy ? textOfPages(*copy, first, end) : QList<std::optional<PdfPageText>>(end - first);
        }));
    }
    QList<std::optional<PdfPageText>> pages = textOfPages(document, 0, std::min(count, pagesPerChunk));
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
