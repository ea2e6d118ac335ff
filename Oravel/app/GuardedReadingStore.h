#pragma once

#include "platform/async/MainThreadHop.h"
#include "playback/ReadingStore.h"

#include <QSet>
#include <functional>

namespace oravel {

class LocalStore;

// The readings store as the central state and the player write to it. Once a
// reading is deleted, nothing may bring its folder back: a later save of the
// player's copy, at termination or from a late audio write, is dropped.
// Saves go to the store's writer thread; a save or audio write that fails
// calls `writeFailed`, on the main thread while `context` lives.
class GuardedReadingStore final : public ReadingStore {
public:
    GuardedReadingStore(LocalStore &store, QObject *context, std::function<void()> writeFailed);

    [[nodiscard]] std::optional<QString> sessionDirectory(const QString &readingID) const override;
    void save(const ListeningSession &session) override;
    std::optional<QString> writeAudio(
        const QByteArray &audio, const QString &readingID, qint64 index) override;

    void remove(const QString &readingID);
    [[nodiscard]] bool isDeleted(const QString &readingID) const { return m_deleted.contains(readingID); }

private:
    LocalStore &m_store;
    MainThreadHop<QObject> m_context;
    std::function<void()> m_writeFailed;
    QSet<QString> m_deleted;
};

} // namespace oravel
