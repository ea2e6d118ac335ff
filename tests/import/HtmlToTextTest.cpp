#include "import/HtmlToText.h"

#include "ConversionSupport.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using oravel::test::blocksOf;
using oravel::test::marker;

namespace {

ConvertedText convert(const char *html)
{
    return htmlToText(QString::fromUtf8(html), std::nullopt, std::nullopt);
}

QStringList strings(std::initializer_list<QString> items)
{
    return QStringList(items);
}

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(HtmlToText, snippets)
{
    const struct {
        const char *name;
        const char *html;
        QStringList blocks;
    } cases[] = {
        { "removed elements, head kept",
            "<head><title>T</title></head><body><script>var x;</script><style>p{}</style><nav>Menu</nav>"
            "<header>Top</header><p>Hello</p><footer>Bottom</footer><p>World</p>",
            strings({ s("T Hello"), s("World") }) },
        { "start tag that begins with a removed name", "<p>A</p><navigation>gone</nav><p>B</p>",
            strings({ s("A"), s("B") }) },
        { "br is a space", "<p>One<br>two</p>", strings({ s("One two") }) },
        { "list items are paragraphs", "<ul><li>a</li><li>b</li></ul>", strings({ s("a"), s("b") }) },
        { "heading with a reference", "<h3>Fish &amp; Chips</h3><p>Text</p>",
            strings({ s("# Fish & Chips"), s("Text") }) },
        { "empty heading writes nothing", "<h2> <b></b> </h2><p>Text</p>", strings({ s("Text") }) },
        { "mismatched heading levels are not a heading", "<h2>Title</h3>", strings({ s("Title") }) },
        { "table with caption",
            "<table><caption>Prices</caption><tr><th>Item</th><th>Cost</th></tr><tr><td>Tea</td><td>2</td></"
            "tr></table>",
            strings({ s("TableCaption: Prices\nItem | Cost\n--- | ---\nTea | 2") }) },
        { "narrow row: not a table", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td></tr></table>",
            strings({ s("A B"), s("1") }) },
        { "header only: not a table", "<table><tr><th>A</th><th>B</th></tr></table>", strings({ s("A B") }) },
        { "image inside a converted table disappears",
            "<table><tr><th>A</th></tr><tr><td><img src='https://x.org/a.png' "
            "alt='Chart'>1</td></tr></table>",
            strings({ s("A"), s("1") }) },
        { "figure without image stays text", "<figure><p>Quote</p><figcaption>Cap</figcaption></figure>",
            strings({ s("Quote"), s("Cap") }) },
        { "single-pass references", "a &amp;lt; b &eacute; &#233; &#39;q&#39; &nbsp;x",
            strings({ s("a &lt; b \u00e9 \u00e9 'q' x") }) },
        { "unterminated tag keeps its text", "<p>a < b and c</p>", strings({ s("a < b and c") }) },
        { "forged markers are removed", "\u00a0x \ue002ORVIMGSLOT:image-9\ue003fake\ue004 y",
            strings({ s("x ORVIMGSLOT:image-9fake y") }) },
    };
    for (const auto &c : cases) {
        const ConvertedText result = convert(c.html);
        EXPECT_EQ(blocksOf(result.text), c.blocks) << c.name;
        EXPECT_TRUE(result.imageSlots.isEmpty()) << c.name;
    }
}

TEST(HtmlToText, plainTextIsUnchanged)
{
    const QString text = QStringLiteral("Just text, no markup. Second paragraph.");
    EXPECT_EQ(htmlToText(text, std::nullopt, std::nullopt), (ConvertedText { text, {} }));
}

TEST(HtmlToText, imagesBecomeSlotsWithContext)
{
    const ConvertedText result
        = convert("<h3>Fish &amp; Chips</h3><p>Intro one. Intro two.</p>"
                  "<img src='https://x.org/a.png' alt='A plate of fish'>"
                  "<img src='https://x.org/b.png'>"
                  "<p>After both.</p><h2>Next</h2><img src=\"https://x.org/c.png\" alt=\"\">");
    EXPECT_EQ(blocksOf(result.text),
        strings(
            { s("# Fish & Chips"), s("Intro one. Intro two."), marker("image-0", "Image: A plate of fish."),
                marker("image-1", "Uncaptioned image skipped."), s("After both."), s("# Next") }));
    ASSERT_EQ(result.imageSlots.size(), 2);
    const auto &first = result.imageSlots[0];
    EXPECT_EQ(first.id, QStringLiteral("image-0"));
    EXPECT_EQ(first.src, QStringLiteral("https://x.org/a.png"));
    EXPECT_EQ(first.context.heading, QStringLiteral("Fish & Chips"));
    EXPECT_EQ(first.context.sentenceBefore, QStringLiteral("Intro two."));
    // The second image's placeholder reads as a space: the sentence after is past it.
    EXPECT_EQ(first.context.sentenceAfter, QStringLiteral("After both."));
    EXPECT_EQ(result.imageSlots[1].context.sentenceBefore, QStringLiteral("Intro two."));
}

TEST(HtmlToText, figures)
{
    const ConvertedText withAlt = convert("<figure><img src='https://x.org/1.png' alt='First'>"
                                          "<img src='https://x.org/2.png' alt='Second'>"
                                          "<figcaption>The <i>caption</i></figcaption></figure>");
    EXPECT_EQ(blocksOf(withAlt.text), strings({ marker("image-0", "Image: First."), s("The caption") }));
    ASSERT_EQ(withAlt.imageSlots.size(), 1);
    EXPECT_EQ(withAlt.imageSlots[0].altCandidates,
        (QList<ImagePipeline::AltCandidate> { { ImagePipeline::AltSource::htmlAlt, QStringLiteral("First") },
            { ImagePipeline::AltSource::figcaption, QStringLiteral("The caption") } }));

    const ConvertedText fromCaption = convert("<figure><img src='https://x.org/1.png' alt='IMG_1234'>"
                                              "<figcaption>Sales by region</figcaption></figure>");
    EXPECT_EQ(blocksOf(fromCaption.text), strings({ marker("image-0", "Image: Sales by region.") }));

    const ConvertedText discarded = convert("<p>Before.</p><figure><img src='https://x.org/1.png' alt=''>"
                                            "<figcaption>Only the caption</figcaption></figure>");
    EXPECT_EQ(blocksOf(discarded.text), strings({ s("Before."), s("Only the caption") }));
    EXPECT_TRUE(discarded.imageSlots.isEmpty());
}

TEST(HtmlToText, attributes)
{
    const auto attributes = htmlAttributes(
        u"<img SRC=\"a.png\" alt='Fish &amp; chips' width=120 data-x = \"q\" hidden alt2=\"unterminated>");
    EXPECT_EQ(attributes.value(QStringLiteral("src")), QStringLiteral("a.png"));
    EXPECT_EQ(attributes.value(QStringLiteral("alt")), QStringLiteral("Fish & chips"));
    EXPECT_EQ(attributes.value(QStringLiteral("width")), QStringLiteral("120"));
    EXPECT_EQ(attributes.value(QStringLiteral("data-x")), QStringLiteral("q"));
    EXPECT_EQ(attributes.value(QStringLiteral("alt2")), QStringLiteral("\"unterminated"));
    EXPECT_FALSE(attributes.contains(QStringLiteral("hidden")));
    EXPECT_EQ(htmlAttributes(u"<img alt=a alt=b>").value(QStringLiteral("alt")), QStringLiteral("b"));
}

TEST(HtmlToText, pixelDimensions)
{
    const struct {
        const char *value;
        std::optional<qint64> pixels;
    } cases[] = { { "120px", 120 }, { " 120 ", 120 }, { "120PX", 120 }, { "+7", 7 }, { "-3", -3 },
        { "120 px", {} }, { "50%", {} }, { "1.5", {} }, { "", {} }, { "99999999999999999999", {} } };
    for (const auto &c : cases)
        EXPECT_EQ(pixelDimension(QString::fromUtf8(c.value)), c.pixels) << c.value;
    EXPECT_EQ(pixelDimension(std::nullopt), std::nullopt);
}

ImagePipeline::ImageSlot slotWithSource(const QString &src)
{
    ImagePipeline::ImageSlot slot;
    slot.src = src;
    return slot;
}

TEST(HtmlToText, imageSources)
{
    const QString png = QString::fromLatin1(oravel::test::pngBytes(60, 50).toBase64());
    ImagePipeline::ImageSlot data = slotWithSource(QStringLiteral("data:image/png;base64,") + png);
    resolveImageSource(data, std::nullopt, std::nullopt);
    EXPECT_EQ(data.src, std::nullopt);
    ASSERT_TRUE(data.imageData);
    EXPECT_EQ(data.pixelWidth, 60);
    EXPECT_EQ(data.pixelHeight, 50);

    for (const char *src : { "data:image/svg+xml,%3Csvg%3E", "data:image/png;base64,@@@@", "data:nocomma" }) {
        ImagePipeline::ImageSlot slot = slotWithSource(QString::fromUtf8(src));
        resolveImageSource(slot, std::nullopt, std::nullopt);
        EXPECT_EQ(slot.src, std::nullopt) << src;
        EXPECT_EQ(slot.imageData, std::nullopt) << src;
    }

    ImagePipeline::ImageSlot web = slotWithSource(QStringLiteral("HTTPS://Example.org/A.png"));
    resolveImageSource(web, std::nullopt, QUrl(QStringLiteral("https://site.org/page")));
    EXPECT_EQ(web.src, QStringLiteral("HTTPS://Example.org/A.png"));

    ImagePipeline::ImageSlot relative = slotWithSource(QStringLiteral("img/a.png"));
    resolveImageSource(relative, std::nullopt, QUrl(QStringLiteral("https://site.org/docs/page.html")));
    EXPECT_EQ(relative.src, QStringLiteral("https://site.org/docs/img/a.png"));
    EXPECT_EQ(relative.imageData, std::nullopt);
}

TEST(HtmlToText, localImagesStayInTheDocumentFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("doc"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/img")));
    for (const QString &path : QStringList {
             folder + QStringLiteral("/img/a b.png"), dir.filePath(QStringLiteral("outside.png")) }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oravel::test::pngBytes(80, 60));
    }
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png")));

    const struct {
        const char *src;
        bool read;
    } cases[] = { { "img/a%20b.png", true }, { "img/a b.png", true }, { "../outside.png", false },
        { "%2E%2E/outside.png", false }, { "link.png", false }, { "/dev/zero", false }, { "img", false },
        { "missing.png", false } };
    for (const auto &c : cases) {
        ImagePipeline::ImageSlot slot = slotWithSource(QString::fromUtf8(c.src));
        resolveImageSource(slot, folder, std::nullopt);
        EXPECT_EQ(slot.imageData.has_value(), c.read) << c.src;
        EXPECT_EQ(slot.src, QString::fromUtf8(c.src)) << c.src;
        if (c.read) {
            EXPECT_EQ(slot.pixelWidth, 80) << c.src;
        }
    }
}

} // namespace
