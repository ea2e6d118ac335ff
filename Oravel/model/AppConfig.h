#pragma once

#include "model/BackendAddressError.h"
#include "model/Voice.h"

#include <QList>
#include <QStringView>
#include <QUrl>
#include <expected>

namespace oravel {

class SettingsStore;

// The program's fixed configuration: the backend address, the identity
// provider and the voice catalog.
struct AppConfig {
    static constexpr auto backendBaseURLKey = "backendBaseURL";
    static constexpr auto builtInBackendAddress = "https://api.oravel.app";
    static constexpr auto identityProviderURLKey = "identityProviderURL";
    static constexpr auto builtInIdentityProviderAddress = "https://api.workos.com";
    static constexpr auto identityProviderClientIDKey = "identityProviderClientID";
    // Issued by the identity provider; this placeholder means sign-in is not configured.
    static constexpr auto builtInClientID = "REPLACE_WITH_WORKOS_CLIENT_ID";

    // The address stored under "backendBaseURL" when it is an absolute https
    // URL with a host, or http to a loopback host; otherwise the built-in one.
    // The bearer token goes to this address, so nothing else is accepted.
    // Read afresh on every call.
    [[nodiscard]] static QUrl backendBaseURL();
    [[nodiscard]] static QUrl backendBaseURL(const SettingsStore &settings);
    // The address as that rule reads it, or why the rule refuses it.
    [[nodiscard]] static std::expected<QUrl, BackendAddressError> checkBackendAddress(const QString &text);
    // The identity provider's API host under the backend address's rule (the
    // code and the refresh token go there), and the client identifier: each
    // the stored value when it is usable, else the built-in one.
    [[nodiscard]] static QUrl identityProviderURL(const SettingsStore &settings);
    [[nodiscard]] static QString identityProviderClientID(const SettingsStore &settings);

    [[nodiscard]] static const QList<Voice> &voices();
    [[nodiscard]] static const Voice &defaultVoice();
    // The catalog voice with exactly this id (case-sensitive), else the default voice.
    [[nodiscard]] static const Voice &voice(QStringView id);
    [[nodiscard]] static bool isCatalogVoiceID(QStringView id);
};

} // namespace oravel
