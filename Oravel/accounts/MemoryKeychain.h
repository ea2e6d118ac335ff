#pragma once

#include "accounts/Keychain.h"

#include <QHash>

namespace oravel {

// Items held in memory for the life of the object: the session-only store
// when no Secret Service runs, and the keychain of the tests.
class MemoryKeychain final : public Keychain {
public:
    // `persistent`: whether it stands for a keychain that outlives the process;
    // the writes of one that does not report that they are not kept.
    explicit MemoryKeychain(bool persistent = true)
        : m_persistent(persistent)
    {
    }

    [[nodiscard]] ReadResult read(const QString &account) override;
    void write(const QString &account, const QByteArray &data, WriteDone done = {}) override;
    void remove(const QString &account) override;
    [[nodiscard]] bool isPersistent() const override { return m_persistent; }

    [[nodiscard]] bool contains(const QString &account) const { return m_items.contains(account); }
    // Later writes change nothing and report failure, as a locked keyring would.
    void setWritesFail(bool fail) { m_writesFail = fail; }

private:
    bool m_persistent;
    bool m_writesFail = false;
    QHash<QString, QByteArray> m_items;
};

} // namespace oravel
