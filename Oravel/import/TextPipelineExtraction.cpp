#include "import/TextPipelineExtraction.h"

#include "docx/WordDocumentEngine.h"
#include "import/FileValidation.h"
#include "import/HtmlEncoding.h"
#include "import/HtmlToText.h"
#include "import/ImageClassification.h"
#include "import/ImageMetadata.h"
#include "import/ImportableFileTypes.h"
#include "import/LiteralText.h"
#include "import/MarkdownToText.h"
#include "import/PdfText.h"
#include "import/StrictText.h"
#include "model/ImageSlotMarker.h"
#include "model/TextPipeline.h"
#include "platform/files/BoundedFile.h"
#include "platform/image/ImageDecoder.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/rtf/RtfReader.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;

// PDF files have no size limit of their own.
constexpr qint64 unlimitedFileSize = qint64(1) << 40;

ImportResult<QByteArray> readBytes(const QString &path)
{
    return readBoundedFile(path, unlimitedFileSize);
}

ImportFailure textTooLong()
{
    return DescribedError { PipelineError::textTooLarge().errorDescription() };
}

// A text-kind file known to be past the bound is not opened; one that grows past it is not
// read further.
ImportResult<QByteArray> readTextBytes(const QString &path)
{
    if (QFileInfo(path).size() > textFileSizeLimit)
        return std::unexpected(textTooLong());
    auto bytes = readBoundedFile(path, textFileSizeLimit);
    if (bytes && bytes->size() > textFileSizeLimit)
        return std::unexpected(textTooLong());
    return bytes;
}

// UTF-8 text, or for HTML the encoding its bytes declare.
ImportResult<QString> readText(const QString &path, bool html)
{
    auto bytes = readTextBytes(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (auto text = html ? decodedHtml(*bytes) : strictUtf8(*bytes))
        return removeImageMarkCharacters(std::move(*text));
    return std::unexpected(SystemError::of(FileErrorCode::readInapplicableStringEncoding));
}

QString titleOf(const QUrl &url)
{
    const QString name = ImportableFileTypes::lastPathComponent(url);
    const QString extension = ImportableFileTypes::lowercasedExtension(url);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

Extracted fromConverted(const QString &title, ConvertedText converted)
{
    return { title, std::move(converted.text), std::move(converted.imageSlots) };
}

ImportResult<Extracted> extractPdf(const QString &path, const QString &title)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto document = PdfDocument::open(*bytes);
    if (!document) {
        return std::unexpected(FileImportError::of(document.error() == PdfDocument::OpenError::locked
                ? FileImportError::Kind::passwordProtectedPDF
                : FileImportError::Kind::unreadablePDF));
    }
    const QString text = removeImageMarkCharacters(pdfText(*document));
    if (text.trimmed().isEmpty())
        return std::unexpected(FileImportError::of(FileImportError::Kind::pdfWithoutText));
    return Extracted { title, literalDocumentText(text, HeadingMarks::text), {} };
}

ImportResult<Extracted> extractImage(const QUrl &url, const QString &title)
{
    auto bytes = readImageFile(url);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!ImageDecoder::pixelSize(*bytes))
        return std::unexpected(FileImportError::of(FileImportError::Kind::unreadableImage));
    const ImagePipeline::ImageMetadata metadata = ImagePipeline::readMetadata(*bytes);
    ImagePipeline::ImageSlot slot;
    slot.id = u"image-0"_s;
    slot.source = ImagePipeline::Source::imageFile;
    slot.src = ImportableFileTypes::lastPathComponent(url);
    slot.altCandidates = metadata.captionCandidates;
    slot.pixelWidth = metadata.pixelWidth;
    slot.pixelHeight = metadata.pixelHeight;
    slot.imageData = std::move(*bytes);
    const ImagePipeline::Classification classification = ImagePipeline::classify(slot);
    const QString spoken = classification.kind == ImagePipeline::Classification::Kind::validAlt
        ? classification.spoken
        : uncaptionedImageText;
    return Extracted { title, imageSlotMarker(slot.id, spoken), { std::move(slot) } };
}

ImportResult<Extracted> extractRtf(const QString &path, const QString &title)
{
    auto bytes = readTextBytes(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto text = RtfReader::plainText(*bytes);
    if (!text)
        return std::unexpected(SystemError::of(FileErrorCode::readUnknown));
    return Extracted { title, literalDocumentText(removeImageMarkCharacters(std::move(*text))), {} };
}

ImportResult<Extracted> extractByKind(
    const QUrl &url, ImportableFileTypes::FileKind kind, const QString &title)
{
    using ImportableFileTypes::FileKind;
    const QString path = url.toLocalFile();
    const QString folder = QFileInfo(path).absolutePath();
    switch (kind) {
    case FileKind::pdf:
        return extractPdf(path, title);
    case FileKind::docx: {
        auto document = WordDocumentEngine::convertFile(url);
        if (!document)
            return std::unexpected(document.error());
        // The converter writes its images inline as data URIs: no folder, no base address.
        return fromConverted(title, htmlToText(document->html, std::nullopt, std::nullopt));
    }
    case FileKind::rtf:
        return extractRtf(path, title);
    case FileKind::image:
        return extractImage(url, title);
    case FileKind::html:
    case FileKind::markdown:
    case FileKind::text:
    case FileKind::unsupported:
        break;
    }
    const bool html = kind == FileKind::html;
    auto text = readText(path, html);
    if (!text)
        return std::unexpected(text.error());
    if (html)
        return fromConverted(title, htmlToText(*text, folder, std::nullopt));
    if (kind == FileKind::markdown)
        return fromConverted(title, markdownToText(*text, folder));
    return Extracted { title, std::move(*text), {} };
}

} // namespace

ImportResult<Extracted> extractFile(const QUrl &url)
{
    const auto kind = validateImportFile(url);
    if (!kind)
        return std::unexpected(kind.error());
    return extractByKind(url, *kind, titleOf(url));
}

QString webPageTitle(const QUrl &url, QStringView address)
{
    const QString encoded = address.isEmpty() ? url.toString(QUrl::FullyEncoded) : QString();
    QStringView text = address.isEmpty() ? QStringView(encoded) : address;
    const qsizetype slashes = text.indexOf(u"://");
    if (url.host().isEmpty() || slashes < 0)
        return u"Web page"_s;
    text = text.sliced(slashes + 3);
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    QStringView host = text.first(end);
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.sliced(at + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = close < 0 ? host.sliced(1) : host.sliced(1, close - 1);
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        host = host.first(colon);
    }
    return host.isEmpty() ? u"Web page"_s : host.toString();
}

QCoro::Task<ImportResult<Extracted>> extractWebPage(QUrl url, WebPageLimits limits, QString address)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != "http"_L1 && scheme != "https"_L1)
        co_return std::unexpected(DescribedError { u"Protocol \"%1\" is unknown"_s.arg(url.scheme()) });
    const auto loaded = co_await loadWebPageBody(url, limits);
    if (!loaded)
        co_return std::unexpected(loaded.error());
    const WebPageBody body = *loaded;
    const QString title = webPageTitle(url, address);
    QFuture<ConvertedText> conversion = QtConcurrent::run([body, url] {
        return htmlToText(decodedHtml(body.bytes, body.contentType).value_or(QString()), std::nullopt, url);
    });
    co_return fromConverted(title, co_await conversion);
}

QString titleForPastedText(const QString &text)
{
    static const QRegularExpression markerHead(QChar(ImageSlotMarker::start)
        + QString(ImageSlotMarker::keyword) + u"[^"_s + QChar(ImageSlotMarker::idEnd) + u"]*"_s
        + QChar(ImageSlotMarker::idEnd));
    QString cleaned = text;
    cleaned.remove(markerHead);
    cleaned.remove(QChar(ImageSlotMarker::end));
    const QStringList lines = cleaned.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return u"Reading"_s;
    const QString candidate = markdownHeadingText(lines.first()).value_or(lines.first());
    const QStringList words = candidate.split(u' ', Qt::SkipEmptyParts).mid(0, 8);
    const QString title = words.join(u' ');
    return title.isEmpty() ? u"Reading"_s : title;
}

} // namespace oravel::TextPipeline
