#include "accounts/AuthFlowRace.h"

#include <QCoroSignal>

namespace oravel {

AuthFlowRace::AuthFlowRace(QString state)
    : m_state(std::move(state))
{
}

bool AuthFlowRace::isFinished() const
{
    const QMutexLocker locker(&m_lock);
    return m_outcome.has_value();
}

bool AuthFlowRace::resume(const QUrl &callback)
{
    return resolve(callback);
}

bool AuthFlowRace::resumeThrowing(const AuthStore::AuthError &error)
{
    return resolve(std::unexpected(error));
}

bool AuthFlowRace::resolve(Outcome outcome)
{
    {
        const QMutexLocker locker(&m_lock);
        if (m_outcome)
            return false;
        m_outcome = std::move(outcome);
    }
    // Never inside the resolver's own call: it may be in the middle of its
    // own bookkeeping (a cancellation, the callback handler).
    QMetaObject::invokeMethod(this, &AuthFlowRace::resolved, Qt::QueuedConnection);
    return true;
}

QCoro::Task<AuthFlowRace::Outcome> AuthFlowRace::outcome()
{
    if (!isFinished())
        co_await qCoro(this, &AuthFlowRace::resolved);
    const QMutexLocker locker(&m_lock);
    const Outcome copy = *m_outcome;
    co_return copy;
}

} // namespace oravel
