#pragma once

#include <QByteArray>
#include <QString>

namespace oravel {

// The secret store of the account's credentials: generic-password items of
// one service, addressed by account name. Reads are synchronous; writes and
// removals are applied in the order they are made, and never report back.
class Keychain {
public:
    enum class ReadStatus { found, notFound, unavailable };
    struct ReadResult {
        ReadStatus status = ReadStatus::notFound;
        QByteArray data;
    };

    virtual ~Keychain() = default;

    [[nodiscard]] virtual ReadResult read(const QString &account) = 0;
    virtual void write(const QString &account, const QByteArray &data) = 0;
    virtual void remove(const QString &account) = 0;
    // False when the items last only as long as this process.
    [[nodiscard]] virtual bool isPersistent() const = 0;
};

} // namespace oravel
