/*
 * Drives the ways a reading enters AppState: the clipboard, handed-over text, a link and a file.
 * Each test builds the state through the fixture and starts an intake, whose kind can be read at
 * once from importActivity(), then waits for the work to end or gives it up with
 * resetForNewReading() and settle(). The later tests check what a newer request, a changed epoch
 * or a failing save does to an intake already under way. Where a page's content matters, a local
 * ScriptedHttpServer delays its answer, which holds the intake open long enough to interfere with
 * it.
 */
#include "AppStateFixture.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace oravel::test {
namespace {

using Kind = ImportActivity::Kind;

// One clipboard content and what it must lead to. kind stays empty exactly in the rows where found
// is false, because then no intake may have begun.
struct ClipboardCase {
    const char *name;
    // Keyed by MIME type, with the raw bytes an application would offer for it.
    QHash<QString, QByteArray> entries;
    bool found;
    std::optional<Kind> kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would print the row as raw bytes.
void PrintTo(const ClipboardCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateClipboardTest : public AppStateFixture, public testing::WithParamInterface<ClipboardCase> { };

TEST_P(AppStateClipboardTest, StartsTheMatchingIntake)
{
    const ClipboardCase &row = GetParam();
    makeState();
    clipboard.entries = row.entries;
    // No wait stands between this call and the check of the kind, so the activity has to be set
    // before readClipboard() returns.
    EXPECT_EQ(state->readClipboard(), row.found);
    EXPECT_EQ(state->importActivity().kind(), row.kind);
    if (!row.found) {
        EXPECT_EQ(state->statusMessage(), QStringLiteral("Copy text, a link, or a file to start listening."));
    }
    state->resetForNewReading(); // nothing of it goes further
    settle();
}

// BlankText holds only whitespace and counts as nothing. The link row ends in CRLF and the
// copied-file row puts the word "copy" on a line before the URL, so neither entry is usable as it
// stands. The file need not exist, since only the kind is checked.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateClipboardTest,
    testing::Values(ClipboardCase { "Nothing", {}, false, std::nullopt },
        ClipboardCase { "BlankText", { { QStringLiteral("text/plain"), " \n " } }, false, std::nullopt },
        ClipboardCase { "Text", { { QStringLiteral("text/plain"), "Read me." } }, true, Kind::text },
        ClipboardCase { "Link", { { QStringLiteral("text/uri-list"), "http://127.0.0.1:9/page\r\n" } }, true,
            Kind::webpage },
        ClipboardCase { "CopiedFile",
            { { QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///tmp/none.txt" } }, true,
            Kind::file }),
    [](const testing::TestParamInfo<ClipboardCase> &info) { return std::string(info.param.name); });

struct TextCase {
    const char *name;
    const char *text;
    std::optional<Kind> kind;
};

void PrintTo(const TextCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateTextTest : public AppStateFixture, public testing::WithParamInterface<TextCase> { };

TEST_P(AppStateTextTest, BareLinksOpenAsPagesEverythingElseIsRead)
{
    makeState();
    // Takes the same kind of decision as the clipboard rows, but from plain text alone, without a
    // MIME type to go by.
    state->startReading(QString::fromUtf8(GetParam().text), QStringLiteral("Clipboard"));
    EXPECT_EQ(state->importActivity().kind(), GetParam().kind);
    state->resetForNewReading();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Rows, AppStateTextTest,
    testing::Values(TextCase { "TrimmedLink", "\n  http://127.0.0.1:9/a  \n", Kind::webpage },
        TextCase { "WordBeforeLink", "see http://127.0.0.1:9/a", Kind::text },
        TextCase { "CapitalScheme", "HTTP://127.0.0.1:9/a", Kind::text },
        TextCase { "OtherScheme", "ftp://127.0.0.1:9/a", Kind::text }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

class AppStateIntakeTest : public AppStateFixture {
protected:
    void SetUp() override { makeState(); }
    // Runs the event loop until no import is active and returns false after ten seconds. A save
    // may still be on its way then, so a test that depends on the save's outcome needs a wait of
    // its own.
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !state->importActivity().isActive(); }, 10000);
    }
};

TEST_F(AppStateIntakeTest, BlankTextChangesNothingElse)
{
    // Gives the state a request and an activity that the blank text could disturb.
    state->startReading(QStringLiteral("x"), QStringLiteral("Clipboard"));
    const QUuid request = state->readingRequest();
    // A copy, so the later check compares with the activity as it was and not with itself.
    const ImportActivity activity = state->importActivity();
    state->startReading(QStringLiteral(" \t\n "), QStringLiteral("Clipboard"));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("There's no text to read."));
    EXPECT_EQ(state->readingRequest(), request);
    EXPECT_EQ(state->importActivity(), activity);
    // Lets the first intake finish before the fixture is taken down. Its result plays no part
    // here.
    waitIdle();
}

TEST_F(AppStateIntakeTest, PastedTextIsSavedCleanedAndHeldForConsent)
{
    // The note carries private-use characters, U+E002 to U+E004, around and after a marker-like
    // word. None from U+E000 to U+E004 may be left in any sentence.
    const QString text = QStringLiteral("First line of the note.\nIt has ") + QChar(0xE002)
        + QStringLiteral("ORVIMGSLOT:x") + QChar(0xE003) + QStringLiteral("words") + QChar(0xE004)
        + QStringLiteral(" inside.");
    state->startReading(text, QStringLiteral("Clipboard"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(state->heldReading().cloud.reading);
    // Refers into the state, so nothing below may start or reset a reading while it is in use.
    const ListeningSession &held = *state->heldReading().cloud.reading;
    EXPECT_EQ(held.sourceDescription, QStringLiteral("Clipboard"));
    EXPECT_FALSE(held.title.isEmpty());
    for (const Sentence &sentence : held.sentences) {
        for (const QChar c : sentence.text)
            EXPECT_FALSE(c.unicode() >= 0xE000 && c.unicode() <= 0xE004) << sentence.text.toStdString();
    }
    // The id also names the reading's folder, so its case matters on a case-sensitive disk.
    EXPECT_EQ(held.id, held.id.toUpper());
    ASSERT_EQ(state->sessions().size(), 1);
    EXPECT_TRUE(folderExists(held.id));
    // No consent was stored, so the reading is already listed and on disk while its playback waits
    // for the sheet.
    EXPECT_TRUE(state->showCloudProcessingConsent());
}

TEST_F(AppStateIntakeTest, ReadingThatCannotBeSavedSaysSo)
{
    // A file where the store's folder belongs: every save fails.
    QDir().mkpath(dir.filePath(QStringLiteral("container")));
    QFile blocker(dir.filePath(QStringLiteral("container/Sessions")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state->startReading(QStringLiteral("A note that will not be kept."), QStringLiteral("Clipboard"));
    ASSERT_TRUE(waitIdle());
    // The writer thread's failure comes back to the main thread.
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 5000));
    EXPECT_EQ(state->statusMessage(),
        QStringLiteral("Couldn’t save this reading. Check that there’s free space on the disk."));
}

TEST_F(AppStateIntakeTest, OnlyTheNewestOfTwoIntakesApplies)
{
    ScriptedHttpServer server;
    auto page = ScriptedHttpServer::Response::withBody(200, "text/html; charset=utf-8",
        "<html><head><title>Old page</title></head><body><p>Slow words.</p></body></html>");
    // Holds the page back so that the newer text can overtake it.
    page.headDelay = std::chrono::milliseconds(400);
    server.enqueue("/slow", page);
    // Has to be connected before the link is opened, or an early end would be missed. The signal's
    // first argument is the request of the intake that ended.
    QSignalSpy ended(state.get(), &AppState::intakeEnded);
    state->openLink(server.baseUrl().resolved(QUrl(QStringLiteral("/slow"))));
    const QUuid first = state->readingRequest();
    // The page must really be in flight before the text replaces it. Otherwise the test would only
    // show an intake dropped before it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));

    state->startReading(QStringLiteral("The newer reading wins."), QStringLiteral("Clipboard"));
    const QUuid second = state->readingRequest();
    ASSERT_NE(first, second);
    // The text finishes first, then the page arrives and is dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->heldReading().cloud.reading.has_value(); }, 5000));
    // Searches by request id because the spy records the end of either intake.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::ranges::any_of(
                ended, [&](const QList<QVariant> &args) { return args.at(0).toUuid() == first; });
        },
        10000));
    // Gives a page applied by mistake time to show up before the checks that it left no trace.
    settle();
    ASSERT_EQ(state->sessions().size(), 1);
    EXPECT_EQ(state->heldReading().cloud.reading->sourceDescription, QStringLiteral("Clipboard"));
    EXPECT_EQ(state->readingRequest(), second);
    EXPECT_FALSE(state->importActivity().isActive());
    EXPECT_FALSE(state->statusMessage());
}

TEST_F(AppStateIntakeTest, AccountChangeDuringAnIntakeDropsItsResult)
{
    ScriptedHttpServer server;
    auto page
        = ScriptedHttpServer::Response::withBody(200, "text/html", "<html><body><p>Words.</p></body></html>");
    page.headDelay = std::chrono::milliseconds(200);
    server.enqueue("/page", page);
    state->openLink(server.baseUrl().resolved(QUrl(QStringLiteral("/page"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    // Moves the generation on while the page request is open, so the result that arrives belongs
    // to an older one. It is dropped without a message, since nothing went wrong for the user.
    ++state->epoch().generation;
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(state->sessions().isEmpty());
    EXPECT_FALSE(state->heldReading().cloud.reading);
    EXPECT_FALSE(state->statusMessage());
}

TEST_F(AppStateIntakeTest, UnsupportedFileFailsWithItsSentenceThenCompletes)
{
    QFile file(dir.filePath(QStringLiteral("book.epub")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really");
    file.close();
    int completions = 0;
    // The callback checks the order: the message has to be set before completion is reported. It
    // captures the counter by reference, so the counter must outlive the wait below.
    state->openFile(QUrl::fromLocalFile(file.fileName()), [&] {
        EXPECT_TRUE(state->statusMessage().has_value());
        ++completions;
    });
    EXPECT_EQ(state->importActivity().kind(), Kind::file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 5000));
    // The sentence opens with the file's suffix in capitals: book.epub gives ".EPUB".
    EXPECT_TRUE(state->statusMessage()->startsWith(QStringLiteral(".EPUB")));
    EXPECT_FALSE(state->importActivity().isActive());
}

TEST_F(AppStateIntakeTest, FileSupersededBeforeItsTaskRunsOnlyCompletes)
{
    int completions = 0;
    state->openFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))), [&] { ++completions; });
    // Comes before the event loop runs again, so the request is replaced before the file is looked
    // at. notes.txt was never created, and the absence of a message shows that nobody tried to
    // read it. The completion still has to run, exactly once.
    state->resetForNewReading();
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(state->statusMessage());
}

} // namespace
} // namespace oravel::test
