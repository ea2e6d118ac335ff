/*
 * Lets coroutines wait for a slot's text and wakes them with a result. wait answers at once when
 * the outcome is already known; otherwise it registers a Waiter under the slot's ID and a number
 * of its own. markReady, fail and cancelWaiter each take a waiter out of m_waiting before they
 * hand it to release, so a waiter is resumed only once. release stores the outcome and queues the
 * resumption on the application's event loop.
 */
#include "playback/InterpretationReadiness.h"

#include <QCoreApplication>

namespace oravel {

// Registers the waiter when the coroutine suspends, so a cancellation that
// came in between resumes it at once instead of leaving it registered.
class InterpretationReadiness::WaitAwaiter {
public:
    WaitAwaiter(InterpretationReadiness *owner, QString slotID, quint64 token, CancellationToken cancel,
        std::shared_ptr<Waiter> waiter)
        : m_owner(owner)
        , m_slotID(std::move(slotID))
        , m_token(token)
        , m_cancel(std::move(cancel))
        , m_waiter(std::move(waiter))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // The handle is stored before the cancellation check, because release queues a call that
        // resumes through it.
        m_waiter->handle = handle;
        if (m_cancel.isCancelled()) {
            m_owner->release(m_waiter, std::unexpected(PlaybackFailure(Cancelled {})));
            return;
        }
        m_owner->m_waiting[m_slotID].emplace(m_token, m_waiter);
    }

    PlaybackResult<void> await_resume() { return std::move(*m_waiter->outcome); }

private:
    InterpretationReadiness *m_owner;
    QString m_slotID;
    quint64 m_token;
    CancellationToken m_cancel;
    std::shared_ptr<Waiter> m_waiter;
};

QCoro::Task<PlaybackResult<void>> InterpretationReadiness::wait(QString slotID, CancellationToken token)
{
    if (token.isCancelled())
        co_return std::unexpected(PlaybackFailure(Cancelled {}));
    // Readiness is looked at before failure, so a slot whose text arrived before the request
    // failed still succeeds.
    if (m_ready.contains(slotID))
        co_return {};
    if (m_failure)
        co_return std::unexpected(*m_failure);

    const quint64 waiterToken = m_nextToken++;
    auto waiter = std::make_shared<Waiter>();
    // The owner outlives its waiters: every holder of a wait task also holds
    // the readiness object.
    CancellationRegistration registration(
        token, [this, slotID, waiterToken] { cancelWaiter(slotID, waiterToken); });
    // The registration lives in this coroutine's frame, so it stays in force for the whole
    // suspension.
    co_return co_await WaitAwaiter(this, slotID, waiterToken, token, waiter);
}

void InterpretationReadiness::fail(const PlaybackFailure &failure)
{
    if (m_failure)
        return;
    m_failure = failure;
    // The table is emptied before the waiters are released, so a later cancellation finds no entry
    // and cannot release one again.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &waiters : waiting)
        for (const auto &[token, waiter] : waiters)
            release(waiter, std::unexpected(failure));
}

void InterpretationReadiness::markReady(const QStringList &slotIDs)
{
    for (const QString &slotID : slotIDs) {
        if (m_failure)
            return;
        m_ready.insert(slotID);
        const auto waiters = m_waiting.take(slotID);
        for (const auto &[token, waiter] : waiters)
            release(waiter, {});
    }
}

int InterpretationReadiness::waiterCount(const QString &slotID) const
{
    const auto found = m_waiting.constFind(slotID);
    return found == m_waiting.cend() ? 0 : static_cast<int>(found->size());
}

// Waiters resume from a fresh event, so that no caller of fail, markReady or
// cancel has the resumed coroutine running inside it.
void InterpretationReadiness::release(const std::shared_ptr<Waiter> &waiter, PlaybackResult<void> outcome)
{
    // The outcome must be set before the resumption, since await_resume dereferences it. The
    // queued lambda shares ownership of the waiter, which by now may have left the table.
    waiter->outcome = std::move(outcome);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter->handle.resume(); }, Qt::QueuedConnection);
}

void InterpretationReadiness::cancelWaiter(const QString &slotID, quint64 token)
{
    const auto found = m_waiting.find(slotID);
    if (found == m_waiting.end())
        return;
    const auto entry = found->find(token);
    if (entry == found->end())
        return;
    // This copy keeps the waiter alive, as the erase below drops the table's own pointer.
    const auto waiter = entry->second;
    found->erase(entry);
    if (found->empty())
        m_waiting.erase(found);
    release(waiter, std::unexpected(PlaybackFailure(Cancelled {})));
}

} // namespace oravel
