#pragma once

#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <coroutine>
#include <expected>
#include <memory>
#include <optional>
#include <utility>

namespace oravel {

// Grants one slot of provider work per key (backend address and account) at a
// time, first come first served, for the whole process. There is no time
// limit: waiting ends only by a release or a cancellation, which is why every
// caller releases on every way out. Main thread only.
class CloudProviderQueue {
public:
    static CloudProviderQueue &shared();

    // The token of the granted slot, or none when `required` is false.
    QCoro::Task<std::expected<std::optional<QUuid>, Cancelled>> acquire(
        QString key, bool required, CancellationToken cancellation = {});
    // Only the current holder's token has an effect.
    void release(const QString &key, const QUuid &token);
    // Withdraws a waiting call; used by acquire's cancellation handler.
    void cancelWaiter(const QString &key, const QUuid &token);

    [[nodiscard]] std::optional<QUuid> holder(const QString &key) const;
    [[nodiscard]] qsizetype waitingCount(const QString &key) const;

private:
    struct Continuation {
        std::coroutine_handle<> handle;
        std::optional<bool> granted;
    };
    struct Waiter {
        QUuid token;
        std::shared_ptr<Continuation> continuation;
    };
    struct Suspension;

    // Resumes from a fresh event, never inside release() or cancel().
    static void resume(const std::shared_ptr<Continuation> &continuation, bool granted);

    QHash<QString, QUuid> m_held;
    QHash<QString, QList<Waiter>> m_waiting;
};

// A granted slot, given back when the lease goes out of scope, on every way
// out of a call. An empty lease (no slot was required) releases nothing.
class ProviderLease {
public:
    ProviderLease() = default;
    ProviderLease(QString key, std::optional<QUuid> token)
        : m_key(std::move(key))
        , m_token(token)
    {
    }
    ProviderLease(ProviderLease &&other) noexcept
        : m_key(std::move(other.m_key))
        , m_token(std::exchange(other.m_token, std::nullopt))
    {
    }
    ProviderLease &operator=(ProviderLease &&other) noexcept
    {
        std::swap(m_key, other.m_key);
        std::swap(m_token, other.m_token);
        return *this;
    }
    ~ProviderLease()
    {
        if (m_token)
            CloudProviderQueue::shared().release(m_key, *m_token);
    }

private:
    QString m_key;
    std::optional<QUuid> m_token;
};

} // namespace oravel
