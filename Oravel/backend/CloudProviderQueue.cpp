/*
 * Lets one holder at a time work under each key and queues the others in order of arrival. acquire
 * either takes a free key or suspends; release hands the key to the first waiter, and cancelWaiter
 * removes one and wakes it empty-handed. Both wake it through a shared continuation, which carries
 * the answer and the coroutine handle.
 */
#include "backend/CloudProviderQueue.h"

#include <QCoreApplication>

namespace oravel {

struct CloudProviderQueue::Suspension {
    Continuation *continuation;

    // An answer that came before the co_await, from a cancellation at registration, means there is
    // no need to suspend.
    bool await_ready() const noexcept { return continuation->granted.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { continuation->handle = handle; }
    bool await_resume() const noexcept { return *continuation->granted; }
};

CloudProviderQueue &CloudProviderQueue::shared()
{
    static CloudProviderQueue queue;
    return queue;
}

QCoro::Task<std::expected<std::optional<QUuid>, Cancelled>> CloudProviderQueue::acquire(
    QString key, bool required, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return std::unexpected(Cancelled {});
    if (!required)
        co_return std::optional<QUuid> {};
    const QUuid token = QUuid::createUuid();
    if (!m_held.contains(key)) {
        m_held.insert(key, token);
        co_return token;
    }
    auto continuation = std::make_shared<Continuation>();
    // Queued before the registration, because the callback can run at once and has to find the
    // waiter in the list.
    m_waiting[key].append(Waiter { token, continuation });
    bool granted = false;
    {
        // Runs at once when the call is already cancelled, so it never queues.
        CancellationRegistration registration(cancellation, [this, key, token] { cancelWaiter(key, token); });
        // A named awaiter: g++ 12 mishandles temporaries with destructors in
        // a co_await expression.
        Suspension suspension { continuation.get() };
        granted = co_await suspension;
    }
    if (!granted)
        co_return std::unexpected(Cancelled {});
    // The wake-up is posted to the event loop, so a cancellation can land between grant and
    // resumption. The key is already held by then and must be passed on.
    if (cancellation.isCancelled()) {
        release(key, token);
        co_return std::unexpected(Cancelled {});
    }
    co_return token;
}

void CloudProviderQueue::release(const QString &key, const QUuid &token)
{
    // Only the current holder's token counts, so a second release with an old token changes
    // nothing.
    const auto held = m_held.constFind(key);
    if (held == m_held.cend() || *held != token)
        return;
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end()) {
        m_held.remove(key);
        return;
    }
    // Lists are erased when they become empty, so one found here has a first entry.
    const Waiter next = waiting->takeFirst();
    if (waiting->isEmpty())
        m_waiting.erase(waiting);
    // Ownership moves straight to the next waiter; the key is never free in between, so a newcomer
    // cannot jump the queue.
    m_held.insert(key, next.token);
    resume(next.continuation, true);
}

void CloudProviderQueue::cancelWaiter(const QString &key, const QUuid &token)
{
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end())
        return;
    const auto found = std::find_if(
        waiting->begin(), waiting->end(), [&token](const Waiter &waiter) { return waiter.token == token; });
    if (found == waiting->end())
        return;
    const auto continuation = found->continuation;
    waiting->erase(found);
    if (waiting->isEmpty())
        m_waiting.erase(waiting);
    resume(continuation, false);
}

std::optional<QUuid> CloudProviderQueue::holder(const QString &key) const
{
    const auto held = m_held.constFind(key);
    if (held == m_held.cend())
        return std::nullopt;
    return *held;
}

qsizetype CloudProviderQueue::waitingCount(const QString &key) const
{
    return m_waiting.value(key).size();
}

void CloudProviderQueue::resume(const std::shared_ptr<Continuation> &continuation, bool granted)
{
    continuation->granted = granted;
    if (!continuation->handle)
        return;
    // Posted instead of resumed directly, so the waiter's code does not run inside release or
    // cancelWaiter.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle = continuation->handle] { handle.resume(); },
        Qt::QueuedConnection);
}

} // namespace oravel
