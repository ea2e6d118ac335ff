#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/StreamDecoding.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <tuple>

namespace oravel {

// Which voice, provider and model produced a piece of audio, next to the
// voice that was asked for.
struct VoiceProvenance {
    QString requestedVoice {};
    QString requestedProvider {};
    QString requestedModel {};
    QString actualVoice {};
    QString actualProvider {};
    QString actualModel {};
    std::optional<QString> fallbackReason {};

    // The provenance reported in one synthesis stream event, or none when the
    // event carries no well-formed report. Stored provenances are read with
    // fromJson<VoiceProvenance>, which checks only the JSON types.
    [[nodiscard]] static std::optional<VoiceProvenance> fromJSON(const QJsonObject &event);

    static constexpr auto providerUnavailable = "provider_unavailable";
    static constexpr qsizetype maximumModelLength = 256; // user-perceived characters

    [[nodiscard]] auto tied() const
    {
        return std::tie(requestedVoice, requestedProvider, requestedModel, actualVoice, actualProvider,
            actualModel, fallbackReason);
    }
};

[[nodiscard]] bool operator==(const VoiceProvenance &a, const VoiceProvenance &b);
[[nodiscard]] size_t qHash(const VoiceProvenance &provenance, size_t seed = 0);

[[nodiscard]] QJsonObject toJson(const VoiceProvenance &provenance);
void writeJson(json::Writer &writer, const VoiceProvenance &provenance);
template <>
Decoded<VoiceProvenance> fromJson<VoiceProvenance>(
    const QJsonValue &value, const json::CodingPath &codingPath);
template <>
Decoded<VoiceProvenance> readJson<VoiceProvenance>(json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel
