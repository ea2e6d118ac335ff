/*
 * Decides what a selection offers to read by trying its formats in a fixed order and taking the
 * first that yields something. The helpers return nothing both for an absent format and for
 * unusable content, so read() simply falls through. HTML that is blank or not valid UTF-8
 * therefore does not hide RTF, a file or plain text.
 */
#include "app/ServiceSelection.h"

#include "app/ReadingClipboard.h"
#include "import/HtmlToText.h"
#include "model/ImageSlotPiece.h"
#include "platform/rtf/RtfReader.h"

#include <QMimeData>
#include <QStringDecoder>

namespace oravel {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

std::optional<QString> htmlText(const QMimeData &data)
{
    if (!data.hasFormat(QStringLiteral("text/html")))
        return std::nullopt;
    // Stateless makes a character cut off at the end an error at once, instead of holding it back
    // for a next chunk.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString html = utf8.decode(data.data(QStringLiteral("text/html")));
    if (utf8.hasError())
        return std::nullopt;
    // No base: relative references stay unresolved. Images are dropped with
    // their markers: only the text is read.
    QString text;
    for (const TextPipeline::ImageSlotPiece &piece :
        TextPipeline::imageSlotPieces(TextPipeline::htmlToText(html, std::nullopt, std::nullopt).text)) {
        if (!piece.slotID)
            text += piece.text;
    }
    if (isBlank(text))
        return std::nullopt;
    return text;
}

std::optional<QString> rtfText(const QMimeData &data)
{
    for (const QString &type : { QStringLiteral("text/rtf"), QStringLiteral("application/rtf") }) {
        if (!data.hasFormat(type))
            continue;
        const std::optional<QString> text = RtfReader::plainText(data.data(type));
        // Blank or unreadable text/rtf does not end the search; application/rtf still gets its
        // turn.
        if (text && !isBlank(*text))
            return text;
    }
    return std::nullopt;
}

std::optional<QUrl> firstFile(const QMimeData &data)
{
    for (const QString &raw : ReadingClipboard::urlEntries(data)) {
        const QUrl url(raw, QUrl::StrictMode);
        // Web links and malformed entries are passed over, so a link followed by a local file
        // yields the file.
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    return std::nullopt;
}

} // namespace

std::optional<ServiceSelection> ServiceSelection::read(const QMimeData &data)
{
    if (std::optional<QString> text = htmlText(data))
        return fromText(std::move(*text));
    if (std::optional<QString> text = rtfText(data))
        return fromText(std::move(*text));
    if (std::optional<QUrl> url = firstFile(data))
        return file(std::move(*url));
    // Not hasText(): it counts URL entries as text too.
    if (data.hasFormat(QStringLiteral("text/plain"))) {
        QString text = data.text();
        if (!isBlank(text))
            return fromText(std::move(text));
    }
    return std::nullopt;
}

} // namespace oravel
