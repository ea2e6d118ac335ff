#pragma once

#include "model/AutoDeletePolicy.h"
#include "model/ListeningSession.h"
#include "model/SaveQueue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

// The readings on this machine: one folder per reading under the shared
// container's "Sessions", holding "session.json" and one "sentence-<n>.mp3"
// per synthesised slot. An operation that cannot do its work does nothing (or
// returns none, false or an empty list); a failed write leaves the old file as
// it was. Folders are made readable by their owner only, files 0600. Main
// thread only, apart from the start-up sweep and load.
//
// Every "session.json" is written by the store's one writer thread, in order
// (see SaveQueue); `save` waits for its turn, `queueSave` does not. Loading
// and removing wait for what is queued first.
//
// A container or a "Sessions" that is a link is not the store's: nothing is
// read, written or deleted through it (SharedInbox::isLinkedFolder).
//
// Reading ids and audio file names come from files anyone can edit and are
// used as paths, so only their safe forms are used: an id must be a UUID
// (36 characters, hyphenated, hex digits of either case) and an audio file
// name "sentence-" digits ".mp3"; a stored reading that breaks this is skipped
// like an unreadable one.
class LocalStore {
public:
    // The largest "session.json" read: 256 MiB, twice what the largest
    // accepted reading writes (the text ceiling filled with one-word
    // sentences: 128 MiB; prose of that length writes some 10 MiB).
    static constexpr qint64 sessionFileSizeLimit = qint64(256) << 20;

    // Where the container is, looked up afresh on every call; none when there is none.
    using ContainerLocator = std::function<std::optional<QString>()>;

    explicit LocalStore(ContainerLocator container);
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    // The store in SharedInbox::containerURL().
    [[nodiscard]] static LocalStore &shared();

    // container/Sessions/<id>; none without a container or for an unsafe id.
    // Creates nothing.
    [[nodiscard]] std::optional<QString> sessionDirectory(const QString &id) const;

    // Writes <id>/session.json atomically, creating the folders it needs;
    // false when nothing was written (the file as it was stays).
    bool save(const ListeningSession &session) const;
    // The same write on the writer thread; `done` runs there once it is over.
    void queueSave(ListeningSession session, SaveQueue::Done done = {}) const;
    // Returns once every queued save is written.
    void finishSaves() const;

    // Every readable reading, most recently played first; readings played at
    // the same moment keep the folder-listing order. A reading folder that is
    // a link is skipped.
    [[nodiscard]] QList<ListeningSession> loadAll() const;

    // Whether the container is there but it or its "Sessions" is a link, so
    // that nothing is kept.
    [[nodiscard]] bool isLinkedElsewhere() const;

    // Deletes the folders of readings not played for longer than the policy's
    // period before `now`; returns how many it found expired, removed or not.
    int autoDelete(AutoDeletePolicy policy, const QDateTime &now) const;

    // autoDelete, then loadAll, reading each stored reading once: the same
    // readings deleted and the same list returned.
    [[nodiscard]] QList<ListeningSession> autoDeleteAndLoadAll(
        AutoDeletePolicy policy, const QDateTime &now) const;

    // The start-up care of the store: the container loses group and other
    // access when it is the user's own; reading folders that a crash left
    // without "session.json", more than a minute old, links in place of
    // reading folders and the temporaries of writes a kill cut short, more
    // than a minute old, are removed.
    void sweep(const QDateTime &now) const;

    // Removes the reading's folder with everything in it.
    void remove(const QString &id) const;

    // Writes <id>/sentence-<firstSentenceIndex>.mp3 atomically, replacing an
    // older file; returns the bare file name, or none when nothing was written.
    [[nodiscard]] std::optional<QString> writeAudio(
        const QByteArray &audio, const QString &id, qint64 firstSentenceIndex) const;

    [[nodiscard]] static bool isSafeSessionID(const QString &id);
    [[nodiscard]] static bool isSafeAudioFileName(const QString &name);

private:
    struct StoredSession {
        ListeningSession session;
        QString folder; // the listed folder it was read from
    };

    [[nodiscard]] std::optional<QString> sessionsRoot() const;
    [[nodiscard]] QList<StoredSession> loadStored() const;
    [[nodiscard]] static QList<ListeningSession> sessionsOf(QList<StoredSession> stored);
    // Removes the expired readings from the list and their folders from the store.
    static int removeExpired(QList<StoredSession> &stored, AutoDeletePolicy policy, const QDateTime &now);

    [[nodiscard]] bool write(const ListeningSession &session) const;

    ContainerLocator m_container;
    // Last, so that it finishes its writes before the rest goes.
    std::unique_ptr<SaveQueue> m_saves;
};

} // namespace oravel
