#pragma once

#include "accounts/CloudProcessingPolicy.h"

#include <QMutex>
#include <QString>
#include <QUuid>

namespace oravel {

// The process-wide current consent snapshot. Reached from any thread; the
// lock is held only to compare and replace, or to copy.
class CloudProcessingPolicyState {
public:
    struct Snapshot {
        QString scope;
        CloudProcessingPolicy policy = CloudProcessingPolicy::unselected;
        QUuid revision;
        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };

    static CloudProcessingPolicyState &shared();

    // Replaces the snapshot, with a new revision, only when scope or policy differ.
    void update(const QString &scope, CloudProcessingPolicy policy);
    [[nodiscard]] bool isCurrent(const Snapshot &snapshot) const;
    [[nodiscard]] Snapshot value() const;

private:
    CloudProcessingPolicyState();

    mutable QMutex m_lock;
    Snapshot m_value;
};

} // namespace oravel
