#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

namespace oravel {

struct PdfReader;
// The reader module's document, opaque outside it.
struct PdfReaderDocument;

// One word of a page as the PDF library lays it out, in reading order.
struct PdfWord {
    QString text;
    QRectF box; // points, origin at the top left of the page as it is shown (rotation applied)
    bool spaceAfter = false;
    bool endsLine = false;
};

struct PdfPageText {
    QSizeF size; // the crop box as shown
    QList<PdfWord> words;
};

// A PDF document opened from the bytes of a file, over poppler in the reader module
// (PdfReader.h; poppler is never given the file itself, so a pipe in its place cannot
// block it). Not thread-safe: one thread uses it.
class PdfDocument {
public:
    enum class OpenError { unreadable, locked };

    static std::expected<PdfDocument, OpenError> open(const QByteArray &data);

    PdfDocument(PdfDocument &&) noexcept;
    PdfDocument &operator=(PdfDocument &&) noexcept;
    ~PdfDocument();

    [[nodiscard]] int pageCount() const;
    // The words of one page; nothing when the page cannot be had.
    [[nodiscard]] std::optional<PdfPageText> pageText(int index) const;
    // The words of every page, in page order, pages that cannot be had left out. Long documents
    // are read by a few worker threads, each with a document of its own opened from the same bytes.
    [[nodiscard]] QList<PdfPageText> allPagesText() const;

    // Closes a document through the reader that opened it.
    struct Close {
        const PdfReader *reader = nullptr;
        void operator()(PdfReaderDocument *document) const;
    };
    using Handle = std::unique_ptr<PdfReaderDocument, Close>;

private:
    PdfDocument(Handle document, QByteArray data);
    Handle document;
    QByteArray data;
};

} // namespace oravel
