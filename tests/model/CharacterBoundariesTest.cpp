#include "model/TableDetection.h"
#include "model/UnicodeText.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

// Positions where the boundaries differ from QTextBoundaryFinder's, at most a few.
QList<qsizetype> disagreements(const QString &text)
{
    const UnicodeText::CharacterBoundaries boundaries(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> out;
    for (qsizetype i = 0; i <= text.size() && out.size() < 5; ++i) {
        finder.setPosition(i);
        if (boundaries.isBoundary(i) != finder.isAtBoundary())
            out.append(i);
    }
    return out;
}

QString hex(const QString &text, qsizetype around)
{
    QString out;
    for (qsizetype i = std::max<qsizetype>(0, around - 2); i < std::min(text.size(), around + 2); ++i)
        out += u"%1 "_s.arg(int(text[i].unicode()), 4, 16, QChar(u'0'));
    return out;
}

// Every BMP character beside each kind of neighbour: the shortcut must never skip a
// position where QTextBoundaryFinder joins two characters.
TEST(CharacterBoundaries, AgreeWithTheBoundaryFinderForEveryCharacter)
{
    const char16_t neighbours[] = { u'a', u'\r', u'\n', 0x0001, 0x0300, 0x200D, 0x200C, 0x0E33, 0x0903,
        0x0600, 0x0D4E, 0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01, 0x094D, 0x0915, 0x00A9, 0xFF9E, 0x0E01 };
    for (const char16_t neighbour : neighbours) {
        QString text;
        text.reserve(2 * 0x10000);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            text += QChar(neighbour);
            text += QChar(char16_t(c));
        }
        const QList<qsizetype> wrong = disagreements(text);
        EXPECT_TRUE(wrong.isEmpty()) << "beside U+" << std::hex << int(neighbour) << " at "
                                     << hex(text, wrong.value(0)).toStdString();
    }
}

// The Unicode grapheme test strings, where a package ships them.
TEST(CharacterBoundaries, AgreeWithTheBoundaryFinderOnTheUnicodeTestStrings)
{
    QFile file(u"/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "GraphemeBreakTest.txt (Debian package unicode-data) is not installed";
    int lines = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QList<char32_t> points;
        for (const QString &field : line.split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint value = field.toUInt(&ok, 16);
            if (ok)
                points.append(value);
        }
        const QString text = QString::fromUcs4(points.constData(), points.size());
        EXPECT_TRUE(disagreements(text).isEmpty()) << line.toStdString();
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

// Line ends beside scripts whose runs the boundary finder reads by rules of their own: there
// a CR LF inside the run is two characters, elsewhere one.
TEST(CharacterBoundaries, AgreeWithTheBoundaryFinderAroundLineEnds)
{
    const QString texts[] = {
        u"a\r\nb"_s,
        u"\u0e01\u0e33\r\n"_s, // Thai SARA AM, CR LF
        u"\u0e01\u0e33\r"_s, // ... CR alone
        u"\u0e01\u0e33\nx"_s, // ... LF alone
        u"\u0e81\u0eb3\r\n\u0e81"_s, // Lao SARA AM
        u"\r\n\u0e01\u0e33"_s, // a line end before the first Thai character
        u"x\u0e01\u0e33 \r\n. a\r\nb"_s, // in the Thai run, then in a Latin one
        u"\u0928\u092e\u0938\u094d\u0924\u0947\u0964\r\n\u0905"_s, // Devanagari
        u"\u65e5\u672c\u3002\r\n\u6771"_s, // Japanese
        u"\u1780\u17d2\u1780\r\n"_s, // Khmer
        u"caf\u00e9\r\n\r\n"_s,
    };
    for (const QString &text : texts)
        EXPECT_TRUE(disagreements(text).isEmpty()) << hex(text, disagreements(text).value(0)).toStdString();
    EXPECT_EQ(UnicodeText::characterCount(u"a\r\nb"), 3);
    EXPECT_EQ(UnicodeText::characterCount(u"\u65e5\r\n\u672c"), 3);
}

TEST(CharacterBoundaries, ThaiClusterIsOneCharacter)
{
    EXPECT_EQ(UnicodeText::characterCount(u"\u0e01\u0e33"), 1);
    EXPECT_EQ(UnicodeText::characterCount(u"\u0e81\u0eb3x"), 2);
    // A snippet never cuts the cluster: 53 clusters of 6 bytes fit in 160 bytes only as 26.
    QString text;
    for (int i = 0; i < 53; ++i)
        text += u"\u0e01\u0e33"_s;
    EXPECT_EQ(TableDetection::contextSnippet(text), text.first(52));
}

} // namespace
