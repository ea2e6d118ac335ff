#include "import/HtmlEncoding.h"

#include "import/HtmlSource.h"
#include "import/HtmlToText.h"
#include "import/StrictText.h"

#include <QStringDecoder>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;

// Declarations stand at the start: no more than this is searched for them.
constexpr qsizetype declarationReach = 4096;

bool isLabelEnd(char c)
{
    return c == ';' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'
        || c == '>' || c == '?';
}

// The value after "name", "=" and an optional quote, up to the first character that ends a label.
QByteArray valueAfter(QByteArrayView text, QByteArrayView name)
{
    const QByteArray lower = text.toByteArray().toLower();
    for (qsizetype at = lower.indexOf(name); at >= 0; at = lower.indexOf(name, at + 1)) {
        qsizetype p = at + name.size();
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t'))
            ++p;
        if (p >= lower.size() || lower[p] != '=')
            continue;
        ++p;
        while (
            p < lower.size() && (lower[p] == ' ' || lower[p] == '\t' || lower[p] == '"' || lower[p] == '\''))
            ++p;
        qsizetype end = p;
        while (end < lower.size() && !isLabelEnd(lower[end]))
            ++end;
        if (end > p)
            return lower.sliced(p, end - p);
    }
    return {};
}

QByteArray xmlDeclarationEncoding(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    return end < 0 ? QByteArray() : valueAfter(bytes.first(end), "encoding");
}

QByteArray metaCharset(QByteArrayView bytes)
{
    // A commented-out meta element declares nothing.
    const QString start = withoutMarkupDeclarations(QString::fromLatin1(bytes));
    for (qsizetype at = start.indexOf(u'<'); at >= 0; at = start.indexOf(u'<', at + 1)) {
        if (!startsTag(start, at, u"meta"))
            continue;
        const qsizetype gt = start.indexOf(u'>', at);
        const QHash<QString, QString> attributes
            = htmlAttributes(QStringView(start).sliced(at, (gt < 0 ? start.size() : gt) - at));
        if (const auto charset = attributes.constFind(u"charset"_s); charset != attributes.cend())
            return charset->trimmed().toLatin1().toLower();
        if (attributes.value(u"http-equiv"_s).compare("content-type"_L1, Qt::CaseInsensitive) == 0)
            return contentTypeCharset(attributes.value(u"content"_s).toLatin1());
    }
    return {};
}

// Labels that name Latin-1 or ASCII are read as Windows-1252, as browsers do: pages that say
// ISO-8859-1 use its printable additions (curly quotes, dashes, the euro sign).
QByteArray converterName(const QByteArray &label)
{
    static const QByteArrayView windows1252[]
        = { "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "us-ascii", "ascii", "cp819", "ibm819",
              "csisolatin1", "iso-ir-100", "x-cp1252", "cp1252", "windows-1252" };
    for (const QByteArrayView name : windows1252) {
        if (label == name)
            return "windows-1252";
    }
    return label;
}

std::optional<QString> decodedAs(const QByteArray &bytes, const QByteArray &label)
{
    if (label.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(converterName(label).constData(), QStringConverter::Flag::Stateless);
    // Bytes that are not UTF-8 are not made UTF-16 or UTF-32 by a declaration either.
    if (!decoder.isValid() || QByteArrayView(decoder.name()).startsWith("UTF"))
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray contentTypeCharset(QByteArrayView contentType)
{
    return valueAfter(contentType, "charset");
}

QByteArray declaredHtmlCharset(QByteArrayView bytes)
{
    const QByteArrayView start = bytes.first(std::min(bytes.size(), declarationReach));
    if (QByteArray encoding = xmlDeclarationEncoding(start); !encoding.isEmpty())
        return encoding;
    return metaCharset(start);
}

std::optional<QString> decodedHtml(const QByteArray &bytes, QByteArrayView contentType)
{
    if (auto text = strictUtf8(bytes))
        return text;
    // A server's default that does not fit the bytes gives way to what the page itself says.
    if (auto text = decodedAs(bytes, contentTypeCharset(contentType)))
        return text;
    return decodedAs(bytes, declaredHtmlCharset(bytes));
}

} // namespace oravel::TextPipeline
