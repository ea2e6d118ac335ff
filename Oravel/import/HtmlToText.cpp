#include "import/HtmlToText.h"

#include "import/FileValidation.h"
#include "import/ForwardFinder.h"
#include "import/HtmlSource.h"
#include "import/ImageMetadata.h"
#include "import/MatchScan.h"
#include "import/StrictText.h"
#include "model/FileImportError.h"
#include "model/TableDetection.h"
#include "model/UnicodeText.h"

#include <QRegularExpression>
#include <array>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;
using UnicodeText::isAsciiLetter;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

} // namespace

bool startsTag(QStringView text, qsizetype at, QStringView name)
{
    if (text[at] != u'<' || !text.sliced(at + 1).startsWith(name, Qt::CaseInsensitive))
        return false;
    const qsizetype after = at + 1 + name.size();
    return after >= text.size() || !isWordCharacter(text[after]);
}

namespace {

// Replaces every element "<name…>…</name>" by one space; the name may start a longer tag name.
QString removeElements(const QString &text, const QString &name)
{
    ForwardFinder open(text, u'<' + name);
    ForwardFinder close(text, "</"_L1 + name + u'>');
    ForwardFinder tagEnd(text, u">"_s, Qt::CaseSensitive);
    QString out;
    qsizetype cursor = 0;
    for (qsizetype from = 0;;) {
        const qsizetype start = open.next(from);
        const qsizetype gt = start < 0 ? -1 : tagEnd.next(start + open.size());
        const qsizetype end = gt < 0 ? -1 : close.next(gt + 1);
        if (end < 0)
            break;
        out += QStringView(text).sliced(cursor, start - cursor);
        out += u' ';
        cursor = from = end + close.size();
    }
    out += QStringView(text).sliced(cursor);
    return out;
}

// Replaces each tag ("<", at least one character that is not ">", ">") by one space.
QString replaceTags(QStringView text)
{
    ForwardFinder tagEnd(text, u">"_s, Qt::CaseSensitive);
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'<')
            continue;
        const qsizetype gt = tagEnd.next(i + 1);
        if (gt < 0)
            break;
        if (gt == i + 1)
            continue;
        out += text.sliced(cursor, i - cursor);
        out += u' ';
        cursor = gt + 1;
        i = gt;
    }
    out += text.sliced(cursor);
    return out;
}

QString replaceBlockClosers(const QString &text)
{
    static const QRegularExpression closers(u"(?i)</(p|div|li|h[1-6]|tr)>"_s);
    return QString(text).replace(closers, u"\n\n"_s);
}

QString cleanFragment(QStringView fragment)
{
    static const QRegularExpression spaces(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return decodeHtmlEntities(replaceTags(replaceBlockClosers(fragment.toString())))
        .replace(spaces, u" "_s)
        .trimmed();
}

// The first "<name…>…</name>" inside `text`, with its inner part.
struct Element {
    qsizetype start = -1;
    qsizetype end = -1;
    QStringView inner;
};

Element firstElement(QStringView text, QStringView name)
{
    const QString closeTag = "</"_L1 + name + u'>';
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (!startsTag(text, at, name))
            continue;
        const qsizetype gt = text.indexOf(u'>', at + 1 + name.size());
        const qsizetype close = gt < 0 ? -1 : text.indexOf(closeTag, gt + 1, Qt::CaseInsensitive);
        if (close < 0)
            return {};
        return { at, close + closeTag.size(), text.sliced(gt + 1, close - gt - 1) };
    }
    return {};
}

// The first "<img…>" inside `text`.
QStringView firstImgTag(QStringView text)
{
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (!startsTag(text, at, u"img"))
            continue;
        const qsizetype gt = text.indexOf(u'>', at + 4);
        return gt < 0 ? QStringView() : text.sliced(at, gt + 1 - at);
    }
    return {};
}

// The figures, images and headings of the markup, each found where the alternation
// "<figure…</figure>|<img…>|<hN…</hN>" would match it.
class ImageAndHeadingScanner {
public:
    ImageAndHeadingScanner(
        const QString &text, const std::optional<QString> &localFolder, const std::optional<QUrl> &baseUrl)
        : text(text)
        , localFolder(localFolder)
        , baseUrl(baseUrl)
        , greaterThan(text, u">"_s, Qt::CaseSensitive)
        , figureEnd(text, u"</figure>"_s)
        , headingEnds { ForwardFinder(text, u"</h1>"_s), ForwardFinder(text, u"</h2>"_s),
            ForwardFinder(text, u"</h3>"_s), ForwardFinder(text, u"</h4>"_s), ForwardFinder(text, u"</h5>"_s),
            ForwardFinder(text, u"</h6>"_s) }
    {
    }

    QString run()
    {
        scanMatches(
            text, output, [this](qsizetype at) { return matchAt(at); },
            [this](qsizetype start, qsizetype end) { apply(start, end); });
        return output;
    }

    QList<PendingImage> images;

private:
    enum class Kind { figure, image, heading };

    // The end of the match that starts at `at`, or -1.
    qsizetype matchAt(qsizetype at)
    {
        const QStringView view(text);
        // Every alternative starts with "<" and needs a ">".
        if (view[at] != u'<' || greaterThan.next(at) < 0)
            return -1;
        if (startsTag(view, at, u"figure")) {
            const qsizetype gt = greaterThan.next(at + 7);
            const qsizetype close = gt < 0 ? -1 : figureEnd.next(gt + 1);
            if (close >= 0) {
                kind = Kind::figure;
                return close + figureEnd.size();
            }
        }
        if (startsTag(view, at, u"img")) {
            kind = Kind::image;
            return greaterThan.next(at + 4) + 1;
        }
        if (at + 2 < view.size() && (view[at + 1] == u'h' || view[at + 1] == u'H') && view[at + 2] >= u'1'
            && view[at + 2] <= u'6' && (at + 3 >= view.size() || !isWordCharacter(view[at + 3]))) {
            const int level = view[at + 2].unicode() - u'1';
            const qsizetype gt = greaterThan.next(at + 3);
            const qsizetype close = gt < 0 ? -1 : headingEnds[level].next(gt + 1);
            if (close >= 0) {
                kind = Kind::heading;
                headingInner = view.sliced(gt + 1, close - gt - 1);
                return close + 5;
            }
        }
        return -1;
    }

    void apply(qsizetype start, qsizetype end)
    {
        const QStringView match = QStringView(text).sliced(start, end - start);
        switch (kind) {
        case Kind::heading: {
            const QString heading = cleanFragment(headingInner);
            if (heading.isEmpty()) {
                currentHeading.reset();
            } else {
                output += "\n\n# "_L1 + heading + "\n\n"_L1;
                currentHeading = heading;
            }
            break;
        }
        case Kind::figure: {
            const QStringView img = firstImgTag(match);
            if (img.isNull()) {
                output += match;
                break;
            }
            std::optional<QString> caption;
            if (const Element figcaption = firstElement(match, u"figcaption"); figcaption.start >= 0) {
                const QString cleaned = cleanFragment(figcaption.inner);
                if (!cleaned.isEmpty())
                    caption = cleaned;
            }
            addImage(img, caption);
            break;
        }
        case Kind::image:
            addImage(match, std::nullopt);
            break;
        }
    }

    void addImage(QStringView tag, const std::optional<QString> &caption)
    {
        const qsizetype index = images.size();
        images.append(makePendingImage(tag, caption, index, currentHeading, localFolder, baseUrl));
        output += "\n\n"_L1 + imagePlaceholder(index) + "\n\n"_L1;
    }

    const QString &text;
    const std::optional<QString> &localFolder;
    const std::optional<QUrl> &baseUrl;
    ForwardFinder greaterThan;
    ForwardFinder figureEnd;
    std::array<ForwardFinder, 6> headingEnds;
    Kind kind = Kind::image;
    QStringView headingInner;
    std::optional<QString> currentHeading;
    QString output;
};

// The attribute value that starts at `at` (after "=" and white space), as the three
// alternatives of the attribute pattern read it; its end, or -1.
qsizetype valueAt(QStringView tag, qsizetype at, QString &value)
{
    if (at >= tag.size())
        return -1;
    const QChar quote = tag[at];
    if (quote == u'"' || quote == u'\'') {
        const qsizetype close = tag.indexOf(quote, at + 1);
        if (close >= 0) {
            value = tag.sliced(at + 1, close - at - 1).toString();
            return close + 1;
        }
    }
    qsizetype end = at;
    while (end < tag.size() && !tag[end].isSpace() && tag[end] != u'>')
        ++end;
    if (end == at)
        return -1;
    value = tag.sliced(at, end - at).toString();
    return end;
}

std::optional<QByteArray> dataUriBytes(const QString &src)
{
    const qsizetype comma = src.indexOf(u',');
    if (comma < 0 || !src.left(comma).toLower().contains("base64"_L1))
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        src.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > importSizeLimit)
        return std::nullopt;
    return std::move(decoded.decoded);
}

void takeBytes(ImagePipeline::ImageSlot &slot, QByteArray bytes)
{
    const ImagePipeline::ImageMetadata metadata = ImagePipeline::readMetadata(bytes);
    slot.imageData = std::move(bytes);
    if (!slot.pixelWidth)
        slot.pixelWidth = metadata.pixelWidth;
    if (!slot.pixelHeight)
        slot.pixelHeight = metadata.pixelHeight;
    slot.altCandidates += metadata.captionCandidates;
}

// A cell's references are its characters before the row writer sees them ("&#124;" is a
// pipe in the cell, not a column). The page's text is decoded once more as a whole, so the
// characters that could start a reference or a tag are written as references again.
QString decodedCellText(const QString &cell)
{
    return decodeHtmlEntities(cell)
        .replace(u'&', "&amp;"_L1)
        .replace(u'<', "&lt;"_L1)
        .replace(u'>', "&gt;"_L1);
}

TableDetection::Table withDecodedCells(TableDetection::Table table)
{
    for (QString &cell : table.headers)
        cell = decodedCellText(cell);
    for (QStringList &row : table.rows) {
        for (QString &cell : row)
            cell = decodedCellText(cell);
    }
    return table;
}

} // namespace

QString tableText(const TableDetection::Table &table)
{
    QStringList lines;
    if (table.caption && !table.caption->isEmpty())
        lines.append("TableCaption: "_L1 + *table.caption);
    if (table.headers.size() < 2) {
        // A pipe table needs two columns; one column reads as lines of text.
        lines.append(table.headers);
        for (const QStringList &row : table.rows)
            lines.append(row);
        return "\n\n"_L1 + lines.join("\n\n"_L1) + "\n\n"_L1;
    }
    lines.append(TableDetection::pipeRow(table.headers));
    lines.append(TableDetection::pipeRow(QStringList(table.headers.size(), u"---"_s)));
    for (const QStringList &row : table.rows)
        lines.append(TableDetection::pipeRow(row));
    return "\n\n"_L1 + lines.join(u'\n') + "\n\n"_L1;
}

QHash<QString, QString> htmlAttributes(QStringView tag)
{
    QHash<QString, QString> attributes;
    for (qsizetype i = 0; i < tag.size();) {
        if (!isAsciiLetter(tag[i])) {
            ++i;
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < tag.size()
            && (isAsciiLetter(tag[nameEnd]) || tag[nameEnd].isDigit() || tag[nameEnd] == u'-')
            && tag[nameEnd].unicode() < 128)
            ++nameEnd;
        qsizetype at = nameEnd;
        while (at < tag.size() && tag[at].isSpace())
            ++at;
        QString value;
        qsizetype end = -1;
        if (at < tag.size() && tag[at] == u'=') {
            ++at;
            while (at < tag.size() && tag[at].isSpace())
                ++at;
            end = valueAt(tag, at, value);
        }
        if (end < 0) {
            // Every start inside this name reaches the same "=" and value: none can match.
            i = nameEnd;
            continue;
        }
        attributes.insert(tag.sliced(i, nameEnd - i).toString().toLower(),
            decodeHtmlEntities(value, EntityPlace::attribute));
        i = end;
    }
    return attributes;
}

std::optional<qint64> pixelDimension(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString number = UnicodeText::trimSpacesAndTabs(*value).toString().toLower();
    if (number.endsWith("px"_L1))
        number.chop(2);
    if (number.isEmpty())
        return std::nullopt;
    const qsizetype digits = (number[0] == u'+' || number[0] == u'-') ? 1 : 0;
    if (digits == number.size() || !std::all_of(number.begin() + digits, number.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = number.toLongLong(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

void resolveImageSource(ImagePipeline::ImageSlot &slot, const std::optional<QString> &localFolder,
    const std::optional<QUrl> &baseUrl)
{
    if (!slot.src || slot.src->isEmpty())
        return;
    const QString src = *slot.src;
    if (src.toLower().startsWith("data:"_L1)) {
        slot.src.reset();
        if (auto bytes = dataUriBytes(src))
            takeBytes(slot, std::move(*bytes));
        return;
    }
    const QUrl url(src, QUrl::StrictMode);
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return;
    if (baseUrl && url.isValid()) {
        slot.src = baseUrl->resolved(url).toString(QUrl::FullyEncoded);
        return;
    }
    if (!localFolder)
        return;
    const QString path = strictPercentDecoded(src).value_or(src);
    if (auto bytes = readFileInFolder(*localFolder, path, importSizeLimit))
        takeBytes(slot, std::move(*bytes));
}

PendingImage makePendingImage(QStringView imgTag, const std::optional<QString> &figcaption, qsizetype index,
    const std::optional<QString> &heading, const std::optional<QString> &localFolder,
    const std::optional<QUrl> &baseUrl)
{
    const QHash<QString, QString> attributes = htmlAttributes(imgTag);
    auto attribute = [&](const char *name) -> std::optional<QString> {
        const auto it = attributes.constFind(QLatin1StringView(name));
        return it == attributes.constEnd() ? std::nullopt : std::optional(*it);
    };
    ImagePipeline::ImageSlot slot;
    slot.id = "image-"_L1 + QString::number(index);
    slot.source = ImagePipeline::Source::html;
    slot.src = attribute("src");
    slot.altCandidates.append({ ImagePipeline::AltSource::htmlAlt, attribute("alt") });
    if (figcaption)
        slot.altCandidates.append({ ImagePipeline::AltSource::figcaption, figcaption });
    slot.role = attribute("role");
    slot.ariaHidden = attribute("aria-hidden").value_or(QString()).toLower() == "true"_L1;
    slot.pixelWidth = pixelDimension(attribute("width"));
    slot.pixelHeight = pixelDimension(attribute("height"));
    slot.context.heading = heading;
    resolveImageSource(slot, localFolder, baseUrl);
    return { std::move(slot), figcaption };
}

QString htmlTablesToText(const QString &html)
{
    ForwardFinder open(html, u"<table"_s);
    ForwardFinder tagEnd(html, u">"_s, Qt::CaseSensitive);
    ForwardFinder close(html, u"</table>"_s);
    QString out;
    qsizetype cursor = 0;
    for (qsizetype from = 0;;) {
        const qsizetype start = open.next(from);
        if (start < 0)
            break;
        if (!startsTag(html, start, u"table")) {
            from = start + 1;
            continue;
        }
        const qsizetype gt = tagEnd.next(start + 6);
        const qsizetype end = gt < 0 ? -1 : close.next(gt + 1);
        if (end < 0)
            break;
        const qsizetype matchEnd = end + close.size();
        out += QStringView(html).sliced(cursor, start - cursor);
        const QString element = html.mid(start, matchEnd - start);
        if (const auto table = TableDetection::parseHTMLTable(element))
            out += tableText(withDecodedCells(*table));
        else
            out += element;
        cursor = from = matchEnd;
    }
    out += QStringView(html).sliced(cursor);
    return out;
}

ConvertedText htmlToText(
    const QString &html, const std::optional<QString> &localFolder, const std::optional<QUrl> &baseUrl)
{
    // A commented-out end tag would end the element it stands in.
    QString text = withoutMarkupDeclarations(removeImageMarkCharacters(html));
    for (const char *name : { "script", "style", "nav", "header", "footer" })
        text = removeElements(text, QString::fromLatin1(name));
    // Only markup writes line structure: the source's own lines and indentation would make tab tables.
    text = htmlTablesToText(collapsedHtmlWhiteSpace(text));
    ImageAndHeadingScanner scanner(text, localFolder, baseUrl);
    const QString scanned = scanner.run();
    const QString plain = decodeHtmlEntities(replaceTags(replaceBlockClosers(scanned)));
    return placeImages(plain, std::move(scanner.images));
}

} // namespace oravel::TextPipeline
