/*
 * Checks how a selection offered in several formats becomes one file or one text, and what the
 * program does with it. The first test feeds a table of items through selectionMimeData() and
 * ServiceSelection::read(). The others go through the delegate, whose two entry points return the
 * refusal sentence, or nothing when the selection is accepted. Accepted work starts later from the
 * event loop, so those tests let events run or wait for the store or the status message.
 */
#include "app/ServiceSelection.h"

#include "AppDelegateFixture.h"
#include "import/HtmlToText.h"

#include <QQuickWindow>
#include <QTest>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// The data stays raw bytes, so a row can hold text that is not valid UTF-8.
SelectionItem item(const char *type, const QByteArray &data)
{
    return { QString::fromLatin1(type), data };
}

struct SelectionCase {
    const char *name;
    SelectionItems items;
    // Empty where the selection holds nothing to read.
    std::optional<ServiceSelection> expected;
};

TEST(ServiceSelection, ReadsTheRichestReadableFormat)
{
    const QByteArray rtf = "{\\rtf1\\ansi Rich {\\b words} here.}";
    const QByteArray html = "<h1>Notes</h1><p>Hello there.</p>";
    // The converter's text as it returns it.
    const QString converted
        = TextPipeline::htmlToText(QString::fromLatin1(html), std::nullopt, std::nullopt).text;
    // Together the rows fix the order HTML, RTF, files, plain text, and a format that yields no
    // text gives way to the next. Two rows list the plain text first although it loses, so the
    // order in which formats are offered doesn't decide.
    const QList<SelectionCase> cases = {
        { "files: the first one", { item("text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n") },
            ServiceSelection::file(QUrl(u"file:///tmp/a.txt"_s)) },
        { "a link alone is nothing", { item("text/uri-list", "https://example.com/page\r\n") },
            std::nullopt },
        { "a link with its text reads the text",
            { item("text/uri-list", "https://example.com/page\r\n"), item("text/plain", "example.com/page") },
            ServiceSelection::fromText(u"example.com/page"_s) },
        { "text keeps its blanks", { item("text/plain", "  Hello there.\n") },
            ServiceSelection::fromText(u"  Hello there.\n"_s) },
        { "HTML wins over plain text", { item("text/plain", "plain"), item("text/html", html) },
            ServiceSelection::fromText(converted) },
        { "HTML of only an image falls to RTF",
            { item("text/html", "<img src=\"x.png\">"), item("text/rtf", rtf) },
            ServiceSelection::fromText(u"Rich words here."_s) },
        { "HTML that is no UTF-8 falls to plain text",
            { item("text/html", "<p>\xff\xfe</p>"), item("text/plain", "fallback") },
            ServiceSelection::fromText(u"fallback"_s) },
        { "rich text only", { item("application/rtf", rtf) },
            ServiceSelection::fromText(u"Rich words here."_s) },
        { "RTF wins over files", { item("text/rtf", rtf), item("text/uri-list", "file:///tmp/a.txt") },
            ServiceSelection::fromText(u"Rich words here."_s) },
        { "files win over plain text",
            { item("text/plain", "a.txt"), item("text/uri-list", "file:///tmp/a.txt") },
            ServiceSelection::file(QUrl(u"file:///tmp/a.txt"_s)) },
        { "blank text", { item("text/plain", " \n\t ") }, std::nullopt },
        { "empty", {}, std::nullopt },
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data = selectionMimeData(c.items);
        ASSERT_TRUE(data);
        const std::optional<ServiceSelection> read = ServiceSelection::read(*data);
        // Ends the test on a mismatch, so the expected value is there whenever the one below is
        // compared with it.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.expected) << '"' << read->text.toStdString() << '"';
        }
    }
}

using ReadSelectionTest = AppDelegateFixture;

TEST_F(ReadSelectionTest, NothingReadableAnswersTheSentenceAndStartsNothing)
{
    const QString sentence = u"Select readable text or a supported document and try again."_s;
    // 25 MiB is 25 times 1,048,576, or 26,214,400 bytes, so the last row is a single byte over the
    // limit.
    const QList<std::pair<const char *, SelectionItems>> refused = {
        { "empty", {} },
        { "only an image", { item("image/png", "\x89PNG") } },
        { "larger than 25 MiB", { item("text/plain", QByteArray(26'214'401, 'a')) } },
    };
    for (const auto &[name, items] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(delegate->handleServiceRequest(items), sentence);
        // Work would start from the event loop, so without letting events run first the check
        // below would pass even if something had been queued.
        settle();
        EXPECT_FALSE(state->importActivity().isActive());
    }
}

TEST_F(ReadSelectionTest, AHandedOverRefusalIsShownInTheRunningProgram)
{
    const QString sentence = u"Select readable text or a supported document and try again."_s;
    QStringList notified;
    delegate->setNotifier([&notified](const QString &body) { notified.append(body); });
    // Not shown yet, so the first refusal meets a hidden window.
    QQuickWindow window;
    delegate->applicationDidFinishLaunching(&window);

    // The window hidden (closed to the tray): a notification as well.
    EXPECT_EQ(delegate->handleHandedOverSelection({}), sentence);
    EXPECT_EQ(state->statusMessage(), sentence);
    EXPECT_EQ(notified, QStringList { sentence });

    // Cleared so that the next check can't pass on the message left by the first refusal.
    state->setStatusMessage(std::nullopt);
    window.show();
    EXPECT_EQ(delegate->handleHandedOverSelection({ item("image/png", "\x89PNG") }), sentence);
    EXPECT_EQ(state->statusMessage(), sentence);
    // Still the one from before: with the window visible the status message is enough.
    EXPECT_EQ(notified.size(), 1);

    // Something readable says nothing.
    state->setStatusMessage(std::nullopt);
    window.hide();
    EXPECT_EQ(delegate->handleHandedOverSelection({ item("text/plain", "Words.") }), std::nullopt);
    EXPECT_EQ(state->statusMessage(), std::nullopt);
    EXPECT_EQ(notified.size(), 1);
    // Lets events run while the window and the list, both locals the delegate was given, still
    // exist.
    settle();
}

TEST_F(ReadSelectionTest, SelectedTextBecomesAReadingLabelledSelection)
{
    storeConsent();
    EXPECT_EQ(delegate->handleServiceRequest({ item("text/plain", "The selected words are read aloud.") }),
        std::nullopt);
    // Queued: nothing starts inside the call.
    EXPECT_FALSE(state->importActivity().isActive());
    // The stored reading is the proof that the queued work ran, so the test polls the store.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !store.loadAll().isEmpty(); }, 5000));
    EXPECT_EQ(store.loadAll().first().sourceDescription, u"Selection"_s);
}

TEST_F(ReadSelectionTest, ASelectedFileIsOpened)
{
    // An empty file of this type is enough, because the expected outcome is a message that names
    // the type.
    const QString path = dir.filePath(u"selected.epub"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // The file's name comes along as plain text, as a file manager may offer it; the file has to
    // win, or the name itself would be read aloud.
    EXPECT_EQ(
        delegate->handleServiceRequest({ item("text/uri-list", uri), item("text/plain", "selected.epub") }),
        std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 5000));
    // Shows that the file was opened and judged by its type, and not taken as text.
    EXPECT_TRUE(state->statusMessage()->startsWith(u".EPUB"_s));
}

} // namespace
} // namespace oravel::test
