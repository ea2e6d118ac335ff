#pragma once

#include <QMutex>
#include <QSet>
#include <QStringList>

namespace oravel {

// The acronyms the backend has already spelled out for the current reading,
// shared by every copy of one client. Any thread may call it; every access
// holds the one (non-recursive) lock.
class AcronymMemory {
public:
    explicit AcronymMemory(const QStringList &initial = {});

    // Starts over for a newly loaded reading: a new epoch, then the items.
    void reset(const QStringList &items);
    // Records the items only while the epoch is still `capturedEpoch`, in one
    // hold of the lock; returns whether it did.
    bool recordIfEpoch(qint64 capturedEpoch, const QStringList &items);

    [[nodiscard]] QStringList expanded() const;
    [[nodiscard]] qint64 epochValue() const;

private:
    // The caller holds m_lock.
    void record(const QStringList &items);

    mutable QMutex m_lock;
    QStringList m_expanded;
    QSet<QString> m_seen;
    qint64 m_epochValue = 0;
};

} // namespace oravel
