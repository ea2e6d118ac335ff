#pragma once

#include "accounts/AuthStore.h"

#include <QCoroTask>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <expected>
#include <optional>

namespace oravel {

// Resolves one waiting browser sign-in exactly once, with the callback URL or
// an error, whichever of the callback, the time-out, a failed start or a
// cancellation comes first. The resolvers may run on any thread; the waiter
// wakes on the thread the race lives on, from a fresh event.
class AuthFlowRace : public QObject {
    Q_OBJECT
public:
    using Outcome = std::expected<QUrl, AuthStore::AuthError>;

    // `state`: the value the provider must send back with this sign-in's callback.
    explicit AuthFlowRace(QString state);

    [[nodiscard]] const QString &state() const { return m_state; }
    [[nodiscard]] bool isFinished() const;

    // Each returns true when this call resolved the race; later calls change nothing.
    bool resume(const QUrl &callback);
    bool resumeThrowing(const AuthStore::AuthError &error);

    QCoro::Task<Outcome> outcome();

Q_SIGNALS:
    void resolved();

private:
    bool resolve(Outcome outcome);

    const QString m_state;
    mutable QMutex m_lock;
    std::optional<Outcome> m_outcome; // set once, under the lock
};

} // namespace oravel
