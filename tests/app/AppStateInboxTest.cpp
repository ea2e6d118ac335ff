/*
 * Puts items into the shared inbox folder, has the app state consume them by id and checks three
 * things: whether a reading or an import starts, which handoff phases are recorded, and whether
 * the item's folder is still there. A text item is deleted before the call returns, while a file
 * item stays until its import has ended, well or badly. Items whose record does not fit their
 * folder are refused and left in place. Unchanged readingRequest() values serve as proof that
 * nothing was started.
 */
#include "AppStateFixture.h"
#include "model/TextPipeline.h"
#include "shared/handoff/SharedInbox.h"
#include "support/BytesRead.h"
#include "support/HandoffRecorder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <filesystem>

namespace oravel::test {
namespace {

using Kind = ImportActivity::Kind;
using Phase = ShareHandoffPhase;

// An empty id gives the inbox folder itself, which SetUp() uses to clear it. The container must
// exist, as its optional path is read unchecked.
QString itemFolder(const QString &id)
{
    return *SharedInbox::containerURL() + QStringLiteral("/Inbox/") + id;
}

class AppStateInboxTest : public AppStateFixture {
protected:
    // The inbox lies in a folder shared by the tests, so leftovers are removed before the state is
    // built and could come across them.
    void SetUp() override
    {
        QDir(itemFolder(QString())).removeRecursively();
        makeState();
    }
    // Also true at once when no import was ever started, so a test that depends on one checks its
    // kind or its result too.
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !state->importActivity().isActive(); }, 10000);
    }
    // The file is closed before the deposit so that its bytes are written out by then. A failed
    // deposit gives an empty id, which the callers check for.
    QString depositFile(const QString &name, const QByteArray &body)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        return SharedInbox::deposit(std::nullopt, QUrl::fromLocalFile(file.fileName())).value_or(QString());
    }

    // Cleared right before consumeInbox() where a test compares whole lists, so that phases from
    // the preparation do not count.
    HandoffRecorder recorder;
};

// One row of the parameterised test: the shared text and the kind of import it must lead to.
struct TextItemCase {
    const char *name;
    QString text;
    Kind kind;
};

// GoogleTest finds this by its name and argument type and prints the row's name in messages in
// place of its raw contents.
void PrintTo(const TextItemCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateInboxTextTest : public AppStateInboxTest, public testing::WithParamInterface<TextItemCase> { };

// Nothing is awaited between the call and the checks, so the deletion must happen within
// consumeInbox() itself. The text is in memory by then and the folder is no longer needed.
TEST_P(AppStateInboxTextTest, StartsTheReadingAndDeletesTheItemAtOnce)
{
    const auto id = SharedInbox::deposit(GetParam().text, std::nullopt);
    ASSERT_TRUE(id.has_value());
    recorder.clear();
    state->consumeInbox(*id);
    EXPECT_EQ(state->importActivity().kind(), GetParam().kind);
    EXPECT_FALSE(QFileInfo::exists(itemFolder(*id)));
    EXPECT_TRUE(state->consumingInboxIDs().isEmpty());
    EXPECT_EQ(recorder.phases(), (QList { Phase::inboxRequested, Phase::inboxRead }));

    // A second wake-up finds nothing left.
    recorder.clear();
    state->consumeInbox(*id);
    EXPECT_EQ(recorder.phases(), (QList { Phase::inboxRequested, Phase::inboxMissing }));
    // The import was merely meant to start. The reset abandons it, and settle() lets it wind down
    // before the fixture goes.
    state->resetForNewReading();
    settle();
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateInboxTextTest,
    testing::Values(TextItemCase { "Text", QStringLiteral("Shared words to read."), Kind::text },
        TextItemCase { "Link", QStringLiteral("http://127.0.0.1:9/page"), Kind::webpage }),
    [](const testing::TestParamInfo<TextItemCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateInboxTest, SharedTextBecomesAReadingFromShared)
{
    const auto id
        = SharedInbox::deposit(QStringLiteral("  A note that was shared with the program.\n"), std::nullopt);
    ASSERT_TRUE(id.has_value());
    state->consumeInbox(*id);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(state->heldReading().cloud.reading);
    EXPECT_EQ(state->heldReading().cloud.reading->sourceDescription, QStringLiteral("Shared"));
}

// The import reads the file from the item's folder, so deleting it early would take the file away.
// While the id is listed as being consumed, another wake-up is recorded as a duplicate and starts
// no second import.
TEST_F(AppStateInboxTest, FileItemStaysUntilItsImportEnds)
{
    const QString id = depositFile(QStringLiteral("notes.txt"), "A text file handed over by a companion.");
    ASSERT_FALSE(id.isEmpty());
    recorder.clear();
    state->consumeInbox(id);
    EXPECT_EQ(state->importActivity().kind(), Kind::file);
    EXPECT_TRUE(QFileInfo::exists(itemFolder(id)));

    // Woken again while the file is imported: nothing more happens.
    state->consumeInbox(id);
    EXPECT_TRUE(state->consumingInboxIDs().contains(id));
    ASSERT_TRUE(waitIdle());
    // The import can turn inactive before the item is cleaned up, so the end of consuming is
    // awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->consumingInboxIDs().isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(itemFolder(id)));
    ASSERT_TRUE(state->heldReading().cloud.reading);
    EXPECT_EQ(state->heldReading().cloud.reading->sourceDescription, QStringLiteral("notes.txt"));
    EXPECT_EQ(recorder.phases(),
        (QList { Phase::inboxRequested, Phase::inboxRead, Phase::inboxRequested, Phase::duplicateInbox,
            Phase::filePreparationFinished }));
}

// The content is no valid book, so the import fails with a message. The item must go all the same,
// or each further wake-up would run into the same failure.
TEST_F(AppStateInboxTest, FailedFileImportStillDeletesTheItem)
{
    const QString id = depositFile(QStringLiteral("book.epub"), "not really");
    ASSERT_FALSE(id.isEmpty());
    state->consumeInbox(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(itemFolder(id)); }, 5000));
    EXPECT_TRUE(state->statusMessage().has_value());
    EXPECT_TRUE(state->consumingInboxIDs().isEmpty());
    EXPECT_TRUE(recorder.phases().contains(Phase::filePreparationFinished));
}

// The record is written by hand: its id fits the folder, so it is accepted, but it carries no
// text. Such an item can never lead to a reading and is therefore removed.
TEST_F(AppStateInboxTest, ItemWithNeitherTextNorFileStartsNothingButIsDeleted)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(itemFolder(id));
    QFile record(itemFolder(id) + QStringLiteral("/item.json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(R"({"id":")" + id.toLatin1() + R"(","kind":"text","createdAt":1})");
    record.close();
    const QUuid request = state->readingRequest();
    state->consumeInbox(id);
    EXPECT_EQ(state->readingRequest(), request);
    EXPECT_FALSE(state->importActivity().isActive());
    EXPECT_FALSE(QFileInfo::exists(itemFolder(id)));
}

// A text past the ceiling is refused with its sentence before its record is read: the record
// is a sparse file, so reading it would cost no disk but every byte.
TEST_F(AppStateInboxTest, TextPastTheCeilingIsRefusedUnread)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(itemFolder(id));
    QFile record(itemFolder(id) + QStringLiteral("/item.json"));
    // One byte above the limit is the smallest size that must be refused.
    ASSERT_TRUE(record.open(QIODevice::WriteOnly) && record.resize(SharedInbox::recordSizeLimit + 1));
    record.close();
    const QUuid request = state->readingRequest();
    const qint64 before = bytesReadSoFar();
    state->consumeInbox(id);
    // The bound of 1 MiB leaves room for small reads that have nothing to do with the record.
    EXPECT_LT(bytesReadSoFar() - before, 1 << 20);
    EXPECT_EQ(state->statusMessage(), TextPipeline::PipelineError::textTooLarge().errorDescription());
    EXPECT_EQ(state->readingRequest(), request);
    EXPECT_FALSE(state->importActivity().isActive());
}

TEST_F(AppStateInboxTest, MissingOrForeignItemsStartNothing)
{
    const QUuid request = state->readingRequest();
    // The unknown UUID gives two phases, requested and missing. The path and the empty id stop
    // after the first, which makes the four phases expected below.
    for (const QString &id : QStringList { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
             QStringLiteral("../Sessions"), QString() })
        state->consumeInbox(id);
    EXPECT_EQ(state->readingRequest(), request);
    EXPECT_FALSE(state->importActivity().isActive());
    // Only a UUID is looked up at all.
    EXPECT_EQ(recorder.phases(),
        (QList { Phase::inboxRequested, Phase::inboxMissing, Phase::inboxRequested, Phase::inboxRequested }));
}

// A record that names another item, or a file that is not directly in the item's folder, is not
// acted on. Nothing is deleted either, and the phases end with the request.
TEST_F(AppStateInboxTest, RefusedItemsStayInTheirFolderWithNoFurtherPhase)
{
    // A null fileName leaves that field out of the record altogether.
    const struct {
        const char *name;
        const char *recordID; // nullptr: the folder's own
        const char *fileName;
    } cases[] = {
        { "another item's record", "4C7B2A1E-0000-4000-8000-000000000001", nullptr },
        { "the parent folder", nullptr, ".." },
        { "the folder itself", nullptr, "." },
        { "a path", nullptr, "sub/notes.txt" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The nested file really exists, so "sub/notes.txt" is refused for being a path and not
        // because the file is missing.
        QDir().mkpath(itemFolder(id) + QStringLiteral("/sub"));
        QFile copy(itemFolder(id) + QStringLiteral("/sub/notes.txt"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("Words in a nested folder.");
        copy.close();
        QFile record(itemFolder(id) + QStringLiteral("/item.json"));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        const QByteArray recordID = c.recordID ? QByteArray(c.recordID) : id.toLatin1();
        // For "sub/notes.txt" this gives the piece ,"fileName":"sub/notes.txt" with its leading
        // comma, so the record stays valid JSON with or without it.
        const QByteArray fileName
            = c.fileName ? R"(,"fileName":")" + QByteArray(c.fileName) + '"' : QByteArray();
        record.write(R"({"id":")" + recordID + R"(","kind":"file")" + fileName + R"(,"createdAt":1})");
        record.close();
        recorder.clear();
        const QUuid request = state->readingRequest();
        state->consumeInbox(id);
        // Gives a wrongly started import or a late deletion the time to show.
        settle();
        EXPECT_EQ(recorder.phases(), QList { Phase::inboxRequested });
        EXPECT_EQ(state->readingRequest(), request);
        EXPECT_TRUE(QFileInfo::exists(itemFolder(id) + QStringLiteral("/item.json")));
        EXPECT_TRUE(QFileInfo::exists(itemFolder(id) + QStringLiteral("/sub/notes.txt")));
        EXPECT_TRUE(state->consumingInboxIDs().isEmpty());
    }
}

// Unlike a refused item, this one has a valid record, so it is read and its import begins. The
// missing file shows up there, and the item is cleaned up like after any failed import.
TEST_F(AppStateInboxTest, AFileThatIsGoneFailsInTheImportAndTheItemIsDeleted)
{
    const QString id = depositFile(QStringLiteral("notes.txt"), "Words that were handed over.");
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(QFile::remove(itemFolder(id) + QStringLiteral("/notes.txt")));
    recorder.clear();
    state->consumeInbox(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(itemFolder(id)); }, 5000));
    EXPECT_TRUE(state->statusMessage().has_value());
    EXPECT_EQ(recorder.phases(),
        (QList { Phase::inboxRequested, Phase::inboxRead, Phase::filePreparationFinished }));
}

// Both items were deposited just now and differ in the modification time of their folders alone,
// so that time decides. The limit lies between 6 and 8 days.
TEST_F(AppStateInboxTest, StartUpRemovesItemsOlderThanAnyReadingIsKept)
{
    const auto old = SharedInbox::deposit(QStringLiteral("old"), std::nullopt);
    const auto recent = SharedInbox::deposit(QStringLiteral("recent"), std::nullopt);
    ASSERT_TRUE(old && recent);
    // File times are counted on the clock of the file system library, so the present is taken from
    // that clock too.
    const auto clock = std::filesystem::file_time_type::clock::now();
    // Set after the deposit, because writing the record into the folder would renew its time.
    std::filesystem::last_write_time(
        QFile::encodeName(itemFolder(*old)).toStdString(), clock - std::chrono::hours(24 * 8));
    std::filesystem::last_write_time(
        QFile::encodeName(itemFolder(*recent)).toStdString(), clock - std::chrono::hours(24 * 6));
    startAndWait();
    EXPECT_FALSE(QFileInfo::exists(itemFolder(*old)));
    EXPECT_TRUE(QFileInfo::exists(itemFolder(*recent)));
}

} // namespace
} // namespace oravel::test
