/*
 * Answers capability lookups from a cached record, or else from one pending fetch that callers
 * wait on together. The cache, its time stamp and the pending fetch belong to the current
 * identity, and the generation number moves when that state is thrown away. A waiter compares the
 * generation after its co_await, so a late result cannot overwrite newer state.
 */
#include "backend/CloudCapabilitySession.h"

#include "platform/async/CopyOf.h"

namespace oravel {

CloudCapabilitySession::CloudCapabilitySession(Clock clock)
    : m_clock(std::move(clock))
{
}

QCoro::Task<CloudCapabilitySession::Result> CloudCapabilitySession::capability(
    QString identity, Fetch fetch, CancellationToken caller)
{
    if (m_identity != identity) {
        dropPending();
        ++m_generation;
        m_identity = identity;
        m_cached.reset();
        m_cachedAt.reset();
    }
    // Unless strict mode is explicitly off, the record must also pass the strict check now,
    // because its verifiedUntil can lapse within the cache lifetime.
    if (isFresh()
        && (m_cached->cloudPrivacy.strictModeEnforced == false
            || m_cached->allows(CloudProcessingPolicy::strict, m_clock())))
        co_return copyOf(*m_cached);
    if (!m_pending) {
        CancellationSource source;
        m_pending = std::make_shared<Pending>(
            Pending { source, SharedResult<SharedFetch>(run(fetch, source.token())) });
    }
    const auto pending = m_pending;
    const quint64 generation = m_generation;
    Result result = (co_await pending->result.value()).result;
    if (result && caller.isCancelled())
        result = std::unexpected(Cancelled {});
    if (result) {
        if (m_generation != generation || m_identity != identity)
            co_return std::unexpected(Cancelled {});
        m_pending.reset();
        // An unusable record still goes back to the caller but is not cached, so the next call
        // fetches again.
        if (result->isUsable()) {
            m_cached = *result;
            m_cachedAt = m_clock();
        }
        co_return result;
    }
    if (m_generation == generation) {
        m_pending.reset();
        m_cached.reset();
        m_cachedAt.reset();
    }
    co_return result;
}

QCoro::Task<CloudCapabilitySession::SharedFetch> CloudCapabilitySession::run(
    Fetch fetch, CancellationToken token)
{
    co_return SharedFetch(co_await fetch(std::move(token)));
}

std::optional<bool> CloudCapabilitySession::cachedProviderWorkMustSerialize(const QString &identity) const
{
    if (m_identity != identity || !isFresh())
        return std::nullopt;
    return m_cached->interpretationStream.providerWorkMustSerialize;
}

void CloudCapabilitySession::invalidate(const QString &identity)
{
    if (m_identity != identity)
        return;
    // Waiters on the dropped fetch see the changed number and turn a late success into Cancelled.
    ++m_generation;
    dropPending();
    m_cached.reset();
    m_cachedAt.reset();
}

bool CloudCapabilitySession::isFresh() const
{
    return m_cached && m_cachedAt && m_cachedAt->msecsTo(m_clock()) < cacheLifetime.count()
        && m_cached->isUsable();
}

void CloudCapabilitySession::dropPending()
{
    if (m_pending)
        m_pending->source.cancel();
    m_pending.reset();
}

} // namespace oravel
