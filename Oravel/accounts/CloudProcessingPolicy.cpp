#include "accounts/CloudProcessingPolicy.h"

namespace oravel {

QString rawValue(CloudProcessingPolicy policy)
{
    switch (policy) {
    case CloudProcessingPolicy::unselected:
        return QStringLiteral("unselected");
    case CloudProcessingPolicy::ordinary:
        return QStringLiteral("ordinary");
    case CloudProcessingPolicy::strict:
        return QStringLiteral("strict");
    }
    return {};
}

std::optional<CloudProcessingPolicy> cloudProcessingPolicyFromRawValue(const QString &raw)
{
    for (const CloudProcessingPolicy policy : allCloudProcessingPolicies) {
        if (rawValue(policy) == raw)
            return policy;
    }
    return std::nullopt;
}

bool allowsCloud(CloudProcessingPolicy policy)
{
    return policy != CloudProcessingPolicy::unselected;
}

} // namespace oravel
