#include "accounts/CloudProcessingPolicyState.h"

namespace oravel {

CloudProcessingPolicyState::CloudProcessingPolicyState()
    : m_value { QString(), CloudProcessingPolicy::unselected, QUuid::createUuid() }
{
}

CloudProcessingPolicyState &CloudProcessingPolicyState::shared()
{
    // Initialised once, thread-safely, on first use.
    static CloudProcessingPolicyState state;
    return state;
}

void CloudProcessingPolicyState::update(const QString &scope, CloudProcessingPolicy policy)
{
    QMutexLocker locker(&m_lock);
    if (m_value.scope == scope && m_value.policy == policy)
        return;
    m_value = Snapshot { scope, policy, QUuid::createUuid() };
}

bool CloudProcessingPolicyState::isCurrent(const Snapshot &snapshot) const
{
    return value() == snapshot;
}

CloudProcessingPolicyState::Snapshot CloudProcessingPolicyState::value() const
{
    QMutexLocker locker(&m_lock);
    return m_value;
}

} // namespace oravel
