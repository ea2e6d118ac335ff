#include "accounts/MemoryKeychain.h"

namespace oravel {

Keychain::ReadResult MemoryKeychain::read(const QString &account)
{
    const auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return {};
    return { ReadStatus::found, *it };
}

void MemoryKeychain::write(const QString &account, const QByteArray &data, WriteDone done)
{
    if (!m_writesFail)
        m_items.insert(account, data);
    if (done)
        done(!m_writesFail && m_persistent);
}

void MemoryKeychain::remove(const QString &account)
{
    m_items.remove(account);
}

} // namespace oravel
