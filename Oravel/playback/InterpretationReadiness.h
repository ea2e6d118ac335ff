#pragma once

#include "playback/PlaybackContinuity.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <map>
#include <memory>
#include <optional>

namespace oravel {

// Where the slots of one Enhance request wait for their interpreted text.
// A waiter is released by readiness of its slot, by the request's failure or
// by cancellation of its own token; there is no time-out. Main thread only.
class InterpretationReadiness {
public:
    QCoro::Task<PlaybackResult<void>> wait(QString slotID, CancellationToken token);
    // The first failure wins and releases every waiter with it.
    void fail(const PlaybackFailure &failure);
    // Ignored once the request has failed.
    void markReady(const QStringList &slotIDs);

    [[nodiscard]] bool isReady(const QString &slotID) const { return m_ready.contains(slotID); }
    [[nodiscard]] int waiterCount(const QString &slotID) const;

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        std::optional<PlaybackResult<void>> outcome;
    };
    class WaitAwaiter;

    void release(const std::shared_ptr<Waiter> &waiter, PlaybackResult<void> outcome);
    void cancelWaiter(const QString &slotID, quint64 token);

    QSet<QString> m_ready;
    std::optional<PlaybackFailure> m_failure;
    QHash<QString, std::map<quint64, std::shared_ptr<Waiter>>> m_waiting;
    quint64 m_nextToken = 1;
};

} // namespace oravel
