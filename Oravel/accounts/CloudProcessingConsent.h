#pragma once

#include "accounts/CloudProcessingPolicy.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace oravel {

class SettingsStore;

// The persisted acceptance of the cloud-processing terms, stored as compact
// JSON bytes under one user-defaults key.
struct CloudProcessingConsent {
    static constexpr QLatin1StringView settingsKey { "cloudProcessingConsentV1" };
    static constexpr QLatin1StringView currentVersion { "2026-12-18-provider-terms-v1" };

    QString version;
    QString scope;
    CloudProcessingPolicy policy = CloudProcessingPolicy::unselected;

    // An ordinary acceptance of the current terms for `scope`.
    static CloudProcessingConsent accepted(const QString &scope);

    // {"version":…,"scope":…,"policy":…} in that order, no whitespace.
    [[nodiscard]] QByteArray encoded() const;
    // Any member order, unknown members ignored; none for anything else.
    static std::optional<CloudProcessingConsent> decode(const QByteArray &bytes);

    // The policy in force for the stored bytes (none when nothing is stored)
    // and the current scope: unselected unless they hold the current terms
    // for exactly that scope.
    static CloudProcessingPolicy policyInForce(
        const std::optional<QByteArray> &stored, const QString &currentScope);

    // The record under the settings key (replacing any earlier one); false
    // when it could not be written.
    bool store(SettingsStore &settings) const;
    // policyInForce of what the settings hold under the key.
    static CloudProcessingPolicy storedPolicy(const SettingsStore &settings, const QString &currentScope);

    friend bool operator==(const CloudProcessingConsent &, const CloudProcessingConsent &) = default;
};

} // namespace oravel
