#include "model/LocalStore.h"

#include "shared/handoff/SharedInbox.h"
#include "support/FolderSnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

ListeningSession reading(const QString &id, const QDateTime &lastPlayedAt)
{
    ListeningSession session { .id = id,
        .title = u"Title"_s,
        .sourceDescription = u"Clipboard"_s,
        .createdAt = lastPlayedAt.addDays(-1),
        .lastPlayedAt = lastPlayedAt };
    session.sentences = { Sentence { .id = 0, .text = u"One."_s, .segmentIndex = 0 } };
    return session;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

QByteArray sessionJson(const ListeningSession &session)
{
    return QJsonDocument(*toJson(session)).toJson(QJsonDocument::Compact);
}

QStringList ids(const QList<ListeningSession> &sessions)
{
    QStringList list;
    for (const ListeningSession &session : sessions)
        list << session.id;
    return list;
}

class LocalStoreTest : public testing::Test {
protected:
    QString sessions() const { return container.path() + u"/Sessions"_s; }
    QString folder(const QString &id) const { return sessions() + u'/' + id; }

    QTemporaryDir container;
    LocalStore store { [this] { return std::optional(container.path()); } };
};

} // namespace

TEST_F(LocalStoreTest, SavedReadingLoadsBackEqual)
{
    ListeningSession session = reading(newID(), now);
    session.sentences[0].audioFileName = u"sentence-0.mp3"_s;
    session.sentences[0].durationSeconds = 2.5;
    store.save(session);
    const auto loaded = store.loadAll();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first(), session);
    EXPECT_EQ(store.sessionDirectory(session.id), folder(session.id));
}

TEST_F(LocalStoreTest, SavingAgainReplacesTheFileAndKeepsAudio)
{
    ListeningSession session = reading(newID(), now);
    store.save(session);
    ASSERT_EQ(store.writeAudio("mp3-bytes", session.id, 0), u"sentence-0.mp3"_s);
    session.title = u"Renamed"_s;
    store.save(session);
    EXPECT_EQ(store.loadAll().first().title, u"Renamed"_s);
    EXPECT_EQ(readFile(folder(session.id) + u"/sentence-0.mp3"_s), "mp3-bytes");
    // Atomic writes leave no temporary files behind.
    EXPECT_EQ(QDir(folder(session.id)).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { u"sentence-0.mp3"_s, u"session.json"_s }));
}

TEST_F(LocalStoreTest, WriteAudioNamesTheFileByFirstSentenceAndReplacesIt)
{
    const QString id = newID();
    EXPECT_EQ(store.writeAudio("first", id, 7), u"sentence-7.mp3"_s);
    EXPECT_EQ(store.writeAudio("second", id, 7), u"sentence-7.mp3"_s);
    EXPECT_EQ(readFile(folder(id) + u"/sentence-7.mp3"_s), "second");
    EXPECT_EQ(store.writeAudio("x", id, -1), std::nullopt);
}

TEST_F(LocalStoreTest, NothingSavedYetLoadsNothing)
{
    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::hours24, now), 0);
    EXPECT_FALSE(QFileInfo::exists(sessions()));
}

TEST_F(LocalStoreTest, LatestPlayedFirstAndTiesKeepListingOrder)
{
    const QString older = newID(), newest = newID(), tieA = newID(), tieB = newID();
    store.save(reading(older, now.addDays(-3)));
    store.save(reading(tieA, now.addDays(-1)));
    store.save(reading(newest, now));
    store.save(reading(tieB, now.addDays(-1)));
    QStringList ties;
    for (const QString &name :
        QDir(sessions()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (name == tieA || name == tieB)
            ties << name;
    }
    EXPECT_EQ(ids(store.loadAll()), (QStringList { newest, ties[0], ties[1], older }));
}

struct ExpiryCase {
    const char *name;
    AutoDeletePolicy policy;
    qint64 secondsSincePlayed;
    bool deleted;

    friend void PrintTo(const ExpiryCase &row, std::ostream *out) { *out << row.name; }
};

class AutoDeleteBoundary : public LocalStoreTest, public testing::WithParamInterface<ExpiryCase> { };

TEST_P(AutoDeleteBoundary, DeletesOnlyReadingsOlderThanThePeriod)
{
    const ExpiryCase &row = GetParam();
    const QString id = newID();
    store.save(reading(id, now.addSecs(-row.secondsSincePlayed)));
    ASSERT_TRUE(store.writeAudio("a", id, 0));
    EXPECT_EQ(store.autoDelete(row.policy, now), row.deleted ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(folder(id)), !row.deleted);
}

INSTANTIATE_TEST_SUITE_P(LocalStore, AutoDeleteBoundary,
    testing::Values(ExpiryCase { "dayExactly", AutoDeletePolicy::hours24, 86400, false },
        ExpiryCase { "daySecondMore", AutoDeletePolicy::hours24, 86401, true },
        ExpiryCase { "weekExactly", AutoDeletePolicy::days7, 604800, false },
        ExpiryCase { "weekSecondMore", AutoDeletePolicy::days7, 604801, true },
        ExpiryCase { "dayOldUnderWeek", AutoDeletePolicy::days7, 86401, false },
        ExpiryCase { "playedInTheFuture", AutoDeletePolicy::hours24, -5000, false }),
    [](const testing::TestParamInfo<ExpiryCase> &info) { return std::string(info.param.name); });

// Stored entries that are not readings of this store: each is skipped by
// loadAll and left alone by autoDelete.
struct ForeignEntryCase {
    const char *name;
    QByteArray (*content)(const QString &folderName);

    friend void PrintTo(const ForeignEntryCase &row, std::ostream *out) { *out << row.name; }
};

class ForeignEntry : public LocalStoreTest, public testing::WithParamInterface<ForeignEntryCase> { };

TEST_P(ForeignEntry, IsSkippedAndKept)
{
    const QString good = newID();
    store.save(reading(good, now));
    const QString name = newID();
    writeFile(folder(name) + u"/session.json"_s, GetParam().content(name));

    EXPECT_EQ(ids(store.loadAll()), QStringList { good });
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::hours24, now.addYears(5)), 1);
    EXPECT_TRUE(QFileInfo::exists(folder(name) + u"/session.json"_s));
}

INSTANTIATE_TEST_SUITE_P(LocalStore, ForeignEntry,
    testing::Values(ForeignEntryCase { "notJson", [](const QString &) { return QByteArray("{\"id\":"); } },
        ForeignEntryCase { "fractionalSeconds",
            [](const QString &id) {
                return sessionJson(reading(id, now)).replace("12:00:00Z", "12:00:00.250Z");
            } },
        ForeignEntryCase { "missingField",
            [](const QString &id) { return sessionJson(reading(id, now)).replace("\"title\"", "\"x\""); } },
        ForeignEntryCase {
            "idDiffersFromFolder", [](const QString &) { return sessionJson(reading(newID(), now)); } },
        ForeignEntryCase { "idInOtherLetterCase",
            [](const QString &id) { return sessionJson(reading(id.toLower(), now)); } },
        ForeignEntryCase {
            "traversingID", [](const QString &) { return sessionJson(reading(u"../../victim"_s, now)); } },
        ForeignEntryCase { "traversingAudioName",
            [](const QString &id) {
                ListeningSession session = reading(id, now);
                session.sentences[0].audioFileName = u"../../victim/sentence-0.mp3"_s;
                return sessionJson(session);
            } }),
    [](const testing::TestParamInfo<ForeignEntryCase> &info) { return std::string(info.param.name); });

TEST_F(LocalStoreTest, StrayFileUnderSessionsIsSkipped)
{
    const QString good = newID();
    store.save(reading(good, now));
    writeFile(sessions() + u"/notes.txt"_s, "hello");
    EXPECT_EQ(ids(store.loadAll()), QStringList { good });
}

TEST_F(LocalStoreTest, UnsafeIDsTouchNothing)
{
    const QString victim = container.path() + u"/victim"_s;
    writeFile(victim + u"/keep.txt"_s, "keep");
    store.save(reading(newID(), now));
    for (const QString &id : { u"../victim"_s, u""_s, u"."_s, u".."_s, u"A/../../victim"_s }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(store.sessionDirectory(id), std::nullopt);
        EXPECT_EQ(store.writeAudio("x", id, 0), std::nullopt);
        store.save(reading(id, now));
        store.remove(id);
    }
    EXPECT_TRUE(QFileInfo::exists(victim + u"/keep.txt"_s));
    EXPECT_EQ(store.loadAll().size(), 1);
    EXPECT_EQ(QDir(victim).entryList(QDir::Files), QStringList { u"keep.txt"_s });
}

TEST_F(LocalStoreTest, LinkedReadingFolderIsNeitherLoadedNorWrittenAndTheSweepRemovesOnlyTheLink)
{
    const QString id = newID();
    const QString outside = container.path() + u"/outside"_s;
    const QByteArray stored = sessionJson(reading(id, now.addYears(-1)));
    writeFile(outside + u"/session.json"_s, stored);
    QDir().mkpath(sessions());
    ASSERT_TRUE(QFile::link(outside, folder(id)));

    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::days7, now), 0);
    EXPECT_FALSE(store.save(reading(id, now)));
    EXPECT_EQ(store.writeAudio("mp3", id, 0), std::nullopt);
    EXPECT_EQ(readFile(outside + u"/session.json"_s), stored);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList { u"session.json"_s });

    store.sweep(now);
    EXPECT_FALSE(QFileInfo(folder(id)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + u"/session.json"_s));
}

namespace {

void makeOld(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addDays(-30), QFileDevice::FileModificationTime));
}

struct LinkedLevel {
    const char *name;
    bool containerIsLink; // else "Sessions" is
};

class LinkedStoreFolder : public testing::TestWithParam<LinkedLevel> { };

} // namespace

// A link at the container or "Sessions" level leads out of the store: nothing
// is read, written, swept or deleted through it, and its target keeps its mode.
TEST_P(LinkedStoreFolder, NothingIsWrittenOrDeletedThroughIt)
{
    QTemporaryDir base;
    QTemporaryDir outside;
    ASSERT_EQ(::chmod(QFile::encodeName(outside.path()).constData(), 0755), 0);
    const QString kept = newID(), abandoned = newID();
    writeFile(outside.filePath(u"Sessions/"_s + kept + u"/session.json"_s),
        sessionJson(reading(kept, now.addYears(-1))));
    writeFile(outside.filePath(u"Sessions/"_s + kept + u"/.session.json.Ab12Cd"_s), "half");
    makeOld(outside.filePath(u"Sessions/"_s + kept + u"/.session.json.Ab12Cd"_s));
    QDir().mkpath(outside.filePath(u"Sessions/"_s + abandoned));
    const QStringList before = test::folderSnapshot(outside.path());

    const QString container = base.filePath(u"container"_s);
    if (GetParam().containerIsLink) {
        ASSERT_TRUE(QFile::link(outside.path(), container));
    } else {
        QDir().mkpath(container);
        ASSERT_TRUE(QFile::link(outside.filePath(u"Sessions"_s), container + u"/Sessions"_s));
    }
    const LocalStore store([container] { return std::optional(container); });
    const QDateTime later = now.addYears(2);
    EXPECT_EQ(store.sessionDirectory(kept), std::nullopt);
    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::days7, later), 0);
    EXPECT_FALSE(store.save(reading(newID(), now)));
    EXPECT_EQ(store.writeAudio("mp3", kept, 0), std::nullopt);
    store.remove(kept);
    store.sweep(later);
    EXPECT_EQ(test::folderSnapshot(outside.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Levels, LinkedStoreFolder,
    testing::Values(LinkedLevel { "container", true }, LinkedLevel { "sessions", false }),
    [](const testing::TestParamInfo<LinkedLevel> &info) { return std::string(info.param.name); });

TEST_F(LocalStoreTest, SweepRemovesTemporariesOfCutShortWritesOnceAMinuteOld)
{
    const QString id = newID();
    ASSERT_TRUE(store.save(reading(id, now)));
    const QStringList leftovers { u".session.json.Ab12Cd"_s, u".sentence-12.mp3.x9Y8z7"_s };
    const QStringList others { u".session.json.fresh1"_s, u".session.json.toolong1"_s,
        u"session.json.Ab12Cd"_s, u".notes.txt.Ab12Cd"_s };
    for (const QString &name : leftovers + others)
        writeFile(folder(id) + u'/' + name, "partial");
    for (const QString &name : leftovers + others.mid(1))
        makeOld(folder(id) + u'/' + name);

    store.sweep(QDateTime::currentDateTimeUtc());
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder(id) + u'/' + name)) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(QFileInfo::exists(folder(id) + u'/' + name)) << name.toStdString();
    EXPECT_EQ(ids(store.loadAll()), QStringList { id });
}

TEST_F(LocalStoreTest, SweepRemovesReadingFoldersLeftWithoutAReadingOnceAMinuteOld)
{
    const QString kept = newID(), abandoned = newID();
    ASSERT_TRUE(store.save(reading(kept, now)));
    ASSERT_TRUE(store.writeAudio("mp3", abandoned, 0));
    QDir().mkpath(sessions() + u"/not-a-reading"_s);
    const QDateTime created = QDateTime::currentDateTimeUtc();

    store.sweep(created.addSecs(30)); // a first save may still be under way
    EXPECT_TRUE(QFileInfo::exists(folder(abandoned)));

    store.sweep(created.addSecs(120));
    EXPECT_FALSE(QFileInfo::exists(folder(abandoned)));
    EXPECT_TRUE(QFileInfo::exists(folder(kept) + u"/session.json"_s));
    EXPECT_TRUE(QFileInfo::exists(sessions() + u"/not-a-reading"_s));
}

TEST_F(LocalStoreTest, ReadingsArePrivateAndTheSweepClosesAnOpenContainer)
{
    ASSERT_EQ(::chmod(QFile::encodeName(container.path()).constData(), 0755), 0);
    const QString id = newID();
    ASSERT_TRUE(store.save(reading(id, now)));
    ASSERT_TRUE(store.writeAudio("mp3", id, 2));
    store.sweep(now);

    EXPECT_EQ(modeOf(container.path()), 0700);
    EXPECT_EQ(modeOf(sessions()), 0700);
    EXPECT_EQ(modeOf(folder(id)), 0700);
    EXPECT_EQ(modeOf(folder(id) + u"/session.json"_s), 0600);
    EXPECT_EQ(modeOf(folder(id) + u"/sentence-2.mp3"_s), 0600);
}

// Something in place of "session.json" that would block the start or fill
// the memory if it were read like a file.
struct StandInCase {
    const char *name;
    std::function<bool(const QString &path)> make;
};

void PrintTo(const StandInCase &row, std::ostream *os)
{
    *os << row.name;
}

class StandInForSessionFile : public LocalStoreTest, public testing::WithParamInterface<StandInCase> { };

TEST_P(StandInForSessionFile, IsSkippedLikeACorruptFile)
{
    const QString good = newID(), odd = newID();
    ASSERT_TRUE(store.save(reading(good, now)));
    QDir().mkpath(folder(odd));
    ASSERT_TRUE(GetParam().make(folder(odd) + u"/session.json"_s));
    EXPECT_EQ(ids(store.loadAll()), QStringList { good });
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::hours24, now.addYears(1)), 1);
}

INSTANTIATE_TEST_SUITE_P(LocalStore, StandInForSessionFile,
    testing::Values(
        StandInCase { "Fifo",
            [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
        StandInCase {
            "LinkToDevZero", [](const QString &path) { return QFile::link(u"/dev/zero"_s, path); } },
        StandInCase { "OverTheCap",
            [](const QString &path) {
                QFile file(path); // sparse: no disk is used
                return file.open(QIODevice::WriteOnly) && file.resize(LocalStore::sessionFileSizeLimit + 1);
            } }),
    [](const testing::TestParamInfo<StandInCase> &info) { return std::string(info.param.name); });

TEST_F(LocalStoreTest, AFolderInTheWayFailsTheWrites)
{
    const QString id = newID();
    writeFile(folder(id), "a file where the folder belongs");
    EXPECT_FALSE(store.save(reading(id, now)));
    EXPECT_EQ(store.writeAudio("mp3", id, 0), std::nullopt);
    EXPECT_EQ(readFile(folder(id)), "a file where the folder belongs");
}

TEST_F(LocalStoreTest, RemoveDeletesTheFolderWithItsAudio)
{
    const QString kept = newID(), removed = newID();
    store.save(reading(kept, now));
    store.save(reading(removed, now));
    ASSERT_TRUE(store.writeAudio("a", removed, 3));
    store.remove(removed);
    store.remove(newID()); // a reading that was never stored
    EXPECT_FALSE(QFileInfo::exists(folder(removed)));
    EXPECT_EQ(ids(store.loadAll()), QStringList { kept });
}

// Saves queued for the writer thread: the file ends as the newest version,
// whether the last one was queued or waited for, and a removal is final.
TEST_F(LocalStoreTest, QueuedSavesEndInTheNewestVersionAndARemovalIsFinal)
{
    const QString id = newID(), gone = newID();
    ListeningSession session = reading(id, now);
    for (qint64 position = 0; position < 50; ++position) {
        session.resumeSentenceIndex = position;
        store.queueSave(session);
        store.queueSave(reading(gone, now));
    }
    store.remove(gone);
    store.finishSaves();
    EXPECT_FALSE(QFileInfo::exists(folder(gone))) << "no queued save brings the folder back";
    EXPECT_EQ(readFile(folder(id) + u"/session.json"_s), sessionJson(session));

    store.queueSave(session);
    session.title = u"Waited for"_s;
    ASSERT_TRUE(store.save(session));
    store.finishSaves();
    EXPECT_EQ(readFile(folder(id) + u"/session.json"_s), sessionJson(session));
    std::promise<bool> failed;
    writeFile(folder(gone), "a file where the folder belongs");
    store.queueSave(reading(gone, now), [&failed](bool written) { failed.set_value(written); });
    EXPECT_FALSE(failed.get_future().get()) << "a queued save reports its failure";
}

TEST(LocalStoreWithoutContainer, EveryOperationDoesNothing)
{
    // The container's place is taken by a file, so it cannot be created.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString oravelDir = base + u"/oravel"_s;
    QDir(oravelDir).removeRecursively();
    writeFile(oravelDir, "not a folder");
    ASSERT_EQ(SharedInbox::containerURL(), std::nullopt);

    const LocalStore store(&SharedInbox::containerURL);
    const QString id = newID();
    store.save(reading(id, now));
    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_EQ(store.sessionDirectory(id), std::nullopt);
    EXPECT_EQ(store.writeAudio("a", id, 0), std::nullopt);
    EXPECT_EQ(store.autoDelete(AutoDeletePolicy::hours24, now), 0);
    store.remove(id);
    EXPECT_EQ(readFile(oravelDir), "not a folder");
    QFile::remove(oravelDir);
}

namespace {

// Fresh and expired readings, a corrupt one, one whose id is not its folder's, and a stray file.
void fillMixedStore(const LocalStore &store, const QString &sessions)
{
    for (int hours : { 1, 30, 2, 200, 25, 3 })
        store.save(reading(newID(), now.addSecs(-3600 * hours)));
    writeFile(sessions + u'/' + newID() + u"/session.json"_s, "{\"id\":");
    writeFile(
        sessions + u'/' + newID() + u"/session.json"_s, sessionJson(reading(newID(), now.addDays(-30))));
    writeFile(sessions + u"/notes.txt"_s, "stray");
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(LocalStoreStartup, OnePassDeletesAndListsWhatTheTwoPassesDo)
{
    for (const AutoDeletePolicy policy : { AutoDeletePolicy::hours24, AutoDeletePolicy::days7 }) {
        QTemporaryDir twoPasses, onePass;
        const LocalStore before { [&] { return std::optional(twoPasses.path()); } };
        const LocalStore after { [&] { return std::optional(onePass.path()); } };
        fillMixedStore(before, twoPasses.path() + u"/Sessions"_s);
        // The same store in both folders.
        QDir().mkpath(onePass.path() + u"/Sessions"_s);
        for (const QString &entry : entriesOf(twoPasses.path() + u"/Sessions"_s)) {
            const QString from = twoPasses.path() + u"/Sessions/"_s + entry;
            const QString to = onePass.path() + u"/Sessions/"_s + entry;
            if (QFileInfo(from).isDir()) {
                QDir().mkpath(to);
                QFile::copy(from + u"/session.json"_s, to + u"/session.json"_s);
            } else {
                QFile::copy(from, to);
            }
        }

        before.autoDelete(policy, now);
        const QList<ListeningSession> listedByTwoPasses = before.loadAll();
        const QList<ListeningSession> listedByOnePass = after.autoDeleteAndLoadAll(policy, now);

        EXPECT_EQ(listedByOnePass, listedByTwoPasses);
        EXPECT_EQ(entriesOf(onePass.path() + u"/Sessions"_s), entriesOf(twoPasses.path() + u"/Sessions"_s));
        EXPECT_EQ(listedByOnePass.size(), policy == AutoDeletePolicy::hours24 ? 3 : 5);
    }
}
