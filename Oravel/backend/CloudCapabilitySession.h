#pragma once

#include "backend/BackendFailure.h"
#include "backend/CloudProcessingCapability.h"
#include "platform/async/SharedResult.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

// The capability cache of one client (shared by its copies): an admitted
// record serves for 30 seconds, concurrent callers share one fetch, and an
// identity switch or an invalidation forgets everything. Main thread only.
class CloudCapabilitySession {
public:
    using Result = BackendResult<CloudProcessingCapability>;
    // The fetch runs detached from any one caller; the token stops it when the
    // identity switches or the cache is invalidated.
    using Fetch = std::function<QCoro::Task<Result>(CancellationToken)>;
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds cacheLifetime { 30000 };

    explicit CloudCapabilitySession(Clock clock);

    QCoro::Task<Result> capability(QString identity, Fetch fetch, CancellationToken caller = {});
    [[nodiscard]] std::optional<bool> cachedProviderWorkMustSerialize(const QString &identity) const;
    void invalidate(const QString &identity);

private:
    // The fetch's result as every waiter gets it. Copy-only on purpose:
    // SharedResult::value() (QCoro 0.8's return_value) moves from the stored
    // lvalue, which would leave the second waiter an empty record.
    struct SharedFetch {
        Result result;
        explicit SharedFetch(Result value)
            : result(std::move(value))
        {
        }
        SharedFetch() = default;
        SharedFetch(const SharedFetch &) = default;
        SharedFetch &operator=(const SharedFetch &) = default;
    };

    struct Pending {
        CancellationSource source;
        SharedResult<SharedFetch> result;
    };

    static QCoro::Task<SharedFetch> run(Fetch fetch, CancellationToken token);
    [[nodiscard]] bool isFresh() const;
    void dropPending();

    Clock m_clock;
    std::optional<QString> m_identity;
    quint64 m_generation = 0;
    std::optional<CloudProcessingCapability> m_cached;
    std::optional<QDateTime> m_cachedAt;
    std::shared_ptr<Pending> m_pending;
};

} // namespace oravel
