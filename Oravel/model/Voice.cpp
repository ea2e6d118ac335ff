/*
 * Compares and hashes voices over the fields listed in tied() and converts them to and from JSON
 * objects, using the same four keys in both directions.
 */
#include "model/Voice.h"

#include "model/RecordEquality.h"

namespace oravel {

using namespace Qt::StringLiterals;

bool operator==(const Voice &a, const Voice &b)
{
    return record::sameFields(a.tied(), b.tied());
}

size_t qHash(const Voice &voice, size_t seed)
{
    return record::hashFields(voice.tied(), seed);
}

QJsonObject toJson(const Voice &voice)
{
    return QJsonObject {
        { "id"_L1, voice.id },
        { "displayName"_L1, voice.displayName },
        { "provider"_L1, voice.provider },
        { "providerVoiceID"_L1, voice.providerVoiceID },
    };
}

template <> Decoded<Voice> fromJson<Voice>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    json::ObjectReader reader(value, codingPath, u"Voice"_s);
    Voice voice;
    voice.id = reader.required<QString>("id"_L1);
    voice.displayName = reader.required<QString>("displayName"_L1);
    // Each key is required, but the provider is read as a plain string here and is not compared
    // with the two names declared in Voice.
    voice.provider = reader.required<QString>("provider"_L1);
    voice.providerVoiceID = reader.required<QString>("providerVoiceID"_L1);
    return reader.finish(std::move(voice));
}

} // namespace oravel
