/*
 * Describes a voice by four strings and declares its comparison, hashing and JSON conversions.
 */
#pragma once

#include "model/JsonCoding.h"

#include <QJsonObject>
#include <QString>
#include <tuple>

namespace oravel {

// One cloud voice of the catalog (AppConfig::voices).
struct Voice {
    QString id {};
    QString displayName {};
    QString provider {}; // google or elevenLabs
    QString providerVoiceID {};

    static constexpr auto google = "google";
    // The value is all lower case, unlike the constant's name, and VoiceProvenance.cpp compares it
    // exactly.
    static constexpr auto elevenLabs = "elevenlabs";

    // Equality and hashing see only the fields listed here.
    [[nodiscard]] auto tied() const { return std::tie(id, displayName, provider, providerVoiceID); }
};

[[nodiscard]] bool operator==(const Voice &a, const Voice &b);
[[nodiscard]] size_t qHash(const Voice &voice, size_t seed = 0);

[[nodiscard]] QJsonObject toJson(const Voice &voice);
template <> Decoded<Voice> fromJson<Voice>(const QJsonValue &value, const json::CodingPath &codingPath);

} // namespace oravel
