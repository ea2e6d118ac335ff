#include "app/GuardedReadingStore.h"

#include "model/LocalStore.h"

namespace oravel {

GuardedReadingStore::GuardedReadingStore(
    LocalStore &store, QObject *context, std::function<void()> writeFailed)
    : m_store(store)
    , m_context(context)
    , m_writeFailed(std::move(writeFailed))
{
}

std::optional<QString> GuardedReadingStore::sessionDirectory(const QString &readingID) const
{
    return m_store.sessionDirectory(readingID);
}

void GuardedReadingStore::save(const ListeningSession &session)
{
    if (isDeleted(session.id))
        return;
    m_store.queueSave(session, [context = m_context, failed = m_writeFailed](bool written) {
        if (!written)
            context.post([failed](QObject *) { failed(); });
    });
}

std::optional<QString> GuardedReadingStore::writeAudio(
    const QByteArray &audio, const QString &readingID, qint64 index)
{
    if (isDeleted(readingID))
        return std::nullopt;
    auto name = m_store.writeAudio(audio, readingID, index);
    if (!name)
        m_writeFailed();
    return name;
}

void GuardedReadingStore::remove(const QString &readingID)
{
    m_deleted.insert(readingID);
    m_store.remove(readingID);
}

} // namespace oravel
