#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace oravel {

// The secret store of the account's credentials: generic-password items of
// one service, addressed by account name. Reads are synchronous; writes and
// removals are applied in the order they are made. A write reports through
// `done`, perhaps later, on the main thread, whether it is kept beyond this
// session.
class Keychain {
public:
    enum class ReadStatus { found, notFound, unavailable };
    struct ReadResult {
        ReadStatus status = ReadStatus::notFound;
        QByteArray data;
    };

    virtual ~Keychain() = default;

    [[nodiscard]] virtual ReadResult read(const QString &account) = 0;
    using WriteDone = std::function<void(bool written)>;

    virtual void write(const QString &account, const QByteArray &data, WriteDone done = {}) = 0;
    virtual void remove(const QString &account) = 0;
    // False when the items last only as long as this process.
    [[nodiscard]] virtual bool isPersistent() const = 0;
};

} // namespace oravel
