#include "import/PdfText.h"

#include "import/PdfPageLines.h"
#include "import/PdfRunningLines.h"
#include "model/UnicodeText.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace oravel::TextPipeline {

namespace {

QString trimmedHorizontally(const QString &text)
{
    return UnicodeText::trimSpacesAndTabs(text).toString();
}

// A line as lines are compared across pages: lower case, each run of white space one space, trimmed.
QString comparedForm(const QString &line)
{
    static const QRegularExpression spaces(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return trimmedHorizontally(line.toLower().replace(spaces, QStringLiteral(" ")));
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

// A page's text ends a sentence when its last character, closing marks aside, is a full stop,
// a question or an exclamation mark, in any script.
bool endsSentence(QStringView text)
{
    static constexpr QStringView terminators
        = u".!?\u2026\u203C\u2047\u2048\u2049\u3002\uFF01\uFF1F\uFF0E\uFF61"
          u"\u0964\u0965\u061F\u06D4";
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c.isSpace() || c == u'"' || c == u'\'' || c.category() == QChar::Punctuation_Close
            || c.category() == QChar::Punctuation_FinalQuote)
            continue;
        return terminators.contains(c);
    }
    return true;
}

// Pages are paragraphs, except that a sentence running on over the page break stays one.
void appendPage(QString &text, const QString &page)
{
    if (std::all_of(page.begin(), page.end(), [](QChar c) { return c.isSpace(); }))
        return;
    if (!text.isEmpty())
        text += endsSentence(text) ? QStringLiteral("\n\n") : QStringLiteral("\n");
    text += page;
}

} // namespace

PdfBand pdfBandOf(const PdfWord &word, double pageHeight)
{
    const double band = pdfBandShare * pageHeight;
    const double middle = word.box.center().y();
    if (middle < band)
        return PdfBand::top;
    if (middle > pageHeight - band)
        return PdfBand::bottom;
    return PdfBand::body;
}

QStringList bandLines(const PdfPageText &page, PdfBand band)
{
    QStringList lines;
    // A line of the page that crosses bands is cut at them.
    const double height = page.size.height();
    for (const PdfLine &line :
        pdfLines(page, [&](qsizetype i) { return pdfBandOf(page.words[i], height) == band; })) {
        for (const QString &piece : line.text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = trimmedHorizontally(piece);
            if (!trimmed.isEmpty())
                lines.append(trimmed);
        }
    }
    return lines;
}

QString bandLineKey(const QString &line)
{
    static const QRegularExpression pageNumber(QStringLiteral("^(?:page\\s+)?\\d+(?:\\s*(?:of|/)\\s*\\d+)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString key = comparedForm(line);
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
    QList<QSet<QString>> pageKeys;
    for (const QStringList &lines : pagesBandLines) {
        QSet<QString> keys;
        for (const QString &line : lines)
            keys.insert(bandLineKey(line));
        pageKeys.append(std::move(keys));
    }
    return recurringKeys(pageKeys, minimumCount);
}

QString marginLineKey(const QString &line)
{
    static const QRegularExpression digits(
        QStringLiteral("\\d+"), QRegularExpression::UseUnicodePropertiesOption);
    return comparedForm(line).replace(digits, QStringLiteral("#"));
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
    const QList<PdfPageLayout> layouts = pdfPageLayouts(pages);
    // Band filtering starts at three pages.
    const bool banded = pages.size() > 2;
    QList<QStringList> tops;
    QList<QStringList> bottoms;
    for (qsizetype i = 0; banded && i < pages.size(); ++i) {
        tops.append(bandLines(pages[i], PdfBand::top));
        bottoms.append(bandLines(pages[i], PdfBand::bottom));
    }
    const QSet<QString> recurringTop = recurringBandKeys(tops, pdfRecurrenceThreshold);
    const QSet<QString> recurringBottom = recurringBandKeys(bottoms, pdfRecurrenceThreshold);
    QString text;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const PdfPageLayout &layout = layouts[i];
        const QString body = linesWithListItems(pages[i], pdfLines(pages[i], [&](qsizetype word) {
            return !layout.running[word] && (!banded || !isBand(layout.zones[word]));
        }));
        if (!banded) {
            appendPage(text, body);
            continue;
        }
        const QStringList pieces = keptBandLines(tops[i], recurringTop) + QStringList { body }
            + keptBandLines(bottoms[i], recurringBottom);
        appendPage(text, pieces.join(u'\n'));
    }
    return repairHyphenation(text);
}

} // namespace oravel::TextPipeline
