/*
 * Makes writes fail partway by capping the file size, then checks that the old file is untouched
 * and the caller is told. The same test runs over three writers: saving a reading, saving a
 * sentence's audio and changing a setting. Each row first writes a small old file, then tries a
 * larger one under the limit, then repeats it without the limit to show that only the limit stood
 * in the way. Further tests call writeFileAtomically directly for links, file mode and a missing
 * folder.
 */
#include "platform/files/AtomicWrite.h"

#include "model/LocalStore.h"
#include "platform/settings/SettingsStore.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oravel;
using namespace oravel::test;
using namespace Qt::StringLiterals;

namespace {

// Below Qt's 16 KiB write buffer, where a buffered write only fails at the
// flush, and well past the child's file-size limit.
constexpr qsizetype newSize = 12 * 1024;
constexpr rlim_t fileSizeLimit = 1024;

const QString readingID = u"6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB"_s;

// A file that cannot be opened gives the same empty result as an empty one, so a caller that
// compares contents must first know that the file holds something.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ListeningSession readingOf(int sentences)
{
    const QDateTime at(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    ListeningSession session { .id = readingID,
        .title = u"Title"_s,
        .sourceDescription = u"Clipboard"_s,
        .createdAt = at,
        .lastPlayedAt = at };
    // The count sets the file size. With 150 sentences the texts alone come to 10 × 18 + 90 × 19 +
    // 50 × 20 = 2890 bytes, past the 1024-byte limit before any JSON around them.
    for (int i = 0; i < sentences; ++i)
        session.sentences.append(
            Sentence { .id = i, .text = u"Sentence number %1."_s.arg(i), .segmentIndex = i });
    return session;
}

struct WriterCase {
    const char *name;
    QString file; // relative to the folder, the file a failed write must keep
    std::function<bool(const QString &folder)> writeOld;
    std::function<bool(const QString &folder)> writeNew;
};

void PrintTo(const WriterCase &row, std::ostream *os)
{
    *os << row.name;
}

LocalStore storeIn(const QString &folder)
{
    // The lambda holds its own copy of folder, so the store does not depend on the caller's string
    // staying alive.
    return LocalStore([folder] { return std::optional(folder); });
}

class AtomicWriteUnderLimitTest : public testing::TestWithParam<WriterCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(AtomicWriteUnderLimitTest, FailedWriteKeepsTheOldFileAndReportsIt)
{
    const WriterCase &row = GetParam();
    ASSERT_TRUE(row.writeOld(dir.path()));
    const QString path = dir.filePath(row.file);
    const QByteArray old = contents(path);
    // Without this check a wrong path in the row would compare empty with empty further down and
    // pass.
    ASSERT_FALSE(old.isEmpty());
    // Hidden files are listed too, so that a temporary file left behind by the failed write would
    // show up in the comparison.
    const QStringList before = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);

    // The writer has to report the failure itself. The limit applies in the child, which leaves
    // this process free to repeat the write below.
    EXPECT_EQ(resultUnderFileSizeLimit(fileSizeLimit, [&] { return row.writeNew(dir.path()); }), false);
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), before);

    // Without the limit the same write goes through.
    EXPECT_TRUE(row.writeNew(dir.path()));
    EXPECT_GT(contents(path).size(), fileSizeLimit);
    // Keeps the rows honest: at 16 KiB or more the write buffer could spill early, and the failure
    // would no longer come at the flush.
    EXPECT_LT(contents(path).size(), 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteUnderLimitTest,
    testing::Values(WriterCase { "ReadingSave", u"Sessions/"_s + readingID + u"/session.json"_s,
                        [](const QString &folder) { return storeIn(folder).save(readingOf(1)); },
                        [](const QString &folder) { return storeIn(folder).save(readingOf(150)); } },
        WriterCase { "ReadingAudio", u"Sessions/"_s + readingID + u"/sentence-4.mp3"_s,
            [](const QString &folder) {
                return storeIn(folder).writeAudio("old audio", readingID, 4).has_value();
            },
            [](const QString &folder) {
                return storeIn(folder).writeAudio(QByteArray(newSize, 'a'), readingID, 4).has_value();
            } },
        WriterCase { "Settings", u"settings.json"_s,
            [](const QString &folder) {
                // Each step builds a new SettingsStore, so the second write has to start from what
                // the first one put on disk.
                return SettingsStore(folder + u"/settings.json"_s).setString(u"speed"_s, u"1.5"_s);
            },
            [](const QString &folder) {
                return SettingsStore(folder + u"/settings.json"_s)
                    .setString(u"big"_s, QString(newSize, u'x'));
            } }),
    [](const testing::TestParamInfo<WriterCase> &info) { return std::string(info.param.name); });

TEST(AtomicWriteTest, AudioThatCannotBeWrittenLeavesNoFile)
{
    QTemporaryDir dir;
    const LocalStore store = storeIn(dir.path());
    // The reading must exist first, since its folder is looked up below and is where the audio
    // would go.
    ASSERT_TRUE(store.save(readingOf(1)));
    const QString folder = *store.sessionDirectory(readingID);
    EXPECT_EQ(resultUnderFileSizeLimit(fileSizeLimit,
                  [&] { return store.writeAudio(QByteArray(newSize, 'a'), readingID, 9).has_value(); }),
        false);
    // Comparing the whole listing rules out both a partial sentence-9.mp3 and a leftover temporary
    // file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"session.json"_s });
}

TEST(AtomicWriteTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"elsewhere"_s), link = dir.filePath(u"settings.json"_s);
    ASSERT_TRUE(writeFileAtomically(target, "kept"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(writeFileAtomically(link, "new"));
    // The link's own name must now hold a regular file. Writing through the link would have kept
    // it and changed elsewhere instead.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(link), "new");
    EXPECT_EQ(contents(target), "kept");
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(link).constData(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicWriteTest, MissingFolderFailsWithTheSystemError)
{
    QTemporaryDir dir;
    const auto written = writeFileAtomically(dir.filePath(u"missing/file"_s), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::no_such_file_or_directory);
}

} // namespace
