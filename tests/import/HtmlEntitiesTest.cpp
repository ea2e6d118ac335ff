#include "import/HtmlEntities.h"

#include "import/HtmlToText.h"

#include <gtest/gtest.h>

using namespace oravel::TextPipeline;

namespace {

TEST(HtmlEntities, DecodesNamedAndNumericReferences)
{
    const struct {
        const char *name;
        const char16_t *text;
        const char16_t *decoded;
        EntityPlace place = EntityPlace::text;
    } cases[] = {
        { "named", u"a&mdash;b &eacute;&hellip; &Uuml;", u"a\u2014b \u00e9\u2026 \u00dc" },
        { "two code points", u"&NotEqualTilde;", u"\u2242\u0338" },
        { "decimal and hexadecimal", u"nas &#64; debian &#46; org &#x1F600; &#X41;",
            u"nas @ debian . org \U0001F600 A" },
        { "numeric without semicolon", u"&#64x", u"@x" },
        { "invalid code points", u"&#0;&#xD800;&#x110000;&#99999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "windows-1252 range", u"&#150;&#128;&#129;", u"\u2013\u20ac\u0081" },
        { "one pass only", u"&amp;lt; &amp;amp;", u"&lt; &amp;" },
        { "legacy name without semicolon", u"&copy 2024 &notit;", u"\u00a9 2024 \u00acit;" },
        { "unknown names stay", u"&bogus; & &; &#; &#x;", u"&bogus; & &; &#; &#x;" },
        { "no-break space is a plain space", u"a&nbsp;b", u"a b" },
        { "attribute keeps a legacy name before = or a letter", u"?a=1&copy=2&copyx&copy;",
            u"?a=1&copy=2&copyx\u00a9", EntityPlace::attribute },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeHtmlEntities(QStringView(c.text), c.place), QString::fromUtf16(c.decoded)) << c.name;
}

TEST(HtmlEntities, PageTextAndReadAttributesAreDecoded)
{
    const auto converted = htmlToText(
        u"<h2>Q&amp;A &ndash; 2</h2><p>It&rsquo;s &lt;here&gt;</p><img alt=\"Caf&eacute; &#8220;x&#8221;\" src=\"a.png\">"_qs,
        std::nullopt, std::nullopt);
    EXPECT_TRUE(converted.text.contains(u"# Q&A \u2013 2"_qs)) << converted.text.toStdString();
    EXPECT_TRUE(converted.text.contains(u"It\u2019s <here>"_qs)) << converted.text.toStdString();
    ASSERT_EQ(converted.imageSlots.size(), 1);
    EXPECT_EQ(converted.imageSlots[0].altCandidates.first().text, u"Caf\u00e9 \u201cx\u201d"_qs);
}

} // namespace
