#include "platform/rtf/RtfReader.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace oravel;

namespace {

struct RtfCase {
    const char *name;
    QByteArray rtf;
    const char *text; // UTF-8
};

TEST(RtfReader, plainText)
{
    const RtfCase cases[] = {
        { "unicode with fallback", "{\\rtf1\\ansi caf\\u233?s}", "cafés" },
        { "uc2 skips two fallback chars", "{\\rtf1{\\uc2 \\u8364XX end}}", "€ end" },
        { "uc0 skips nothing", "{\\rtf1\\uc0 \\u8364 !}", "€!" },
        { "surrogate pair from negative values", "{\\rtf1 \\u-10179?\\u-8704?}", "😀" },
        { "hex through cp1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "café €" },
        { "hex through cp1251", "{\\rtf1\\ansi\\ansicpg1251 \\'e9}", "й" },
        { "binary data in a picture", "{\\rtf1 A{\\pict\\bin3 {}}}B}", "AB" },
        { "binary data in the body", "{\\rtf1 A\\bin2 ZZB}", "AB" },
        { "nested groups", "{\\rtf1 {\\b bold {\\i both}} plain}", "bold both plain" },
        { "skipped destinations",
            "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0;}{\\*\\generator Writer;}"
            "{\\*\\unknown hidden}{\\stylesheet{\\s1 Heading;}}Body}",
            "Body" },
        { "field result kept", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} after}",
            "link after" },
        { "paragraphs and breaks", "{\\rtf1 one\\par two\\line three\\tab four\\par}",
            "one\n\ntwo\nthree\tfour\n\n" },
        { "bullet and numbered items",
            "{\\rtf1 {\\pard \\bullet \\tx360\\tab Support\\par}{\\listtext 2.\\tab}Next\\par"
            "{\\pntext\\'b7\\tab}Dot\\par{\\listtext\\u-3913 ?\\tab}Symbol\\par a)\\tab Label\\par}",
            "• Support\n\n2. Next\n\n• Dot\n\n• Symbol\n\na) Label\n\n" },
        { "a tab after a word is no list", "{\\rtf1 Name\\tab Value\\par}", "Name\tValue\n\n" },
        { "headings by outline level and by style",
            "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}{\\s2 Title Two\\outlinelevel1;}}"
            "{\\pard \\outlinelevel0 \\b Support\\par}{\\pard Looking for help?\\par}"
            "\\pard\\s1 Styled\\par\\pard\\s2 Second\\par\\pard\\s0 Body\\par}",
            "# Support\n\nLooking for help?\n\n# Styled\n\n## Second\n\nBody\n\n" },
        { "paragraphs inside cells stay in the row and prose follows after a blank line",
            "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\par a\\cell B\\cell\\row\\pard After\\par}",
            "A a\tB\n\nAfter\n\n" },
        { "table",
            "{\\rtf1\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row\\trowd\\cellx1000\\cellx2000 C\\cell "
            "D\\cell\\row}",
            "A\tB\nC\tD\n" },
        { "escapes and source line ends", "{\\rtf1 \\{x\\}\\\\\r\nnext}", "{x}\\next" },
        { "quotes and dashes", "{\\rtf1 \\ldblquote a\\rdblquote  \\emdash  b}", "“a” — b" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfReader::plainText(c.rtf), QString::fromUtf8(c.text)) << c.name;
}

TEST(RtfReader, refusesOtherData)
{
    EXPECT_EQ(RtfReader::plainText("plain text"), std::nullopt);
    EXPECT_EQ(RtfReader::plainText(" {\\rtf1 x}"), std::nullopt);
    EXPECT_EQ(RtfReader::plainText(QByteArray()), std::nullopt);
}

TEST(RtfReader, capsGroupDepth)
{
    const QByteArray deep = "{\\rtf1 " + QByteArray(RtfReader::maximumGroupDepth + 10, '{') + "x";
    EXPECT_EQ(RtfReader::plainText(deep), std::nullopt);
    const QByteArray fine = "{\\rtf1 " + QByteArray(100, '{') + "x" + QByteArray(101, '}');
    EXPECT_EQ(RtfReader::plainText(fine), QStringLiteral("x"));
}

} // namespace
