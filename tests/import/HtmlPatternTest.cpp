#include "QtPrinters.h"
#include "import/HtmlToText.h"
#include "model/TableDetection.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;

namespace {

QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(text, QRegularExpression::UseUnicodePropertiesOption);
}

QString replaceTagsAndClosers(QString text)
{
    static const auto closers = pattern(QStringLiteral("(?i)</(p|div|li|h[1-6]|tr)>"));
    static const auto tags = pattern(QStringLiteral("<[^>]+>"));
    text.replace(closers, QStringLiteral("\n\n"));
    return text.replace(tags, QStringLiteral(" "));
}

QString cleanFragment(const QString &fragment)
{
    static const auto spaces = pattern(QStringLiteral("\\s+"));
    return decodeHtmlEntities(replaceTagsAndClosers(fragment)).replace(spaces, QStringLiteral(" ")).trimmed();
}

// The conversion exactly as its patterns read, one replacement after another.
ConvertedText byPatterns(QString text)
{
    static const QList<QRegularExpression> removed = [] {
        QList<QRegularExpression> list;
        for (const char *name : { "script", "style", "nav", "header", "footer" }) {
            const QString tag = QString::fromLatin1(name);
            list.append(pattern(QStringLiteral("(?is)<") + tag + QStringLiteral("[^>]*>.*?</") + tag + u'>'));
        }
        return list;
    }();
    static const auto declarations = pattern(
        QStringLiteral("(?s)<!--(?:-?>|.*?-->)|<\\?.*?\\?>|<!\\[CDATA\\[.*?\\]\\]>|<![A-Za-z][^>]*>"));
    text.remove(declarations);
    for (const QRegularExpression &element : removed)
        text.replace(element, QStringLiteral(" "));
    // White space runs are one space, except inside pre up to its end tag; before the ">" of an
    // end tag they go.
    static const auto spaceOrPre = pattern(
        QStringLiteral("(?is)<pre\\b(?:.*?(?=</pre)|.*)|(</[a-z0-9]+)[ \\t\\r\\n\\f]+>|[ \\t\\r\\n\\f]+"));
    QString collapsed;
    qsizetype kept = 0;
    for (auto it = spaceOrPre.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        collapsed += text.mid(kept, match.capturedStart() - kept);
        if (match.hasCaptured(1))
            collapsed += match.captured(1) + u'>';
        else
            collapsed += match.captured(0).startsWith(u'<') ? match.captured(0) : QStringLiteral(" ");
        kept = match.capturedEnd();
    }
    text = collapsed + text.mid(kept);
    QString tables;
    qsizetype cursor = 0;
    static const auto tablePattern = pattern(QStringLiteral("(?is)<table\\b[^>]*>.*?</table>"));
    for (auto it = tablePattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        tables += text.mid(cursor, match.capturedStart() - cursor);
        cursor = match.capturedEnd();
        const auto table = TableDetection::parseHTMLTable(match.captured(0));
        if (!table) {
            tables += match.captured(0);
            continue;
        }
        tables += tableText(*table);
    }
    text = tables + text.mid(cursor);

    QString out;
    QList<PendingImage> images;
    std::optional<QString> heading;
    cursor = 0;
    static const auto scan = pattern(
        QStringLiteral("(?is)<figure\\b[^>]*>.*?</figure>|<img\\b[^>]*>|<h([1-6])\\b[^>]*>(.*?)</h\\1>"));
    for (auto it = scan.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(cursor, match.capturedStart() - cursor);
        cursor = match.capturedEnd();
        const QString m = match.captured(0);
        const QString lower = m.toLower();
        if (lower.startsWith(QStringLiteral("<h"))) {
            const QString cleaned = cleanFragment(match.captured(2));
            if (cleaned.isEmpty()) {
                heading.reset();
            } else {
                out += QStringLiteral("\n\n# ") + cleaned + QStringLiteral("\n\n");
                heading = cleaned;
            }
            continue;
        }
        QString img = m;
        std::optional<QString> caption;
        if (lower.startsWith(QStringLiteral("<figure"))) {
            static const auto imgPattern = pattern(QStringLiteral("(?is)<img\\b[^>]*>"));
            static const auto captionPattern
                = pattern(QStringLiteral("(?is)<figcaption\\b[^>]*>(.*?)</figcaption>"));
            const auto imgMatch = imgPattern.match(m);
            if (!imgMatch.hasMatch()) {
                out += m;
                continue;
            }
            img = imgMatch.captured(0);
            const auto captionMatch = captionPattern.match(m);
            if (captionMatch.hasMatch() && !cleanFragment(captionMatch.captured(1)).isEmpty())
                caption = cleanFragment(captionMatch.captured(1));
        }
        images.append(makePendingImage(img, caption, images.size(), heading, std::nullopt, std::nullopt));
        out += QStringLiteral("\n\n") + imagePlaceholder(images.size() - 1) + QStringLiteral("\n\n");
    }
    out += text.mid(cursor);
    return placeImages(decodeHtmlEntities(replaceTagsAndClosers(out)), images);
}

// Random short markup over the pieces that matter to the patterns: the scanners must
// find what the patterns find.
TEST(HtmlPattern, scannersAgreeWithThePatterns)
{
    const QStringList pieces = {
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("</"),
        QStringLiteral("a"),
        QStringLiteral(" "),
        QStringLiteral("\n"),
        QStringLiteral("<img src='https://x.org/a.png' alt='A cat'>"),
        QStringLiteral("<img "),
        QStringLiteral("<figure>"),
        QStringLiteral("</figure>"),
        QStringLiteral("<figcaption>"),
        QStringLiteral("</figcaption>"),
        QStringLiteral("<h2>"),
        QStringLiteral("</h2>"),
        QStringLiteral("</H3>"),
        QStringLiteral("<h3 id=x>"),
        QStringLiteral("<script>"),
        QStringLiteral("</script>"),
        QStringLiteral("<nav"),
        QStringLiteral("</nav>"),
        QStringLiteral("<table>"),
        QStringLiteral("</table>"),
        QStringLiteral("<tr>"),
        QStringLiteral("</tr>"),
        QStringLiteral("<td>"),
        QStringLiteral("<th>"),
        QStringLiteral("</p>"),
        QStringLiteral("&amp;"),
        QStringLiteral("&"),
        QStringLiteral("lt;"),
        QStringLiteral("Word."),
        QStringLiteral("<tables>"),
        QStringLiteral("<imgx>"),
        QStringLiteral("<h1"),
        QStringLiteral("<header>"),
        QStringLiteral("<!--"),
        QStringLiteral("-->"),
        QStringLiteral("<?"),
        QStringLiteral("?>"),
        QStringLiteral("<![CDATA["),
        QStringLiteral("]]>"),
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<pre>"),
        QStringLiteral("</pre>"),
        QStringLiteral("\t"),
        QStringLiteral("\r\n"),
        QStringLiteral("</p \n"),
        QStringLiteral("</pre\t"),
    };
    QRandomGenerator random(1221);
    for (int round = 0; round < 8000; ++round) {
        QString text;
        const int length = int(random.bounded(1, 14));
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(pieces.size())];
        const ConvertedText expected = byPatterns(text);
        const ConvertedText actual = htmlToText(text, std::nullopt, std::nullopt);
        const std::string shown = QString(text).replace(u'\n', QStringLiteral("\\n")).toStdString();
        ASSERT_EQ(actual.text, expected.text) << shown;
        ASSERT_EQ(actual.imageSlots, expected.imageSlots) << shown;
    }
}

} // namespace
