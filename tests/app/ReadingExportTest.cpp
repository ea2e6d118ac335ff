/*
 * Checks how a reading's stored audio pieces become one MP3 file, with a LocalStore in a temporary
 * folder and a fake save panel that supplies the answer. A save looks for sentences that name
 * audio, asks the panel with a name made from the title, then joins the stored bytes and writes
 * them. Tests set panel.answer before calling save, because save asks the panel while it runs. The
 * file name, the choice between two copies of a reading and the error texts are tested on their
 * own.
 */
#include "app/ReadingExport.h"

#include "FakeSavePanel.h"
#include "model/LocalStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;
using Kind = ReadingExport::Error::Kind;
using oravel::test::FakeSavePanel;

namespace {

const QString readingID = u"7C1F4A52-0B7E-4E53-9B1A-3D2C5E6F7A80"_s;

// Gives empty bytes when the file cannot be opened, so a missing export fails the comparison with
// the expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Four sentences; `named` gives the sentences whose audio file name is set.
ListeningSession reading(const QList<qint64> &named)
{
    ListeningSession session { .id = readingID, .title = u"Weekend plans"_s };
    for (qint64 index = 0; index < 4; ++index)
        session.sentences.append(Sentence { .id = index, .text = u"Sentence."_s });
    // Indexes the list directly, so the values must lie in 0 to 3. For example, 2 sets
    // "sentence-2.mp3" on the third sentence.
    for (qint64 index : named)
        session.sentences[index].audioFileName = u"sentence-%1.mp3"_s.arg(index);
    return session;
}

class ReadingExportTest : public testing::Test {
protected:
    // The order of these members matters: the store is built on container, and the exporter on the
    // store and the panel.
    QTemporaryDir container;
    QTemporaryDir destinationFolder;
    LocalStore store { [this] { return std::optional(container.path()); } };
    FakeSavePanel panel;
    ReadingExport exporter { store, panel };
    QString destination = destinationFolder.filePath(u"out.mp3"_s);

    void storeAudio(qint64 index, const QByteArray &bytes)
    {
        ASSERT_TRUE(store.writeAudio(bytes, readingID, index));
    }
};

TEST_F(ReadingExportTest, JoinsSlotFilesInSentenceOrderSkippingMissingOnes)
{
    // Stored in reverse, so that "FIRSTTHIRD" can come only from the order of the sentences, not
    // from the order of writing.
    storeAudio(3, "THIRD");
    storeAudio(0, "FIRST");
    panel.answer = destination;
    // Sentence 2 names a file that is not there.
    EXPECT_EQ(exporter.save(reading({ 0, 2, 3 })), ReadingExport::Outcome::saved);
    EXPECT_EQ(readFile(destination), "FIRSTTHIRD");
    EXPECT_EQ(panel.proposed, QStringList { u"Weekend plans.mp3"_s });
}

TEST_F(ReadingExportTest, NameOutsideTheStoreFormIsNotReadAsAPath)
{
    storeAudio(0, "FIRST");
    // QFile creates no folders, so this needs the Sessions folder that storing the first piece has
    // made.
    QFile outside(QDir(container.path()).filePath(u"Sessions/secret.mp3"_s));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("SECRET");
    outside.close();
    ListeningSession session = reading({ 0, 1 });
    // Taken as a path from the reading's own folder, this would lead to the file written above.
    // The export must skip the sentence and keep just "FIRST".
    session.sentences[1].audioFileName = u"../secret.mp3"_s;
    panel.answer = destination;
    EXPECT_EQ(exporter.save(session), ReadingExport::Outcome::saved);
    EXPECT_EQ(readFile(destination), "FIRST");
}

struct FailureCase {
    const char *name;
    QList<qint64> named;
    bool storesAudio;
    bool destinationWritable;
    // Must be set in each row, since the test dereferences it.
    std::optional<Kind> error;
    // Whether the failure comes after the panel. A reading in which no sentence names audio fails
    // before the user is asked; missing pieces and a failed write show up afterwards.
    bool panelShown;
};

void PrintTo(const FailureCase &row, std::ostream *os)
{
    *os << row.name;
}

// Joins the export fixture with the row parameter, so each row gets its own store, panel and
// folders.
class ReadingExportFailureTest : public ReadingExportTest,
                                 public testing::WithParamInterface<FailureCase> { };

TEST_P(ReadingExportFailureTest, ReportsWhatWentWrongAndWritesNothing)
{
    const FailureCase &row = GetParam();
    if (row.storesAudio)
        storeAudio(0, "FIRST");
    // The unwritable answer lies in a folder that does not exist, which makes the write fail
    // without changing permissions.
    panel.answer
        = row.destinationWritable ? destination : destinationFolder.filePath(u"missing/folder/out.mp3"_s);
    const auto result = exporter.save(reading(row.named));
    // Stops the test here, as the next line needs a result that holds an error.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, *row.error);
    EXPECT_EQ(panel.proposed.size(), row.panelShown ? 1 : 0);
    EXPECT_FALSE(QFile::exists(destination));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadingExportFailureTest,
    testing::Values(FailureCase { "NoSentenceNamesAudio", {}, true, true, Kind::noDownloadableAudio, false },
        FailureCase { "AudioFolderGone", { 0, 1 }, false, true, Kind::nothingSynthesized, true },
        FailureCase { "WriteFails", { 0 }, true, false, Kind::writeFailed, true }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(ReadingExportTest, CancellingThePanelWritesNothing)
{
    storeAudio(0, "FIRST");
    // panel.answer was never set, which the export takes as the user cancelling. That is an
    // outcome, not an error.
    EXPECT_EQ(exporter.save(reading({ 0 })), ReadingExport::Outcome::cancelled);
    EXPECT_TRUE(QDir(destinationFolder.path()).isEmpty());
}

TEST_F(ReadingExportTest, WithoutAContainerNothingIsSynthesized)
{
    // The store has no folder at all, yet the sentence names audio and the panel answers, so this
    // ends like a reading whose pieces are gone.
    LocalStore noContainer { [] { return std::optional<QString>(); } };
    panel.answer = destination;
    const auto result = ReadingExport(noContainer, panel).save(reading({ 0 }));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::nothingSynthesized);
}

TEST(ReadingExportMessages, AreTheUsersSentences)
{
    EXPECT_EQ(ReadingExport::Error { Kind::noDownloadableAudio }.errorDescription(),
        u"There\u2019s no downloadable audio for this reading yet."_s);
    EXPECT_EQ(ReadingExport::Error { Kind::nothingSynthesized }.errorDescription(),
        u"Nothing synthesized yet to download."_s);
    EXPECT_EQ(ReadingExport::Error { Kind::writeFailed }.errorDescription(),
        u"Couldn\u2019t save the MP3 file. Choose another folder and try again."_s);
}

TEST(ReadingExportExamined, PrefersThePlayersCopyOfTheSameReading)
{
    // Two copies with the same id: the listed one names no audio, the played one names it for
    // sentence 0. The played copy is chosen while the ids match; with another id, or no played
    // copy, the listed one stays.
    const ListeningSession listed = reading({});
    ListeningSession played = reading({ 0 });
    EXPECT_FALSE(ReadingExport::hasDownloadableAudio(listed));
    EXPECT_EQ(ReadingExport::examined(listed, played), played);
    EXPECT_TRUE(ReadingExport::hasDownloadableAudio(ReadingExport::examined(listed, played)));

    played.id = u"another"_s;
    EXPECT_EQ(ReadingExport::examined(listed, played), listed);
    EXPECT_EQ(ReadingExport::examined(listed, std::nullopt), listed);
}

struct NameCase {
    const char *name;
    QString title;
    QString proposed;
};

void PrintTo(const NameCase &row, std::ostream *os)
{
    *os << row.name;
}

class ProposedFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(ProposedFileNameTest, IsASafeNameFromTheTitle)
{
    EXPECT_EQ(ReadingExport::proposedFileName(GetParam().title), GetParam().proposed);
}

// Slashes and NULs go first, then leading dots: "/../x" becomes "..x" and then "x". In the other
// order the dots would survive behind the slash. "./.." becomes "..." and then nothing, so
// "Reading" stands in. The ending is added even to "talk.mp3".
INSTANTIATE_TEST_SUITE_P(Rows, ProposedFileNameTest,
    testing::Values(NameCase { "Plain", u"Weekend plans"_s, u"Weekend plans.mp3"_s },
        NameCase { "AlreadyMp3", u"talk.mp3"_s, u"talk.mp3.mp3"_s },
        NameCase { "Slashes", u"a/b/c"_s, u"abc.mp3"_s }, NameCase { "Nul", QString(u"a\0b"_s), u"ab.mp3"_s },
        NameCase { "LeadingDots", u"..hidden.txt"_s, u"hidden.txt.mp3"_s },
        NameCase { "DotsAfterSlash", u"/../x"_s, u"x.mp3"_s },
        NameCase { "InnerDotsKept", u"v1.2 notes"_s, u"v1.2 notes.mp3"_s },
        NameCase { "NothingLeft", u"./.."_s, u"Reading.mp3"_s }),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

} // namespace
