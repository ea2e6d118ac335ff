#pragma once

#include "shared/handoff/ShareHandoffLog.h"

#include <QList>
#include <QMutex>

namespace oravel::test {

// Collects the hand-off phases this process logs while it lives.
class HandoffRecorder {
public:
    HandoffRecorder()
    {
        ShareHandoffLog::setObserver([this](ShareHandoffPhase phase, const QString &) {
            const QMutexLocker locker(&m_lock);
            m_phases.append(phase);
        });
    }
    ~HandoffRecorder() { ShareHandoffLog::setObserver({}); }
    HandoffRecorder(const HandoffRecorder &) = delete;
    HandoffRecorder &operator=(const HandoffRecorder &) = delete;

    [[nodiscard]] QList<ShareHandoffPhase> phases() const
    {
        const QMutexLocker locker(&m_lock);
        return m_phases;
    }
    void clear()
    {
        const QMutexLocker locker(&m_lock);
        m_phases.clear();
    }

private:
    mutable QMutex m_lock;
    QList<ShareHandoffPhase> m_phases;
};

} // namespace oravel::test
