/*
 * Exercises SharedInbox on a real container folder: depositing, reading, removing by id and by
 * age, with the recorded phases checked in order. An item is a folder under "Inbox" named by an
 * upper-case UUID; it holds "item.json" and, for a shared file, a copy of it. Many tests write
 * such folders themselves to play another writer, with broken records, names that lead elsewhere
 * or links in place of folders. The container outlives each test, so the fixture empties the inbox
 * before and after, and a test that disturbs the container must restore it before TearDown.
 */
#include "shared/handoff/SharedInbox.h"

#include "support/FolderSnapshot.h"
#include "support/HandoffRecorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <filesystem>
#include <gtest/gtest.h>

using namespace oravel;
using oravel::test::HandoffRecorder;
using Phase = ShareHandoffPhase;

namespace {

// Masks the bits that a private folder must not have. Mode 0700 leaves nothing after the AND,
// while 0750 leaves the group's read and execute bits.
constexpr QFile::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QString inbox()
{
    return *SharedInbox::containerURL() + QStringLiteral("/Inbox");
}

QString itemFolder(const QString &id)
{
    return inbox() + u'/' + id;
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders, so callers can name a nested path directly. A failed ASSERT
// leaves only this function; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads the record from disk without SharedInbox::read, so no phase is recorded and none of that
// function's checks stand in the way. EXPECT is used because ASSERT cannot return from a function
// that has a result.
SharedInbox::Item storedRecord(const QString &id)
{
    const auto item = SharedInbox::Item::fromJson(readAll(itemFolder(id) + QStringLiteral("/item.json")));
    EXPECT_TRUE(item.has_value());
    return item.value_or(SharedInbox::Item {});
}

class SharedInboxTest : public testing::Test {
protected:
    void SetUp() override { QDir(inbox()).removeRecursively(); }
    void TearDown() override { QDir(inbox()).removeRecursively(); }

    // Plays the user's own files: sources to share, and targets that must stay untouched when a
    // link leads to them.
    QTemporaryDir outside;
    HandoffRecorder recorder;
};

TEST_F(SharedInboxTest, ContainerIsCreatedPrivateAndFound)
{
    const auto first = SharedInbox::containerURL();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->endsWith(QStringLiteral("/oravel/group.app.oravel.shared")));
    const QFileInfo info(*first);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & groupOrOther, QFile::Permissions());
    // Asking again finds the folder that now exists and gives the same path.
    EXPECT_EQ(SharedInbox::containerURL(), first);
}

TEST_F(SharedInboxTest, NoContainerWhenItsPlaceCannotBeCreated)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString oravelDir = base + QStringLiteral("/oravel");
    // The whole folder has to go, container included, so that a plain file can take its name and
    // block its creation.
    QDir(oravelDir).removeRecursively();
    QDir().mkpath(base);
    {
        QFile blocker(oravelDir);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(SharedInbox::containerURL().has_value());
    EXPECT_EQ(SharedInbox::deposit(QStringLiteral("text"), std::nullopt), std::nullopt);
    // A well-formed id is needed here: a malformed one is refused without any phase, and
    // readContainerUnavailable would not be recorded.
    EXPECT_EQ(SharedInbox::read(QUuid::createUuid().toString(QUuid::WithoutBraces)), std::nullopt);
    // The container is looked up before anything else, so depositStarted is not recorded.
    EXPECT_EQ(
        recorder.phases(), (QList { Phase::depositContainerUnavailable, Phase::readContainerUnavailable }));
    // Must happen before TearDown, whose inbox() dereferences the container path and needs the
    // folder to be creatable again.
    QFile::remove(oravelDir);
}

struct TextCase {
    const char *name;
    QString text;
    const char *kind;
};

void PrintTo(const TextCase &row, std::ostream *os)
{
    *os << row.name;
}

// Takes only the parameter interface, because SharedInboxTest already derives from testing::Test
// and TestWithParam would bring in a second copy of that base.
class SharedInboxTextTest : public SharedInboxTest, public testing::WithParamInterface<TextCase> { };

TEST_P(SharedInboxTextTest, StoresTheTextUnchangedWithItsKind)
{
    const TextCase &row = GetParam();
    const auto id = SharedInbox::deposit(row.text, std::nullopt);
    ASSERT_TRUE(id.has_value());
    // 32 hexadecimal digits and 4 hyphens, without braces.
    EXPECT_EQ(id->size(), 36);
    EXPECT_EQ(*id, id->toUpper());
    EXPECT_EQ(QDir(itemFolder(*id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("item.json") });
    EXPECT_EQ(QFileInfo(itemFolder(*id)).permissions() & groupOrOther, QFile::Permissions());
    // An absent file name is left out of the record altogether, not written as null.
    EXPECT_FALSE(readAll(itemFolder(*id) + QStringLiteral("/item.json")).contains("fileName"));
    const SharedInbox::Item record = storedRecord(*id);
    EXPECT_EQ(record.id, *id);
    EXPECT_EQ(record.kind, QLatin1String(row.kind));
    EXPECT_EQ(record.text, row.text);
    // secsTo() counts from the record's time to now, so this leaves a slow run almost a minute.
    EXPECT_LT(record.createdAt.secsTo(QDateTime::currentDateTimeUtc()), 60);
    EXPECT_EQ(
        recorder.phases(), (QList { Phase::depositStarted, Phase::directoryCreated, Phase::metadataSaved }));
}

// Only text that starts exactly with a lower-case web scheme is a "url". A leading blank, capitals
// in the scheme or another scheme make it "text", and the stored text is not trimmed in either
// case.
INSTANTIATE_TEST_SUITE_P(Rows, SharedInboxTextTest,
    testing::Values(TextCase { "Https", QStringLiteral("https://example.com/page?x=1"), "url" },
        TextCase { "Http", QStringLiteral("http://example.com"), "url" },
        TextCase { "LeadingBlank", QStringLiteral(" https://example.com"), "text" },
        TextCase { "SchemeInCapitals", QStringLiteral("HTTPS://example.com"), "text" },
        TextCase { "Ftp", QStringLiteral("ftp://example.com/file"), "text" },
        TextCase { "Mail", QStringLiteral("mailto:someone@example.com"), "text" },
        TextCase { "Prose", QStringLiteral("  Read this aloud.\n"), "text" },
        TextCase { "Empty", QString(), "text" }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// The id is made anew for each deposit and does not come from the content, so sharing the same
// text twice does not overwrite the first item.
TEST_F(SharedInboxTest, TwoDepositsOfOneTextMakeTwoItems)
{
    const auto first = SharedInbox::deposit(QStringLiteral("same"), std::nullopt);
    const auto second = SharedInbox::deposit(QStringLiteral("same"), std::nullopt);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(QDir(inbox()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

struct FileCase {
    const char *name;
    QString sharedName;
    QString storedName;
};

void PrintTo(const FileCase &row, std::ostream *os)
{
    *os << row.name;
}

class SharedInboxFileTest : public SharedInboxTest, public testing::WithParamInterface<FileCase> { };

// Since the record is written after the copy, a folder that has "item.json" also has its complete
// file. A reader that comes too early finds no record rather than half a file.
TEST_P(SharedInboxFileTest, CopiesTheFileAndWritesTheRecordLast)
{
    const FileCase &row = GetParam();
    const QString source = outside.filePath(row.sharedName);
    writeFile(source, "file body");
    const auto id = SharedInbox::deposit(std::nullopt, QUrl::fromLocalFile(source));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(readAll(itemFolder(*id) + u'/' + row.storedName), QByteArray("file body"));
    const SharedInbox::Item record = storedRecord(*id);
    EXPECT_EQ(record.kind, QStringLiteral("file"));
    EXPECT_EQ(record.fileName, row.storedName);
    // Searched with its quotes, so that only a key or a whole value of that name can match.
    EXPECT_FALSE(readAll(itemFolder(*id) + QStringLiteral("/item.json")).contains("\"text\""));
    EXPECT_EQ(recorder.phases(),
        (QList { Phase::depositStarted, Phase::directoryCreated, Phase::fileCopied, Phase::metadataSaved }));
    // The deposit copies; the user's file must stay where it was.
    EXPECT_TRUE(QFile::exists(source));
}

// A shared file called "item.json" would collide with the record in the same folder, so it is
// stored as "shared-item.json". Case is ignored in that comparison, because some file systems
// treat "ITEM.Json" as the same name.
INSTANTIATE_TEST_SUITE_P(Rows, SharedInboxFileTest,
    testing::Values(
        FileCase { "Ordinary", QStringLiteral("Report 2026 é.pdf"), QStringLiteral("Report 2026 é.pdf") },
        FileCase { "RecordName", QStringLiteral("item.json"), QStringLiteral("shared-item.json") },
        FileCase { "RecordNameInCapitals", QStringLiteral("ITEM.Json"), QStringLiteral("shared-item.json") }),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST_F(SharedInboxTest, CopiesAFolderTreeWithoutItsLinks)
{
    const QString tree = outside.filePath(QStringLiteral("Book.bundle"));
    writeFile(tree + QStringLiteral("/index.html"), "<p>One</p>");
    writeFile(tree + QStringLiteral("/pages/two.html"), "<p>Two</p>");
    writeFile(outside.filePath(QStringLiteral("secret.txt")), "not shared");
    // The link points at a file beside the shared folder. Following it would copy something the
    // user did not share.
    ASSERT_TRUE(QFile::link(
        outside.filePath(QStringLiteral("secret.txt")), tree + QStringLiteral("/pages/link.txt")));
    const auto id = SharedInbox::deposit(std::nullopt, QUrl::fromLocalFile(tree));
    ASSERT_TRUE(id.has_value());
    const QString copy = itemFolder(*id) + QStringLiteral("/Book.bundle");
    EXPECT_EQ(readAll(copy + QStringLiteral("/index.html")), QByteArray("<p>One</p>"));
    EXPECT_EQ(readAll(copy + QStringLiteral("/pages/two.html")), QByteArray("<p>Two</p>"));
    // exists() follows links, and the target is still there, so a link that had been copied would
    // be seen here.
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/pages/link.txt")));
    EXPECT_EQ(storedRecord(*id).fileName, QStringLiteral("Book.bundle"));
}

struct FailedCopyCase {
    const char *name;
    QUrl url;
};

void PrintTo(const FailedCopyCase &row, std::ostream *os)
{
    *os << row.name;
}

class SharedInboxFailedCopyTest : public SharedInboxTest,
                                  public testing::WithParamInterface<FailedCopyCase> { };

// The item folder is created before the copy is tried, so a failed copy has to remove it again;
// otherwise a folder without a record would stay in the inbox.
TEST_P(SharedInboxFailedCopyTest, LeavesNoItemBehind)
{
    EXPECT_EQ(SharedInbox::deposit(std::nullopt, GetParam().url), std::nullopt);
    EXPECT_TRUE(QDir(inbox()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(
        recorder.phases(), (QList { Phase::depositStarted, Phase::directoryCreated, Phase::depositFailed }));
}

// The three rows fail for different reasons: no such file, not a local file, and not an ordinary
// file. Reading "/dev/zero" never reaches an end, so a plain copy loop would not finish.
INSTANTIATE_TEST_SUITE_P(Rows, SharedInboxFailedCopyTest,
    testing::Values(
        FailedCopyCase { "MissingFile", QUrl::fromLocalFile(QStringLiteral("/nonexistent/file.pdf")) },
        FailedCopyCase { "WebLink", QUrl(QStringLiteral("https://example.com/file.pdf")) },
        FailedCopyCase { "Device", QUrl::fromLocalFile(QStringLiteral("/dev/zero")) }),
    [](const testing::TestParamInfo<FailedCopyCase> &info) { return std::string(info.param.name); });

TEST_F(SharedInboxTest, RemoveDeletesOnlyAnItemFolder)
{
    const auto id = SharedInbox::deposit(QStringLiteral("x"), std::nullopt);
    ASSERT_TRUE(id.has_value());
    const QString sessions = *SharedInbox::containerURL() + QStringLiteral("/Sessions");
    writeFile(sessions + QStringLiteral("/keep.json"), "{}");
    // Joined to the inbox path, these ids would name the inbox itself, a sibling folder and the
    // container. The form with braces is one that QUuid parses, yet no item folder is named that
    // way.
    for (const QString &bad : QStringList { QString(), QStringLiteral("../Sessions"), QStringLiteral(".."),
             QStringLiteral("{") + *id + QStringLiteral("}") })
        SharedInbox::remove(bad);
    EXPECT_TRUE(QFileInfo::exists(sessions + QStringLiteral("/keep.json")));
    EXPECT_TRUE(QFileInfo::exists(itemFolder(*id)));
    // Removing accepts the id in lower case and still finds the folder with the upper-case name.
    SharedInbox::remove(id->toLower());
    SharedInbox::remove(*id); // already gone: ignored
    EXPECT_FALSE(QFileInfo::exists(itemFolder(*id)));
    // "Sessions" lies beside "Inbox", so TearDown would not clear it.
    QDir(sessions).removeRecursively();
}

// The link carries a valid item id, so it is removed, but only as a link: deleting recursively
// through it would empty the folder it points to.
TEST_F(SharedInboxTest, RemoveUnlinksAFolderLinkWithoutEmptyingItsTarget)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    writeFile(outside.filePath(QStringLiteral("keep.txt")), "kept");
    QDir().mkpath(inbox());
    ASSERT_TRUE(QFile::link(outside.path(), itemFolder(id)));
    SharedInbox::remove(id);
    // Asks about the link itself, since exists() follows links.
    EXPECT_FALSE(QFileInfo(itemFolder(id)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
}

TEST_F(SharedInboxTest, ReadsTextAndFileItems)
{
    const auto textID = SharedInbox::deposit(QStringLiteral("Some text"), std::nullopt);
    writeFile(outside.filePath(QStringLiteral("a.txt")), "A");
    const auto fileID
        = SharedInbox::deposit(std::nullopt, QUrl::fromLocalFile(outside.filePath(QStringLiteral("a.txt"))));
    ASSERT_TRUE(textID && fileID);
    // Drops the phases of the two deposits, so that only those of reading are compared below.
    recorder.clear();

    const auto text = SharedInbox::read(*textID);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->item.text, QStringLiteral("Some text"));
    EXPECT_EQ(text->fileURL, std::nullopt);
    const auto file = SharedInbox::read(*fileID);
    ASSERT_TRUE(file.has_value());
    // The address leads to the copy inside the item, not to the file that was shared.
    EXPECT_EQ(file->fileURL, QUrl::fromLocalFile(itemFolder(*fileID) + QStringLiteral("/a.txt")));
    EXPECT_EQ(recorder.phases(), (QList { Phase::inboxRead, Phase::inboxRead }));
    EXPECT_TRUE(QFileInfo::exists(itemFolder(*textID))); // reading deletes nothing
}

// Writes the folder of an item as someone other than the deposit might have.
struct Tampered {
    const char *name;
    // Fills the item folder; the id is the folder's name.
    std::function<void(const QString &folder, const QString &id, const QString &outside)> make;
    // A record that cannot be read logs "inboxMissing"; a foreign one nothing.
    bool unreadable = false;
};

void PrintTo(const Tampered &row, std::ostream *os)
{
    *os << row.name;
}

// Writes the JSON by hand, so that it can hold ids and names a deposit would not produce. The file
// name is passed as JSON text with its own quotes, for example "\"a.txt\""; null leaves the key
// out.
void writeRecord(const QString &folder, const QString &id, const char *fileNameJson)
{
    QByteArray json = R"({"id":")" + id.toLatin1() + R"(","kind":"file")";
    if (fileNameJson)
        json += QByteArray(R"(,"fileName":)") + fileNameJson;
    writeFile(folder + QStringLiteral("/item.json"), json + R"(,"createdAt":1})");
}

// The folder holds a real "a.txt" and the record has the right id, so the file name is the only
// reason left to refuse the item. No phase is expected, as unreadable stays false.
Tampered withFileName(const char *name, const char *fileNameJson)
{
    return { name, [fileNameJson](const QString &folder, const QString &id, const QString &) {
                writeFile(folder + QStringLiteral("/a.txt"), "A");
                writeRecord(folder, id, fileNameJson);
            } };
}

Tampered unreadable(
    const char *name, std::function<void(const QString &, const QString &, const QString &)> make)
{
    return { name, std::move(make), true };
}

class SharedInboxRefusalTest : public SharedInboxTest, public testing::WithParamInterface<Tampered> { };

// Each row spoils an otherwise normal item in one way. Reading must give nothing, and it must not
// tidy up either: the folder's entries and the file outside have to be the same afterwards.
TEST_P(SharedInboxRefusalTest, RefusesAndLeavesTheItem)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    writeFile(outside.filePath(QStringLiteral("secret.txt")), "outside");
    QDir().mkpath(itemFolder(id));
    GetParam().make(itemFolder(id), id, outside.path());
    // QDir::System is needed to list links whose target is missing; without it the DanglingLink
    // row would not notice that its link had gone.
    const QStringList before
        = QDir(itemFolder(id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    EXPECT_EQ(SharedInbox::read(id), std::nullopt);
    // (An empty QList compares through a null pointer: the sizes are compared instead.)
    EXPECT_EQ(recorder.phases().size(), GetParam().unreadable ? 1 : 0);
    // Falls back to the expected phase when the list is empty, so the check matters only for rows
    // that record something.
    EXPECT_EQ(recorder.phases().value(0, Phase::inboxMissing), Phase::inboxMissing);
    EXPECT_EQ(QDir(itemFolder(id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("secret.txt"))));
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedInboxRefusalTest,
    testing::Values(unreadable("NoRecord",
                        [](const QString &folder, const QString &, const QString &) {
                            writeFile(folder + QStringLiteral("/a.txt"), "A");
                        }),
        unreadable("UndecodableRecord",
            [](const QString &folder, const QString &, const QString &) {
                writeFile(folder + QStringLiteral("/item.json"), "{\"id\":");
            }),
        Tampered { "RecordOfAnotherItem",
            [](const QString &folder, const QString &, const QString &) {
                writeRecord(folder, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), nullptr);
            } },
        Tampered { "RecordIdInOtherCase",
            [](const QString &folder, const QString &id, const QString &) {
                // The same UUID in another case is refused: the record's id must match the
                // folder's name letter for letter.
                writeRecord(folder, id.toLower(), nullptr);
            } },
        unreadable("RecordIsALink",
            [](const QString &folder, const QString &id, const QString &outside) {
                // The record behind the link is valid and has the right id, so only its being a
                // link can make it unreadable.
                writeRecord(outside, id, nullptr);
                QFile::link(outside + QStringLiteral("/item.json"), folder + QStringLiteral("/item.json"));
            }),
        unreadable("OversizedRecord",
            [](const QString &folder, const QString &id, const QString &) {
                // Valid JSON, only too large: blanks after the record.
                writeRecord(folder, id, nullptr);
                QFile record(folder + QStringLiteral("/item.json"));
                ASSERT_TRUE(record.open(QIODevice::Append));
                // JSON allows blanks after the value, so this record would decode if its size, a
                // little over 65 MiB, were not checked first.
                record.write(QByteArray(65 * 1024 * 1024, ' '));
            }),
        withFileName("ParentFolder", R"("..")"), withFileName("SameFolder", R"(".")"),
        withFileName("EmptyName", R"("")"), withFileName("PathUpwards", R"("../a.txt")"),
        withFileName("PathDownwards", R"("sub/a.txt")"), withFileName("AbsolutePath", R"("/etc/hostname")"),
        withFileName("TheRecordItself", R"("item.json")"),
        Tampered { "DanglingLink",
            [](const QString &folder, const QString &id, const QString &outside) {
                // The target is never created. This differs from a name with no entry at all,
                // which AcceptsAFileNameThatNamesNoFile expects to be accepted.
                QFile::link(outside + QStringLiteral("/gone.txt"), folder + QStringLiteral("/a.txt"));
                writeRecord(folder, id, R"("a.txt")");
            } },
        Tampered { "LinkLeadingOut",
            [](const QString &folder, const QString &id, const QString &outside) {
                QFile::link(outside + QStringLiteral("/secret.txt"), folder + QStringLiteral("/a.txt"));
                writeRecord(folder, id, R"("a.txt")");
            } },
        Tampered { "FolderLinkLeadingOut",
            [](const QString &folder, const QString &id, const QString &outside) {
                // The same rule for a folder: the name "docs" is harmless in itself, but what it
                // leads to lies outside the item.
                QFile::link(outside, folder + QStringLiteral("/docs"));
                writeRecord(folder, id, R"("docs")");
            } }),
    [](const testing::TestParamInfo<Tampered> &info) { return std::string(info.param.name); });

TEST_F(SharedInboxTest, RefusesAnItemFolderThatIsALink)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The record is complete and matches the id, so nothing but the link at the folder's level
    // stands against reading it.
    writeRecord(outside.path(), id, nullptr);
    QDir().mkpath(inbox());
    ASSERT_TRUE(QFile::link(outside.path(), itemFolder(id)));
    EXPECT_EQ(SharedInbox::read(id), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("item.json"))));
}

TEST_F(SharedInboxTest, AcceptsAFileNameThatNamesNoFile)
{
    // The import then says what is wrong with it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(itemFolder(id));
    writeRecord(itemFolder(id), id, R"("gone.txt")");
    const auto read = SharedInbox::read(id);
    ASSERT_TRUE(read.has_value());
    // The address is built from the name even though the file is missing.
    EXPECT_EQ(read->fileURL, QUrl::fromLocalFile(itemFolder(id) + QStringLiteral("/gone.txt")));
    EXPECT_EQ(recorder.phases(), QList { Phase::inboxRead });
}

TEST_F(SharedInboxTest, RefusesIdsThatAreNoUUID)
{
    const auto id = SharedInbox::deposit(QStringLiteral("x"), std::nullopt);
    ASSERT_TRUE(id.has_value());
    recorder.clear();
    // "../Inbox/" followed by the id would lead back to an item that exists, so only a check of
    // the id's form can refuse it. Malformed ids are turned away before any phase is recorded.
    for (const QString &bad :
        QStringList { QString(), QStringLiteral("../"), QStringLiteral("../Inbox/") + *id,
            QStringLiteral("{") + *id + QStringLiteral("}"), QStringLiteral("not-a-uuid") })
        EXPECT_EQ(SharedInbox::read(bad), std::nullopt) << bad.toStdString();
    EXPECT_TRUE(recorder.phases().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(itemFolder(*id)));
}

TEST_F(SharedInboxTest, RemovesItemsOlderThanTheCutoff)
{
    const auto old = SharedInbox::deposit(QStringLiteral("old"), std::nullopt);
    const auto fresh = SharedInbox::deposit(QStringLiteral("fresh"), std::nullopt);
    ASSERT_TRUE(old && fresh);
    // Its name is no UUID, so it does not count as an item and must survive however old it is.
    const QString stranger = inbox() + QStringLiteral("/notes");
    writeFile(stranger + QStringLiteral("/x"), "x");
    // Thirty days back, well past the cutoff of seven days used below.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    // Both records were created just now, so the age is taken from the folder's modification time,
    // not from createdAt. It is set after the files are written, because adding an entry to a
    // folder renews its time.
    std::filesystem::last_write_time(QFile::encodeName(itemFolder(*old)).toStdString(), past);
    std::filesystem::last_write_time(QFile::encodeName(stranger).toStdString(), past);
    SharedInbox::removeItemsOlderThan(QDateTime::currentDateTimeUtc().addDays(-7));
    EXPECT_FALSE(QFileInfo::exists(itemFolder(*old)));
    EXPECT_TRUE(QFileInfo::exists(itemFolder(*fresh)));
    EXPECT_TRUE(QFileInfo::exists(stranger));
}

} // namespace

namespace {

struct LinkedLevel {
    const char *name;
    bool containerIsLink; // else "Inbox" is
};

class LinkedInboxTest : public SharedInboxTest, public testing::WithParamInterface<LinkedLevel> { };

} // namespace

// A link at the container or "Inbox" level leads out of the container: no item is
// deposited, read, swept or removed through it, and its target keeps its mode.
TEST_P(LinkedInboxTest, NothingIsWrittenOrDeletedThroughIt)
{
    // Kept now, because containerURL() gives nothing once a link has taken the container's place.
    const QString container = *SharedInbox::containerURL();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString target
        = GetParam().containerIsLink ? outside.path() : outside.filePath(QStringLiteral("Inbox"));
    // Both cases reach this one path: a linked container adds "Inbox" and the id to the outside
    // folder, a linked inbox adds only the id to the outside "Inbox".
    const QString item = outside.filePath(QStringLiteral("Inbox/") + id);
    // A valid record, so that the item would be readable if the link were followed.
    writeFile(item + QStringLiteral("/item.json"),
        SharedInbox::Item {
            id, QStringLiteral("text"), QStringLiteral("x"), std::nullopt, QDateTime::currentDateTimeUtc() }
            .toJson());
    // Made a month old so that the sweep below, whose cutoff is now, would take it if it looked
    // through the link.
    std::filesystem::last_write_time(QFile::encodeName(item).toStdString(),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    // The hexadecimal digits stand for owner, user, group and other, so this is mode 0755. Making
    // the target private through the link would strip the last two, and the snapshot is there to
    // show it.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::Permissions(0x7755)));
    // Taken after all preparation, so any later difference comes from the calls under test.
    const QStringList before = test::folderSnapshot(outside.path());
    const QString moved = container + QStringLiteral(".real");
    if (GetParam().containerIsLink) {
        // The real container is moved aside, not deleted, to free its name for the link.
        ASSERT_TRUE(QDir().rename(container, moved));
        ASSERT_TRUE(QFile::link(outside.path(), container));
    } else {
        QDir(inbox()).removeRecursively();
        ASSERT_TRUE(QFile::link(target, inbox()));
    }

    // A linked container counts as no container at all. With a linked inbox the container is still
    // found, so the calls below must refuse at the next level.
    EXPECT_EQ(SharedInbox::containerURL().has_value(), !GetParam().containerIsLink);
    EXPECT_EQ(SharedInbox::deposit(QStringLiteral("text"), std::nullopt), std::nullopt);
    EXPECT_EQ(SharedInbox::read(id), std::nullopt);
    SharedInbox::removeItemsOlderThan(QDateTime::currentDateTimeUtc());
    SharedInbox::remove(id);
    EXPECT_EQ(test::folderSnapshot(outside.path()), before);

    // TearDown dereferences the container path, so the real folder must be back by then.
    // QFile::remove deletes the link itself and leaves its target alone.
    if (GetParam().containerIsLink) {
        QFile::remove(container);
        ASSERT_TRUE(QDir().rename(moved, container));
    } else {
        QFile::remove(inbox());
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LinkedInboxTest,
    testing::Values(LinkedLevel { "container", true }, LinkedLevel { "inbox", false }),
    [](const testing::TestParamInfo<LinkedLevel> &info) { return std::string(info.param.name); });
