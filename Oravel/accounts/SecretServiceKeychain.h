#pragma once

#include "accounts/Keychain.h"
#include "accounts/MemoryKeychain.h"

namespace oravel {

// The desktop's Secret Service (through QtKeychain), never with QtKeychain's
// plaintext fallback. When no Secret Service answers, the items are kept in
// memory for this session only, and one line without any secret is logged;
// removals still go to the Secret Service too, so that the tokens of an
// earlier session do not come back once it answers again.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(QString service);

    [[nodiscard]] ReadResult read(const QString &account) override;
    void write(const QString &account, const QByteArray &data, WriteDone done = {}) override;
    void remove(const QString &account) override;
    [[nodiscard]] bool isPersistent() const override { return !m_unavailable; }

private:
    void becomeUnavailable(const QString &reason);

    QString m_service;
    bool m_unavailable = false;
    MemoryKeychain m_session { false };
};

} // namespace oravel
