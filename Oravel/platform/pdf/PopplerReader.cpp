// The PDF module (see PdfReader.h): the only code linked with poppler.
#include "platform/pdf/PdfReader.h"

#include <QBuffer>
#include <memory>
#include <mutex>
#include <poppler-qt6.h>

namespace oravel {

struct PdfReaderDocument {
    std::unique_ptr<QBuffer> bytes; // outlives the document reading from it
    std::unique_ptr<Poppler::Document> poppler;
};

namespace {

void ignoreMessage(const QString &, const QVariant &) { }

// poppler prints every syntax complaint about a damaged file to stderr otherwise.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(ignoreMessage, QVariant()); });
}

std::expected<PdfReaderDocument *, PdfDocument::OpenError> open(const QByteArray &data)
{
    silencePoppler();
    // poppler reads the caller's bytes through a device: from data, it would take a copy of
    // the whole file for every document, and a long file is read by a document per thread.
    auto bytes = std::make_unique<QBuffer>();
    bytes->setData(data);
    if (!bytes->open(QIODevice::ReadOnly))
        return std::unexpected(PdfDocument::OpenError::unreadable);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(bytes.get());
    if (!document)
        return std::unexpected(PdfDocument::OpenError::unreadable);
    if (document->isLocked())
        return std::unexpected(PdfDocument::OpenError::locked);
    return new PdfReaderDocument { std::move(bytes), std::move(document) };
}

void close(PdfReaderDocument *document)
{
    delete document;
}

int pageCount(const PdfReaderDocument &document)
{
    return document.poppler->numPages();
}

std::optional<PdfPageText> pageText(const PdfReaderDocument &document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document.poppler->page(index);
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

constexpr PdfReader reader { &open, &close, &pageCount, &pageText };

} // namespace

} // namespace oravel

extern "C" Q_DECL_EXPORT const oravel::PdfReader *oravelPdfReader()
{
    return &oravel::reader;
}
