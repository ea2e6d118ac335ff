#include "app/GuardedReadingStore.h"

#include "model/LocalStore.h"

namespace oravel {

GuardedReadingStore::GuardedReadingStore(LocalStore &store)
    : m_store(store)
{
}

std::optional<QString> GuardedReadingStore::sessionDirectory(const QString &readingID) const
{
    return m_store.sessionDirectory(readingID);
}

void GuardedReadingStore::save(const ListeningSession &session)
{
    if (!isDeleted(session.id))
        m_store.save(session);
}

std::optional<QString> GuardedReadingStore::writeAudio(const QByteArray &audio, const QString &readingID,
                                                       qint64 index)
{
    if (isDeleted(readingID))
        return std::nullopt;
    return m_store.writeAudio(audio, readingID, index);
}

void GuardedReadingStore::remove(const QString &readingID)
{
    m_deleted.insert(readingID);
    m_store.remove(readingID);
}

} // namespace oravel
