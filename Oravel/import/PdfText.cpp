#include "import/PdfText.h"

#include "model/UnicodeText.h"

#include <QHash>
#include <QRegularExpression>

namespace oravel::TextPipeline {

namespace {

QString trimmedHorizontally(const QString &text)
{
    return UnicodeText::trimSpacesAndTabs(text).toString();
}

PdfBand bandOf(const PdfWord &word, double pageHeight)
{
    const double band = pdfBandShare * pageHeight;
    const double middle = word.box.center().y();
    if (middle < band)
        return PdfBand::top;
    if (middle > pageHeight - band)
        return PdfBand::bottom;
    return PdfBand::body;
}

// Joins the words of one band into lines; a line of the page that crosses bands is cut at them.
QStringList linesOf(const PdfPageText &page, std::optional<PdfBand> band)
{
    QStringList lines;
    QString line;
    bool open = false;
    for (const PdfWord &word : page.words) {
        if (!band || bandOf(word, page.size.height()) == *band) {
            line += word.text;
            if (word.spaceAfter && !word.endsLine)
                line += u' ';
            open = true;
        }
        if (word.endsLine && open) {
            lines.append(line);
            line.clear();
            open = false;
        }
    }
    if (open)
        lines.append(line);
    return lines;
}

QStringList keptBandLines(const QStringList &lines, const QSet<QString> &recurring)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!recurring.contains(bandLineKey(line)))
            kept.append(line);
    }
    return kept;
}

// "([A-Za-z])-\n+([a-z])" replaced by "$1$2" until nothing changes, in one pass: a join
// never takes away the letter before the hyphen, so chains of broken pieces join left to right.
QString joinBrokenWords(const QString &text)
{
    auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] == u'-' && !out.isEmpty() && isAsciiLetter(out.back())) {
            qsizetype next = i + 1;
            while (next < size && text[next] == u'\n')
                ++next;
            if (next > i + 1 && next < size && text[next] >= u'a' && text[next] <= u'z') {
                i = next - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

QStringList bandLines(const PdfPageText &page, PdfBand band)
{
    QStringList lines;
    for (const QString &line : linesOf(page, band)) {
        for (const QString &piece : line.split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = trimmedHorizontally(piece);
            if (!trimmed.isEmpty())
                lines.append(trimmed);
        }
    }
    return lines;
}

QString bandText(const PdfPageText &page, std::optional<PdfBand> band)
{
    return linesOf(page, band).join(u'\n');
}

QString bandLineKey(const QString &line)
{
    static const QRegularExpression spaces(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression pageNumber(QStringLiteral("^(?:page\\s+)?\\d+(?:\\s*(?:of|/)\\s*\\d+)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString key = trimmedHorizontally(line.toLower().replace(spaces, QStringLiteral(" ")));
    if (pageNumber.match(key).hasMatch()) {
        for (QChar &c : key) {
            if (c.isNumber())
                c = u'#';
        }
    }
    return key;
}

QSet<QString> recurringBandKeys(const QList<QStringList> &pagesBandLines, int minimumCount)
{
    QHash<QString, int> counts;
    for (const QStringList &lines : pagesBandLines) {
        QSet<QString> keys;
        for (const QString &line : lines)
            keys.insert(bandLineKey(line));
        for (const QString &key : keys) {
            if (!key.isEmpty())
                ++counts[key];
        }
    }
    QSet<QString> recurring;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= minimumCount)
            recurring.insert(it.key());
    }
    return recurring;
}

QString repairHyphenation(const QString &text)
{
    static const QRegularExpression beforeCapital(QStringLiteral("([A-Za-z])-\\n+([A-Z])"));
    static const QRegularExpression betweenDigits(
        QStringLiteral("(\\d)-\\n+(\\d)"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression compounds(
        QStringLiteral(
            "(?i)\\b(well|first|second|third|high|low|single|double|full|half|long|short)-\\n+([a-z])"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.remove(QStringLiteral("\u00AD\n"));
    out.remove(QChar(0x00AD));
    out.replace(beforeCapital, QStringLiteral("\\1-\\2"));
    out.replace(betweenDigits, QStringLiteral("\\1-\\2"));
    out.replace(compounds, QStringLiteral("\\1-\\2"));
    return joinBrokenWords(out);
}

QString pdfText(const PdfDocument &document)
{
    const QList<PdfPageText> pages = document.allPagesText();
    QStringList parts;
    if (pages.size() <= 2) {
        for (const PdfPageText &page : pages) {
            if (!page.words.isEmpty())
                parts.append(bandText(page, std::nullopt));
        }
        return repairHyphenation(parts.join(QStringLiteral("\n\n")));
    }
    QList<QStringList> tops;
    QList<QStringList> bottoms;
    for (const PdfPageText &page : pages) {
        tops.append(bandLines(page, PdfBand::top));
        bottoms.append(bandLines(page, PdfBand::bottom));
    }
    const QSet<QString> recurringTop = recurringBandKeys(tops, pdfRecurrenceThreshold);
    const QSet<QString> recurringBottom = recurringBandKeys(bottoms, pdfRecurrenceThreshold);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QStringList pieces = keptBandLines(tops[i], recurringTop)
            + QStringList { bandText(pages[i], PdfBand::body) } + keptBandLines(bottoms[i], recurringBottom);
        parts.append(pieces.join(u'\n'));
    }
    return repairHyphenation(parts.join(QStringLiteral("\n\n")));
}

} // namespace oravel::TextPipeline
