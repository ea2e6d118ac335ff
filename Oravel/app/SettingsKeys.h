#pragma once

#include <QLatin1StringView>

// The settings the central state and the views keep, each key named once.
namespace oravel::settingsKey {

inline constexpr QLatin1StringView interpreterOn { "interpreterOn" };
inline constexpr QLatin1StringView voiceID { "voiceID" };
inline constexpr QLatin1StringView autoDeletePolicy { "autoDeletePolicy" };
inline constexpr QLatin1StringView speed { "speed" };
inline constexpr QLatin1StringView onboardingVersion { "macOnboardingVersion" };

} // namespace oravel::settingsKey
