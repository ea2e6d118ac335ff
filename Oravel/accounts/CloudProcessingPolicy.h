#pragma once

#include <QString>
#include <array>
#include <optional>

namespace oravel {

// Which cloud processing the user accepted.
enum class CloudProcessingPolicy { unselected, ordinary, strict };

inline constexpr std::array allCloudProcessingPolicies { CloudProcessingPolicy::unselected,
    CloudProcessingPolicy::ordinary, CloudProcessingPolicy::strict };

QString rawValue(CloudProcessingPolicy policy);
// Exactly the three raw values, case-sensitive.
std::optional<CloudProcessingPolicy> cloudProcessingPolicyFromRawValue(const QString &raw);
bool allowsCloud(CloudProcessingPolicy policy);

} // namespace oravel
