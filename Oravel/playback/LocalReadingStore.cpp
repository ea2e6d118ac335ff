/*
 * Forwards the player's storage calls unchanged to a LocalStore, which is held by reference and so
 * must outlive this object; save goes through that store's queue.
 */
#include "playback/LocalReadingStore.h"

#include "model/LocalStore.h"

namespace oravel {

LocalReadingStore::LocalReadingStore(const LocalStore &store)
    : m_store(store)
{
}

std::optional<QString> LocalReadingStore::sessionDirectory(const QString &readingID) const
{
    return m_store.sessionDirectory(readingID);
}

void LocalReadingStore::save(const ListeningSession &session)
{
    m_store.queueSave(session);
}

std::optional<QString> LocalReadingStore::writeAudio(
    const QByteArray &audio, const QString &readingID, qint64 index)
{
    return m_store.writeAudio(audio, readingID, index);
}

} // namespace oravel
