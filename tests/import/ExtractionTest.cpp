#include "ConversionSupport.h"
#include "QtPrinters.h"
#include "import/TextPipelineExtraction.h"
#include "model/TextPipeline.h"
#include "support/Async.h"
#include "support/BytesRead.h"
#include "support/ReplyDestructionWatch.h"
#include "support/ScriptedHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using Kind = FileImportError::Kind;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORAVEL_TEST_DATA "/import/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class ExtractionTest : public testing::Test {
protected:
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(oravel::test::writtenFile(dir, name, bytes));
    }

    static QString sentenceOf(const ImportResult<Extracted> &result)
    {
        return result ? QString() : FileImportError::userMessage(result.error());
    }

    QTemporaryDir dir;
};

TEST_F(ExtractionTest, textFiles)
{
    const auto readme = extractFile(write(QStringLiteral("README"), "Plain words.\n"));
    ASSERT_TRUE(readme);
    EXPECT_EQ(*readme, (Extracted { QStringLiteral("README"), QStringLiteral("Plain words.\n"), {} }));

    const auto dotted = extractFile(
        write(QStringLiteral("report.final.txt"), "x \xee\x80\x82ORVIMGSLOT:a\xee\x80\x83y\xee\x80\x84"));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->title, QStringLiteral("report.final"));
    EXPECT_EQ(dotted->text, QStringLiteral("x ORVIMGSLOT:ay")); // forged marker characters removed

    EXPECT_EQ(sentenceOf(extractFile(write(QStringLiteral("latin.txt"), "caf\xe9"))),
        FileImportError::userMessage(SystemError::of(FileErrorCode::readInapplicableStringEncoding)));
}

// A pipe named like a document would block a reader that opened it plainly,
// for ever; every kind refuses it at once.
TEST_F(ExtractionTest, pipesOfEveryKindAreRefusedWithoutBlocking)
{
    for (const char *name : { "x.pdf", "x.txt", "x.html", "x.md", "x.rtf", "x.docx", "x.png" }) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const auto result = extractFile(QUrl::fromLocalFile(path));
        EXPECT_FALSE(result) << name;
    }
}

TEST_F(ExtractionTest, pdfFiles)
{
    const auto report = extractFile(write(QStringLiteral("Report.PDF"), fixture("three-pages.pdf")));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->title, QStringLiteral("Report"));
    EXPECT_TRUE(report->text.startsWith(QStringLiteral("Body text of page 1.")));
    EXPECT_TRUE(report->imageSlots.isEmpty());

    const struct {
        const char *fixture;
        Kind kind;
    } failures[] = { { "blank.pdf", Kind::pdfWithoutText }, { "locked.pdf", Kind::passwordProtectedPDF },
        { "damaged.pdf", Kind::unreadablePDF } };
    for (const auto &f : failures) {
        EXPECT_EQ(sentenceOf(extractFile(write(QString::fromUtf8(f.fixture), fixture(f.fixture)))),
            FileImportError::of(f.kind).errorDescription())
            << f.fixture;
    }
}

TEST_F(ExtractionTest, imageFiles)
{
    for (const char *name : { "photo.jpg", "icon.png" }) {
        const QByteArray bytes = fixture(name);
        const auto result = extractFile(write(QString::fromUtf8(name), bytes));
        ASSERT_TRUE(result) << name;
        // Even a discarded image keeps its marker and slot, to be described later.
        EXPECT_EQ(result->text, oravel::test::marker("image-0", "Uncaptioned image skipped.")) << name;
        ASSERT_EQ(result->imageSlots.size(), 1) << name;
        const ImagePipeline::ImageSlot &slot = result->imageSlots[0];
        EXPECT_EQ(slot.source, ImagePipeline::Source::imageFile);
        EXPECT_EQ(slot.src, QString::fromUtf8(name));
        EXPECT_EQ(slot.imageData, bytes);
        EXPECT_EQ(slot.context, ImagePipeline::Context {});
    }
    EXPECT_EQ(sentenceOf(extractFile(write(QStringLiteral("fake.png"), "not an image"))),
        FileImportError::of(Kind::unreadableImage).errorDescription());
}

TEST_F(ExtractionTest, rtfHtmlAndMarkdownFiles)
{
    const auto rtf
        = extractFile(write(QStringLiteral("letter.rtf"), "{\\rtf1\\ansi Dear caf\\'e9\\par Bye}"));
    ASSERT_TRUE(rtf);
    EXPECT_EQ(rtf->text, QStringLiteral("Dear café\n\nBye"));
    EXPECT_EQ(sentenceOf(extractFile(write(QStringLiteral("fake.rtf"), "plain"))),
        FileImportError::userMessage(SystemError::of(FileErrorCode::readUnknown)));

    write(QStringLiteral("chart.png"), oravel::test::pngBytes(200, 100));
    const auto html
        = extractFile(write(QStringLiteral("page.htm"), "<h1>Sales</h1><p>Rose.</p><img src=\"chart.png\">"));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->title, QStringLiteral("page"));
    ASSERT_EQ(html->imageSlots.size(), 1);
    EXPECT_TRUE(html->imageSlots[0].imageData);
    EXPECT_EQ(html->imageSlots[0].context.heading, QStringLiteral("Sales"));

    const auto markdown
        = extractFile(write(QStringLiteral("notes.markdown"), "# Notes\n\n![Chart of sales](chart.png)\n"));
    ASSERT_TRUE(markdown);
    EXPECT_TRUE(markdown->text.startsWith(QStringLiteral("# Notes\n\n")));
    ASSERT_EQ(markdown->imageSlots.size(), 1);
    EXPECT_EQ(markdown->imageSlots[0].pixelWidth, 200);
}

TEST_F(ExtractionTest, refusedBeforeReading)
{
    for (const char *name : { "old.doc", "book.epub" }) {
        const auto result = extractFile(write(QString::fromUtf8(name), "x"));
        ASSERT_FALSE(result);
        EXPECT_TRUE(std::holds_alternative<FileImportError>(result.error().error)) << name;
    }
}

// Past the bound, a file of any text kind is refused with the ceiling's sentence before it
// is read: the files are sparse, so reading them would cost no disk but every byte.
TEST_F(ExtractionTest, textKindsPastTheBoundAreRefusedUnread)
{
    for (const char *name :
        { "big.txt", "big.md", "big.markdown", "big.html", "big.htm", "big.rtf", "README" }) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(textFileSizeLimit + 1)) << name;
        file.close();
        const qint64 before = oravel::test::bytesReadSoFar();
        const auto result = extractFile(QUrl::fromLocalFile(path));
        const qint64 read = oravel::test::bytesReadSoFar() - before;
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(sentenceOf(result), PipelineError::textTooLarge().errorDescription()) << name;
        EXPECT_LT(read, 1 << 20) << name;
        QFile::remove(path);
    }
}

TEST(TitleForPastedText, titles)
{
    const struct {
        const char *text;
        const char *title;
    } cases[] = {
        { "## One two three four five six seven eight nine ten eleven ##\nBody",
            "One two three four five six seven eight" },
        { "  \n   \n ", "Reading" },
        { "", "Reading" },
        { "\xee\x80\x82ORVIMGSLOT:image-0\xee\x80\x83Image: A red car.\xee\x80\x84 and more",
            "Image: A red car. and more" },
        { "\n\nFirst   line here\nSecond", "First line here" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(titleForPastedText(QString::fromUtf8(c.text)), QString::fromUtf8(c.title)) << c.text;
}

using Response = oravel::test::ScriptedHttpServer::Response;

TEST(ExtractWebPage, readsAnyStatusAndResolvesImages)
{
    oravel::test::ScriptedHttpServer server;
    server.enqueue("/docs/page",
        Response::withBody(404, "text/html", "<h1>Gone</h1><img src=\"img/a.png\" alt=\"Map of the bay\">"));
    const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/docs/page")));
    const auto result = oravel::test::await(extractWebPage(url));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(result->imageSlots.size(), 1);
    EXPECT_EQ(result->imageSlots[0].src, url.resolved(QUrl(QStringLiteral("img/a.png"))).toString());
    EXPECT_FALSE(result->imageSlots[0].imageData);
    EXPECT_TRUE(result->text.contains(QStringLiteral("# Gone")));
}

TEST(ExtractWebPage, titleIsTheHostAsWritten)
{
    const struct {
        const char *address;
        const char *title;
    } cases[] = {
        { "https://Docs.EXAMPLE.org:8443/guide?x#y", "Docs.EXAMPLE.org" },
        { "http://user:pw@xn--bcher-kva.example/", "xn--bcher-kva.example" },
        { "http://b\u00fccher.example/", "b\u00fccher.example" },
        { "http://[::1]:8080/", "::1" },
        { "https://host.example", "host.example" },
    };
    for (const auto &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(webPageTitle(QUrl(address, QUrl::StrictMode), address), QString::fromUtf8(c.title))
            << c.address;
    }
    EXPECT_EQ(webPageTitle(QUrl(QStringLiteral("https://Example.org/"))), QStringLiteral("example.org"));
    EXPECT_EQ(webPageTitle(QUrl(QStringLiteral("file:///tmp/x"))), QStringLiteral("Web page"));
}

TEST(ExtractWebPage, bodyIsDecodedAsDeclared)
{
    const struct {
        const char *contentType;
        const char *body;
        const char *text;
    } cases[] = {
        { "text/html; charset=latin1", "caf\xe9", "caf\u00e9" },
        { "text/html; charset=\"Windows-1252\"", "\x93quoted\x94", "\u201cquoted\u201d" },
        // A server's default that does not fit gives way to the page's own.
        { "text/html; charset=utf-8", "<meta charset=iso-8859-15>\xa4", " \u20ac" },
        { "text/html", "caf\xe9", "" },
    };
    oravel::test::ScriptedHttpServer server;
    for (const auto &c : cases) {
        server.enqueue("/page", Response::withBody(200, c.contentType, c.body));
        const auto result
            = oravel::test::await(extractWebPage(server.baseUrl().resolved(QUrl(QStringLiteral("/page")))));
        ASSERT_TRUE(result) << c.contentType;
        EXPECT_EQ(result->text, QString::fromUtf8(c.text)) << c.contentType;
    }
}

TEST(ExtractWebPage, transportFailures)
{
    oravel::test::ScriptedHttpServer server;
    Response stalled = Response::withBody(200, "text/html", "<p>start");
    stalled.end = Response::End::stall;
    server.enqueue("/stall", stalled);
    const auto timedOut
        = oravel::test::await(extractWebPage(server.baseUrl().resolved(QUrl(QStringLiteral("/stall"))),
            { .inactivity = std::chrono::milliseconds(300) }));
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(std::holds_alternative<DescribedError>(timedOut.error().error));

    const auto fileUrl = oravel::test::await(extractWebPage(QUrl(QStringLiteral("file:///etc/passwd"))));
    ASSERT_FALSE(fileUrl);
    EXPECT_EQ(FileImportError::userMessage(fileUrl.error()), QStringLiteral("Protocol \"file\" is unknown"));
}

struct PageLimitCase {
    const char *name;
    Response response;
    TextPipeline::WebPageLimits limits;
    const char *sentence;
};

void PrintTo(const PageLimitCase &row, std::ostream *os)
{
    *os << row.name;
}

Response endless(Response response)
{
    response.end = Response::End::stall;
    return response;
}

// One byte every 50 ms: the inactivity time-out never fires.
Response drip()
{
    Response response = Response::withBody(200, "text/html", "<p>");
    for (int i = 0; i < 400; ++i)
        response.body.append({ "x", std::chrono::milliseconds(50) });
    return response;
}

// Bytes coming as fast as the loopback carries them, far past the limit.
Response flood()
{
    Response response = Response::withBody(200, "text/html", "<p>");
    for (int i = 0; i < 64; ++i)
        response.body.append({ QByteArray(256 * 1024, 'a'), std::chrono::milliseconds(0) });
    response.end = Response::End::stall;
    return response;
}

class ExtractWebPageLimits : public testing::TestWithParam<PageLimitCase> { };

TEST_P(ExtractWebPageLimits, LoadIsGivenUpWithItsSentence)
{
    const PageLimitCase &row = GetParam();
    oravel::test::ScriptedHttpServer server;
    server.enqueue("/page", row.response);
    const oravel::test::ReplyDestructionWatch watch;
    const auto result = oravel::test::await(
        extractWebPage(server.baseUrl().resolved(QUrl(QStringLiteral("/page"))), row.limits));
    ASSERT_FALSE(result);
    EXPECT_EQ(FileImportError::userMessage(result.error()), QString::fromUtf8(row.sentence));
    oravel::test::expectRepliesEndedFromTheEventLoop(watch);
}

using std::chrono::milliseconds;

INSTANTIATE_TEST_SUITE_P(Pages, ExtractWebPageLimits,
    testing::Values(PageLimitCase { "BodyPastTheLimit",
                        Response::withBody(200, "text/html", QByteArray(5000, 'a')), { .bodyBytes = 1000 },
                        "This web page is too large. The page-size limit is 25 MB. Try a shorter page." },
        PageLimitCase { "EndlessBodyPastTheLimit",
            endless(Response::withBody(200, "text/html", QByteArray(5000, 'a'))), { .bodyBytes = 1000 },
            "This web page is too large. The page-size limit is 25 MB. Try a shorter page." },
        PageLimitCase { "FloodPastTheLimit", flood(), { .bodyBytes = 1'000'000 },
            "This web page is too large. The page-size limit is 25 MB. Try a shorter page." },
        PageLimitCase { "SlowDrip", drip(),
            { .inactivity = milliseconds(1000), .deadline = milliseconds(3000) },
            "This web page took longer than 3 seconds to load. Try again later." }),
    [](const testing::TestParamInfo<PageLimitCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(ExtractionTest, wordFilesGoThroughTheConverter)
{
    const auto result = extractFile(write(QStringLiteral("letter.docx"), fixture("letter.docx")));
    ASSERT_TRUE(result) << FileImportError::userMessage(result.error()).toStdString();
    EXPECT_EQ(result->title, QStringLiteral("letter"));
    EXPECT_TRUE(result->text.contains(QStringLiteral("Thank you for the letter.")))
        << result->text.toStdString();
}

} // namespace
