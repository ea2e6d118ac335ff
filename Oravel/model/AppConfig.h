#pragma once

#include "model/Voice.h"

#include <QList>
#include <QStringView>
#include <QUrl>

namespace oravel {

class SettingsStore;

// The program's fixed configuration: the backend address and the voice catalog.
struct AppConfig {
    static constexpr auto backendBaseURLKey = "backendBaseURL";
    static constexpr auto builtInBackendAddress = "https://api.oravel.app";

    // The address stored under "backendBaseURL" when it is an absolute https
    // URL with a host, or http to a loopback host; otherwise the built-in one.
    // The bearer token goes to this address, so nothing else is accepted.
    // Read afresh on every call.
    [[nodiscard]] static QUrl backendBaseURL();
    [[nodiscard]] static QUrl backendBaseURL(const SettingsStore &settings);

    [[nodiscard]] static const QList<Voice> &voices();
    [[nodiscard]] static const Voice &defaultVoice();
    // The catalog voice with exactly this id (case-sensitive), else the default voice.
    [[nodiscard]] static const Voice &voice(QStringView id);
    [[nodiscard]] static bool isCatalogVoiceID(QStringView id);
};

} // namespace oravel
