#include "import/PdfPageLines.h"

#include "import/PdfText.h"

#include <QStringList>
#include <cmath>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;

// How far apart two left edges may be and still be one column of text, in points.
constexpr double sameLeftEdge = 2.0;

bool isBulletGlyph(QStringView word)
{
    // Private-use code points are the bullets of symbol fonts (Symbol, Wingdings).
    static constexpr QStringView glyphs = u"•◦▪▫‣∙●○■□►▶➢➤✓✔⁃\uF0A7\uF0B7\uF0D8\uF0FC";
    return word.size() == 1 && glyphs.contains(word[0]);
}

bool startsWithBullet(const PdfPageText &page, const PdfLine &line)
{
    return isBulletGlyph(page.words[line.first].text);
}

// The text of the line without its first word.
QString afterFirstWord(const PdfPageText &page, const PdfLine &line)
{
    return line.text.sliced(page.words[line.first].text.size()).trimmed();
}

} // namespace

QString linesWithListItems(const PdfPageText &page, const QList<PdfLine> &lines)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!startsWithBullet(page, lines[i])) {
            out.append(lines[i].text);
            continue;
        }
        const bool alone = lines[i].second < 0;
        // A bullet with no text of its own to take is not read.
        if (alone && (i + 1 == lines.size() || startsWithBullet(page, lines[i + 1])))
            continue;
        QStringList item { alone ? lines[i + 1].text : afterFirstWord(page, lines[i]) };
        const double left = alone ? lines[i + 1].left : page.words[lines[i].second].box.left();
        qsizetype next = alone ? i + 2 : i + 1;
        while (next < lines.size() && !startsWithBullet(page, lines[next])
            && std::abs(lines[next].left - left) <= sameLeftEdge)
            item.append(lines[next++].text);
        // One line, so that the reading takes it all as the item; broken words are joined first.
        out.append(u"\u2022 "_s + repairHyphenation(item.join(u'\n')).replace(u'\n', u' '));
        i = next - 1;
    }
    return out.join(u'\n');
}

} // namespace oravel::TextPipeline
