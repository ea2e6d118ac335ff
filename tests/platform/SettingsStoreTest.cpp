/*
 * Checks that SettingsStore keeps typed values in a JSON file and copes with whatever it finds at
 * that path. Values are read back through a second store on the same path, which shows what
 * reached the disk and not just what the first one remembers. Each entry carries a type tag, and a
 * read of the wrong type or of a malformed entry gives nothing. A file that cannot be used counts
 * as empty and is moved to a .corrupt name at the first write.
 */
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    QString path() const { return dir.filePath(u"oravel/settings.json"_s); }

    // Puts bytes in place without going through the store, creating the folder first. A failed
    // ASSERT in here leaves only this helper, so the calling test would carry on.
    void writeRaw(const QByteArray &bytes) const
    {
        QDir().mkpath(dir.filePath(u"oravel"_s));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsStoreTest, EveryTypeSurvivesAReopen)
{
    {
        SettingsStore settings(path());
        EXPECT_TRUE(settings.setString(u"voiceID"_s, u"dorin"_s));
        EXPECT_TRUE(settings.setBoolean(u"interpreterOn"_s, false));
        // The largest qint64, 9223372036854775807, has no exact double, so it survives only if
        // integers are not passed through floating point.
        EXPECT_TRUE(settings.setInteger(u"big"_s, std::numeric_limits<qint64>::max()));
        EXPECT_TRUE(settings.setNumber(u"speed"_s, 1.25));
        // The explicit length of 4 matters because the first byte is zero and would end a C
        // string. The bytes are also not valid UTF-8, so they could not be stored as plain text.
        EXPECT_TRUE(settings.setData(u"consent"_s, QByteArray("\x00\xff{}", 4)));
    }
    const SettingsStore reopened(path());
    EXPECT_EQ(reopened.string(u"voiceID"_s), u"dorin"_s);
    EXPECT_EQ(reopened.boolean(u"interpreterOn"_s), false);
    EXPECT_EQ(reopened.integer(u"big"_s), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reopened.number(u"speed"_s), 1.25);
    EXPECT_EQ(reopened.data(u"consent"_s), QByteArray("\x00\xff{}", 4));
    EXPECT_EQ(reopened.string(u"missing"_s), std::nullopt);
}

TEST_F(SettingsStoreTest, ValueOfAnotherTypeReadsAsAbsent)
{
    SettingsStore settings(path());
    settings.setBoolean(u"flag"_s, true);
    settings.setInteger(u"count"_s, 3);
    settings.setString(u"text"_s, u"1.0"_s);
    EXPECT_EQ(settings.integer(u"flag"_s), std::nullopt);
    EXPECT_EQ(settings.string(u"flag"_s), std::nullopt);
    // No conversion takes place even where it would lose nothing: the integer 3 is not offered as
    // a number, nor the text 1.0 below.
    EXPECT_EQ(settings.number(u"count"_s), std::nullopt);
    EXPECT_EQ(settings.boolean(u"count"_s), std::nullopt);
    EXPECT_EQ(settings.number(u"text"_s), std::nullopt);
    EXPECT_EQ(settings.data(u"text"_s), std::nullopt);
}

TEST_F(SettingsStoreTest, MalformedEntriesReadAsAbsent)
{
    // Each bad entry breaks one rule: no type tag, a value that is not a bool, a fraction tagged
    // as integer, and text that is not valid encoded data. The last entry is sound and shows that
    // its neighbours do not spoil it.
    writeRaw(R"({"untagged": "dorin", "wrongValue": {"type": "bool", "value": 1},
                 "fraction": {"type": "integer", "value": 1.5},
                 "badData": {"type": "data", "value": "***"},
                 "good": {"type": "string", "value": "ok"}})");
    SettingsStore settings(path());
    EXPECT_EQ(settings.string(u"untagged"_s), std::nullopt);
    EXPECT_EQ(settings.boolean(u"wrongValue"_s), std::nullopt);
    EXPECT_EQ(settings.integer(u"fraction"_s), std::nullopt);
    EXPECT_EQ(settings.data(u"badData"_s), std::nullopt);
    EXPECT_EQ(settings.string(u"good"_s), u"ok"_s);
    // Entries this program cannot read are kept when it writes others.
    settings.setString(u"other"_s, u"x"_s);
    EXPECT_EQ(SettingsStore(path()).string(u"good"_s), u"ok"_s);
}

TEST_F(SettingsStoreTest, UnreadableFileIsAnEmptyStoreAndIsKeptAside)
{
    const QString corrupt = path() + u".corrupt"_s;
    writeRaw("{not json");
    {
        // An earlier .corrupt file is already there, so moving the new one aside has to replace it
        // and not fail.
        QFile older(corrupt);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older mistake");
    }
    SettingsStore settings(path());
    EXPECT_EQ(settings.string(u"voiceID"_s), std::nullopt);
    EXPECT_TRUE(settings.setString(u"voiceID"_s, u"selka"_s));
    // The second write finds a good file and must leave it where it is. Were it moved aside as
    // well, the .corrupt file would no longer hold the broken text checked below.
    EXPECT_TRUE(settings.setString(u"other"_s, u"x"_s));
    EXPECT_EQ(SettingsStore(path()).string(u"voiceID"_s), u"selka"_s);
    QFile kept(corrupt);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{not json");
}

TEST_F(SettingsStoreTest, ReadableFileIsNotKeptAsideAndIsWrittenPrivately)
{
    writeRaw(R"({"voiceID": {"type": "string", "value": "dorin"}})");
    // Starts from a wider mode, so that 0600 at the end can only come from the store's own write.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    SettingsStore settings(path());
    EXPECT_TRUE(settings.setBoolean(u"flag"_s, true));
    EXPECT_FALSE(QFileInfo::exists(path() + u".corrupt"_s));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

struct StandInCase {
    const char *name;
    std::function<bool(const QString &path)> make;
};

void PrintTo(const StandInCase &row, std::ostream *os)
{
    *os << row.name;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class StandInForSettingsFile : public SettingsStoreTest, public testing::WithParamInterface<StandInCase> { };

TEST_P(StandInForSettingsFile, IsAnEmptyStoreAndIsMovedAsideAtTheFirstWrite)
{
    // The make functions create only the file itself, so its folder has to be there already.
    QDir().mkpath(dir.filePath(u"oravel"_s));
    ASSERT_TRUE(GetParam().make(path()));
    SettingsStore settings(path());
    // This read has to come back at all: opening a FIFO for reading can block until a writer
    // appears, and /dev/zero has no end.
    EXPECT_EQ(settings.string(u"voiceID"_s), std::nullopt);
    EXPECT_TRUE(settings.setString(u"voiceID"_s, u"dorin"_s));
    EXPECT_TRUE(QFileInfo(path()).isFile());
    // Needed besides isFile, which follows links and would also accept a link to a regular file.
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(SettingsStore(path()).string(u"voiceID"_s), u"dorin"_s);
    EXPECT_TRUE(QFileInfo::exists(path() + u".corrupt"_s));
}

INSTANTIATE_TEST_SUITE_P(Settings, StandInForSettingsFile,
    testing::Values(
        StandInCase { "Fifo",
            [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
        StandInCase {
            "LinkToDevZero", [](const QString &path) { return QFile::link(u"/dev/zero"_s, path); } },
        StandInCase { "OverOneMebibyte",
            [](const QString &path) {
                QFile file(path);
                // The file is valid JSON of 1048576 spaces and two braces, 1048578 bytes in all,
                // so its size is the only reason to turn it away.
                const QByteArray padding((1 << 20), ' ');
                return file.open(QIODevice::WriteOnly) && file.write("{" + padding + "}") > 0;
            } }),
    [](const testing::TestParamInfo<StandInCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, RemoveAndNonFiniteNumbers)
{
    SettingsStore settings(path());
    settings.setNumber(u"speed"_s, 2.0);
    // JSON has no way to write infinity. The refused call must also leave the earlier 2.0 in
    // place.
    EXPECT_FALSE(settings.setNumber(u"speed"_s, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(settings.number(u"speed"_s), 2.0);
    settings.remove(u"speed"_s);
    EXPECT_EQ(settings.number(u"speed"_s), std::nullopt);
    // A fresh store shows that the removal reached the file and not only the memory of the first
    // store.
    EXPECT_EQ(SettingsStore(path()).number(u"speed"_s), std::nullopt);
}

TEST_F(SettingsStoreTest, UnwritableFileKeepsTheValueForThisProcess)
{
    // The store's folder is taken by a file, so nothing can be written.
    QFile blocker(dir.filePath(u"oravel"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore settings(path());
    // The false result says that nothing was saved, yet the value stays readable from this store
    // object for as long as it lives.
    EXPECT_FALSE(settings.setString(u"voiceID"_s, u"tavel"_s));
    EXPECT_EQ(settings.string(u"voiceID"_s), u"tavel"_s);
}

TEST(SettingsStoreShared, LivesInTheConfigFolder)
{
    // Compares the path only and stores no setting through the shared store.
    EXPECT_EQ(SettingsStore::shared().filePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/oravel/settings.json"_s);
}
