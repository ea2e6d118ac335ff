/*
 * Stores readings as folders on disk and guards the paths on the way. Path building starts at
 * sessionsRoot, which refuses links, and sessionDirectory adds an id only after checking its form.
 * Saves of session.json go through m_saves, whose writer calls back into write, while audio is
 * written directly on the calling thread. Loading, listing and expiry share loadStored, which
 * drains the queue, reads each folder, drops what does not belong and sorts the rest.
 */
#include "model/LocalStore.h"

#include "platform/Logging.h"
#include "platform/files/AtomicWrite.h"
#include "platform/files/BoundedFile.h"
#include "platform/files/PrivateFolder.h"
#include "shared/handoff/SharedInbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <future>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

constexpr auto sessionsFolder = "Sessions"_L1;
constexpr auto sessionFile = "session.json"_L1;
// A save under way is spared by the sweep for this long.
constexpr std::chrono::milliseconds abandonedFolderAge = std::chrono::minutes(1);

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    const auto written = writeFileAtomically(path, bytes);
    if (!written)
        qCWarning(lcModel) << "Could not write" << path << "-" << written.error().message().c_str();
    return written.has_value();
}

// A reading's folder is made private and must be a folder of its own: a link
// in its place would carry the writes out of the store.
bool makeReadingFolder(const QString &folder)
{
    const auto made = makePrivateFolder(folder);
    if (!made)
        qCWarning(lcModel) << "Could not make" << folder << "-" << made.error().message().c_str();
    return made.has_value();
}

// Only a regular file inside the folder is read, without waiting on a pipe
// and at most up to the cap, a piece at a time into the reading it holds.
std::optional<ListeningSession> readSession(const QString &folder)
{
    auto file = openFileInFolder(folder, sessionFile, LocalStore::sessionFileSizeLimit);
    if (!file) {
        qCDebug(lcModel) << "Skipping" << folder << "- no readable" << sessionFile;
        return std::nullopt;
    }
    // The reader pulls its bytes through a reference to `file`, so `file` has to outlive it.
    // finish() is asked before the decoded result is looked at, so a failure of the stream is
    // logged as such rather than as a decoding error.
    json::Reader reader([&file](char *buffer, qsizetype capacity) { return file->read(buffer, capacity); });
    auto session = readJson<ListeningSession>(reader, {});
    if (!reader.finish()) {
        qCDebug(lcModel) << "Skipping" << folder << "-" << reader.error().errorString();
        return std::nullopt;
    }
    if (!session) {
        qCDebug(lcModel) << "Skipping" << folder << "-" << session.error().codingPath
                         << session.error().debugDescription;
        return std::nullopt;
    }
    return std::move(*session);
}

// Only a folder named exactly by the reading's own safe id, whose audio names
// are safe too, is a reading of this store.
bool belongsToFolder(const ListeningSession &session, const QString &folderName)
{
    // The comparison is exact, letter case included: a folder "AB..." whose session.json says
    // "ab..." is skipped. A folder copied under another name is skipped too, so one id cannot turn
    // up twice in the list.
    return session.id == folderName && LocalStore::isSafeSessionID(folderName)
        && std::ranges::all_of(session.sentences, [](const Sentence &sentence) {
               return !sentence.audioFileName || LocalStore::isSafeAudioFileName(*sentence.audioFileName);
           });
}

// Spared by the sweep while a write may still be under way.
bool isOlderThanASave(const QFileInfo &entry, const QDateTime &now)
{
    // Exactly 60000 ms still counts as young, 60001 ms does not. A modification time ahead of
    // `now` gives a negative age, so such an entry is spared.
    return entry.lastModified().msecsTo(now) > abandonedFolderAge.count();
}

// The temporary of an atomic write ("." name "." six characters), which a
// kill during the write leaves beside the file.
bool isWriteTemporary(const QString &name)
{
    // ".session.json.Ab3dE9" matches; "session.json" itself and ".session.json.tmp", with three
    // characters at the end, do not.
    static const QRegularExpression temporary(
        u"\\A\\.(session\\.json|sentence-[0-9]+\\.mp3)\\.[A-Za-z0-9]{6}\\z"_s);
    return temporary.match(name).hasMatch();
}

// Looks at the folder's own files only, not at subfolders. QDir::Hidden is needed because the
// temporaries begin with a dot and would otherwise go unlisted on Unix.
void removeLeftoverTemporaries(const QString &folder, const QDateTime &now)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (files.hasNext()) {
        const QString path = files.next();
        if (isWriteTemporary(files.fileName()) && isOlderThanASave(files.fileInfo(), now))
            QFile::remove(path);
    }
}

// A link is removed itself, never the folder it points to.
void removeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

} // namespace

// The queue's callback captures `this`, so the store must stay at one address, which the deleted
// copy operations ensure. m_container is initialised first because write, on the writer thread,
// calls it too; a locator must therefore bear calls from several threads.
LocalStore::LocalStore(ContainerLocator container)
    : m_container(std::move(container))
    , m_saves(std::make_unique<SaveQueue>([this](const ListeningSession &session) { return write(session); }))
{
}

LocalStore &LocalStore::shared()
{
    static LocalStore store(&SharedInbox::containerURL);
    return store;
}

bool LocalStore::isSafeSessionID(const QString &id)
{
    // No slash or dot fits the pattern, so an id added to the root names a direct child of it. \z,
    // unlike $, also refuses an id that ends in a newline.
    static const QRegularExpression uuid(
        u"\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"_s);
    return uuid.match(id).hasMatch();
}

bool LocalStore::isSafeAudioFileName(const QString &name)
{
    static const QRegularExpression audio(u"\\Asentence-[0-9]+\\.mp3\\z"_s);
    return audio.match(name).hasMatch();
}

std::optional<QString> LocalStore::sessionsRoot() const
{
    // The container is looked up once here, so that the link checks and the returned path all
    // concern the same folder.
    const auto container = m_container();
    if (!container || SharedInbox::isLinkedFolder(*container))
        return std::nullopt;
    const QString root = *container + u'/' + sessionsFolder;
    if (SharedInbox::isLinkedFolder(root))
        return std::nullopt;
    return root;
}

bool LocalStore::isLinkedElsewhere() const
{
    return m_container().has_value() && !sessionsRoot();
}

std::optional<QString> LocalStore::sessionDirectory(const QString &id) const
{
    if (!isSafeSessionID(id))
        return std::nullopt;
    const auto root = sessionsRoot();
    if (!root)
        return std::nullopt;
    return *root + u'/' + id;
}

// Blocks until the writer thread has reported the result. It must not be called from a `done`
// callback: that runs on the writer thread, which would then wait for itself. The shared pointer
// keeps the promise alive until the callback has run and lets the callback be copied, which a
// promise held by value would not.
bool LocalStore::save(const ListeningSession &session) const
{
    const auto written = std::make_shared<std::promise<bool>>();
    std::future<bool> outcome = written->get_future();
    m_saves->enqueue(session, [written](bool done) { written->set_value(done); });
    return outcome.get();
}

void LocalStore::queueSave(ListeningSession session, SaveQueue::Done done) const
{
    m_saves->enqueue(std::move(session), std::move(done));
}

void LocalStore::finishSaves() const
{
    m_saves->finish();
}

// Runs on the writer thread. The whole JSON is built in memory before the file is touched, so an
// encoding failure leaves the old session.json in place. A folder newly made by then stays behind
// empty until sweep removes it.
bool LocalStore::write(const ListeningSession &session) const
{
    const auto folder = sessionDirectory(session.id);
    if (!folder || !makeReadingFolder(*folder))
        return false;
    const auto bytes = toCompactJson(session);
    if (!bytes)
        return false;
    return writeAtomically(*folder + u'/' + sessionFile, *bytes);
}

QList<LocalStore::StoredSession> LocalStore::loadStored() const
{
    m_saves->finish();
    QList<StoredSession> stored;
    const auto root = sessionsRoot();
    if (!root)
        return stored;
    QDirIterator entries(*root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        // A linked folder leads out of the store; it is not one of its readings.
        if (entries.fileInfo().isSymLink())
            continue;
        auto session = readSession(folder);
        if (session && belongsToFolder(*session, entries.fileName()))
            stored.append({ std::move(*session), folder });
    }
    std::ranges::stable_sort(stored, [](const StoredSession &a, const StoredSession &b) {
        return a.session.lastPlayedAt > b.session.lastPlayedAt;
    });
    return stored;
}

QList<ListeningSession> LocalStore::sessionsOf(QList<StoredSession> stored)
{
    QList<ListeningSession> sessions;
    sessions.reserve(stored.size());
    for (StoredSession &each : stored)
        sessions.append(std::move(each.session));
    return sessions;
}

QList<ListeningSession> LocalStore::loadAll() const
{
    return sessionsOf(loadStored());
}

// Expiry is strict: with a period of 86400 s, a reading last played 86400.0 s ago stays and one at
// 86400.001 s goes. A time in the future gives a negative age and stays. The list must come fresh
// from loadStored, which has drained the queue; an older save still pending could otherwise write
// a removed folder anew.
int LocalStore::removeExpired(QList<StoredSession> &stored, AutoDeletePolicy policy, const QDateTime &now)
{
    const double period = static_cast<double>(periodSeconds(policy));
    const auto expired = [&](const StoredSession &each) {
        const double age = static_cast<double>(each.session.lastPlayedAt.msecsTo(now)) / 1000.0;
        if (age <= period)
            return false;
        removeFolder(each.folder);
        return true;
    };
    return static_cast<int>(stored.removeIf(expired));
}

int LocalStore::autoDelete(AutoDeletePolicy policy, const QDateTime &now) const
{
    QList<StoredSession> stored = loadStored();
    return removeExpired(stored, policy, now);
}

QList<ListeningSession> LocalStore::autoDeleteAndLoadAll(AutoDeletePolicy policy, const QDateTime &now) const
{
    QList<StoredSession> stored = loadStored();
    removeExpired(stored, policy, now);
    return sessionsOf(std::move(stored));
}

// Does not wait for the save queue, so it can meet a folder that write or writeAudio has just made
// and that has no session.json yet. The age limit is what protects it: modified 30 s ago it is
// kept, 61 s ago it is removed.
void LocalStore::sweep(const QDateTime &now) const
{
    const auto container = m_container();
    const auto root = sessionsRoot();
    if (!container || !root)
        return;
    // A first start has no container yet; it is made private when created.
    if (const auto restricted = restrictToOwner(*container);
        !restricted && restricted.error() != std::errc::no_such_file_or_directory)
        qCWarning(lcModel) << "Could not make" << *container << "private -"
                           << restricted.error().message().c_str();
    // QDir::Dirs also lists links that lead to folders, which is how the link case below is
    // reached.
    QDirIterator entries(*root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        const QFileInfo info = entries.fileInfo();
        // Folders not named like a reading are left alone, whatever they hold.
        if (!isSafeSessionID(info.fileName()))
            continue;
        const bool abandoned = !info.isSymLink() && !QFileInfo::exists(folder + u'/' + sessionFile)
            && isOlderThanASave(info, now);
        if (info.isSymLink() || abandoned)
            removeFolder(folder);
        else
            removeLeftoverTemporaries(folder, now);
    }
}

void LocalStore::remove(const QString &id) const
{
    // The queue comes before the folder: a save of this id still pending would otherwise make the
    // folder again, through write, after its removal.
    m_saves->forget(id);
    if (const auto folder = sessionDirectory(id))
        removeFolder(*folder);
}

std::optional<QString> LocalStore::writeAudio(
    const QByteArray &audio, const QString &id, qint64 firstSentenceIndex) const
{
    // A negative index would give "sentence--1.mp3", which isSafeAudioFileName refuses; a reading
    // that named such a file would be skipped as a whole on the next load.
    if (firstSentenceIndex < 0)
        return std::nullopt;
    // Index 12 gives "sentence-12.mp3". Only the audio file is written here; the name gets into
    // session.json through a separate save of the reading.
    const QString name = u"sentence-"_s + QString::number(firstSentenceIndex) + u".mp3"_s;
    const auto folder = sessionDirectory(id);
    if (!folder || !makeReadingFolder(*folder))
        return std::nullopt;
    if (!writeAtomically(*folder + u'/' + name, audio))
        return std::nullopt;
    return name;
}

} // namespace oravel
