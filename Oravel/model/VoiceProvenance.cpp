/*
 * Builds voice provenance from synthesis stream events under strict checks, and converts stored
 * provenance to and from JSON. For an event, fromJSON passes six values through small helpers that
 * return none for an unacceptable one, and a single none rejects the whole report; only the
 * fallback reason may be absent. The tree and streaming conversions share the same seven keys and
 * must be changed together.
 */
#include "model/VoiceProvenance.h"

#include "model/AppConfig.h"
#include "model/RecordEquality.h"
#include "shared/json/StrictJson.h"

#include <QTextBoundaryFinder>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

std::optional<QString> catalogVoice(const QJsonObject &event, QLatin1StringView key)
{
    auto id = strictjson::stringIfPresent(event, key);
    // The test for a value comes first because the catalog check dereferences it.
    if (!id || !AppConfig::isCatalogVoiceID(*id))
        return std::nullopt;
    return id;
}

std::optional<QString> provider(const QJsonObject &event, QLatin1StringView key)
{
    auto name = strictjson::stringIfPresent(event, key);
    // The comparison is exact, so "google" passes while "Google" gives none.
    if (!name || (*name != QLatin1StringView(Voice::google) && *name != QLatin1StringView(Voice::elevenLabs)))
        return std::nullopt;
    return name;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // toNextBoundary returns the new position, or -1 once the end is passed, so each positive
    // result closes one character. For e, U+0301, x it returns 2, 3 and -1, which counts 2; an
    // empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<QString> model(const QJsonObject &event, QLatin1StringView key)
{
    auto name = strictjson::stringIfPresent(event, key);
    // The limit applies to characters, not UTF-16 units: 256 letters that each carry a combining
    // accent are 512 units long and still pass, while 257 plain letters do not.
    if (!name || name->isEmpty() || graphemeCount(*name) > VoiceProvenance::maximumModelLength)
        return std::nullopt;
    return name;
}

// "fallbackReason" wins over "reason" whenever the key exists, whatever it holds.
std::optional<QString> reportedReason(const QJsonObject &event)
{
    // With "fallbackReason" set to "other" and "reason" set to "provider_unavailable" the result
    // is none, because the second key is not consulted.
    auto reason = strictjson::stringIfPresent(
        event, event.contains("fallbackReason"_L1) ? "fallbackReason"_L1 : "reason"_L1);
    if (reason && *reason == QLatin1StringView(VoiceProvenance::providerUnavailable))
        return reason;
    // An unknown reason is dropped without rejecting the report, so the caller cannot tell it from
    // a missing one.
    return std::nullopt;
}

} // namespace

std::optional<VoiceProvenance> VoiceProvenance::fromJSON(const QJsonObject &event)
{
    auto requestedVoice = catalogVoice(event, "requestedVoice"_L1);
    auto actualVoice = catalogVoice(event, "actualVoice"_L1);
    auto requestedProvider = provider(event, "requestedProvider"_L1);
    auto actualProvider = provider(event, "actualProvider"_L1);
    auto requestedModel = model(event, "requestedModel"_L1);
    auto actualModel = model(event, "actualModel"_L1);
    // A partial report is never returned, and the dereferences below rely on this check.
    if (!requestedVoice || !actualVoice || !requestedProvider || !actualProvider || !requestedModel
        || !actualModel)
        return std::nullopt;
    // The values are matched by position and must follow the declaration order of the struct: the
    // requested voice, provider and model, then the actual ones, then the reason. The first six
    // share one type, so a swapped pair would still compile.
    return VoiceProvenance { *requestedVoice, *requestedProvider, *requestedModel, *actualVoice,
        *actualProvider, *actualModel, reportedReason(event) };
}

bool operator==(const VoiceProvenance &a, const VoiceProvenance &b)
{
    return record::sameFields(a.tied(), b.tied());
}

size_t qHash(const VoiceProvenance &provenance, size_t seed)
{
    // Uses the same tied() fields as equality, so equal records hash alike.
    return record::hashFields(provenance.tied(), seed);
}

QJsonObject toJson(const VoiceProvenance &provenance)
{
    QJsonObject object {
        { "requestedVoice"_L1, provenance.requestedVoice },
        { "requestedProvider"_L1, provenance.requestedProvider },
        { "requestedModel"_L1, provenance.requestedModel },
        { "actualVoice"_L1, provenance.actualVoice },
        { "actualProvider"_L1, provenance.actualProvider },
        { "actualModel"_L1, provenance.actualModel },
    };
    json::insertIfPresent(object, "fallbackReason"_L1, provenance.fallbackReason);
    return object;
}

void writeJson(json::Writer &writer, const VoiceProvenance &provenance)
{
    writer.beginObject();
    // Keys are written in alphabetical order, the order in which QJsonObject keeps them, and not
    // in the order of the struct.
    writer.field("actualModel"_L1, provenance.actualModel);
    writer.field("actualProvider"_L1, provenance.actualProvider);
    writer.field("actualVoice"_L1, provenance.actualVoice);
    writer.fieldIfPresent("fallbackReason"_L1, provenance.fallbackReason);
    writer.field("requestedModel"_L1, provenance.requestedModel);
    writer.field("requestedProvider"_L1, provenance.requestedProvider);
    writer.field("requestedVoice"_L1, provenance.requestedVoice);
    writer.endObject();
}

template <>
Decoded<VoiceProvenance> fromJson<VoiceProvenance>(
    const QJsonValue &value, const json::CodingPath &codingPath)
{
    json::ObjectReader reader(value, codingPath, u"VoiceProvenance"_s);
    VoiceProvenance provenance;
    // None of the checks from fromJSON are applied here: a voice that is not in the catalog, an
    // unknown provider name or an empty model is read as it stands.
    provenance.requestedVoice = reader.required<QString>("requestedVoice"_L1);
    provenance.requestedProvider = reader.required<QString>("requestedProvider"_L1);
    provenance.requestedModel = reader.required<QString>("requestedModel"_L1);
    provenance.actualVoice = reader.required<QString>("actualVoice"_L1);
    provenance.actualProvider = reader.required<QString>("actualProvider"_L1);
    provenance.actualModel = reader.required<QString>("actualModel"_L1);
    // Any string is kept as the reason, while fromJSON admits just one.
    provenance.fallbackReason = reader.optional<QString>("fallbackReason"_L1);
    return reader.finish(std::move(provenance));
}

template <>
Decoded<VoiceProvenance> readJson<VoiceProvenance>(json::Reader &reader, const json::CodingPath &codingPath)
{
    using namespace json;
    // Mirrors fromJson above, with the same type name and the same split into six required keys
    // and one optional.
    return readObject(reader, codingPath, u"VoiceProvenance"_s,
        requiredMember("requestedVoice"_L1, &VoiceProvenance::requestedVoice),
        requiredMember("requestedProvider"_L1, &VoiceProvenance::requestedProvider),
        requiredMember("requestedModel"_L1, &VoiceProvenance::requestedModel),
        requiredMember("actualVoice"_L1, &VoiceProvenance::actualVoice),
        requiredMember("actualProvider"_L1, &VoiceProvenance::actualProvider),
        requiredMember("actualModel"_L1, &VoiceProvenance::actualModel),
        optionalMember("fallbackReason"_L1, &VoiceProvenance::fallbackReason));
}

} // namespace oravel
