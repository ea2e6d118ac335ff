/*
 * Decodes the capability record strictly, then decides whether it can be used and whether it
 * permits a given policy at a given time. The three stages build on each other: decode checks
 * presence and types only, isUsable checks the values, and allows starts from isUsable before it
 * looks at consent and expiry. A record can therefore decode well and still be refused later.
 */
#include "backend/CloudProcessingCapability.h"

#include "shared/json/StrictJson.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace oravel {

using namespace strictjson;

namespace {

// For fields that must be present: a missing member fails just as one of the wrong type does. The
// type of the target field picks between this overload and the next.
template <typename T> bool read(Member<T> member, T &into)
{
    auto value = required(std::move(member));
    if (!value)
        return false;
    into = std::move(*value);
    return true;
}

// For optional fields: a missing member succeeds and leaves the target empty, and only a member
// that could not be read fails.
template <typename T> bool read(Member<T> member, std::optional<T> &into)
{
    if (!member)
        return false;
    into = std::move(*member);
    return true;
}

// One malformed entry rejects the whole list, so a processor is never silently left out of the
// later verification. An empty array decodes here and is refused by isUsable.
std::optional<QList<CloudProcessingCapability::Privacy::Processor>> decodeProcessors(
    const QJsonObject &privacy)
{
    const QJsonValue value = privacy.value(QLatin1StringView("processors"));
    if (!value.isArray())
        return std::nullopt;
    QList<CloudProcessingCapability::Privacy::Processor> processors;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        CloudProcessingCapability::Privacy::Processor processor;
        const QJsonObject object = element.toObject();
        if (!read(optionalString(object, QLatin1StringView("id")), processor.id)
            || !read(optionalBool(object, QLatin1StringView("verified")), processor.verified))
            return std::nullopt;
        processors.append(processor);
    }
    return processors;
}

std::optional<CloudProcessingCapability::Privacy> decodePrivacy(const QJsonObject &object)
{
    QJsonObject json;
    if (!read(optionalObject(object, QLatin1StringView("cloudPrivacy")), json))
        return std::nullopt;
    CloudProcessingCapability::Privacy privacy;
    const bool ok
        = read(optionalBool(json, QLatin1StringView("strictModeEnforced")), privacy.strictModeEnforced)
        && read(optionalBool(json, QLatin1StringView("verifiedZeroContentRetention")),
            privacy.verifiedZeroContentRetention)
        && read(optionalString(json, QLatin1StringView("policyRevision")), privacy.policyRevision)
        && read(optionalString(json, QLatin1StringView("verifiedUntil")), privacy.verifiedUntil);
    auto processors = decodeProcessors(json);
    if (!ok || !processors)
        return std::nullopt;
    privacy.processors = std::move(*processors);
    return privacy;
}

std::optional<CloudProcessingCapability::Stream> decodeStream(const QJsonObject &object)
{
    QJsonObject json;
    if (!read(optionalObject(object, QLatin1StringView("interpretationStream")), json))
        return std::nullopt;
    CloudProcessingCapability::Stream stream;
    const bool ok = read(optionalInteger(json, QLatin1StringView("version")), stream.version)
        && read(optionalString(json, QLatin1StringView("path")), stream.path)
        && read(optionalBool(json, QLatin1StringView("atomicSlots")), stream.atomicSlots)
        && read(optionalBool(json, QLatin1StringView("providerWorkMustSerialize")),
            stream.providerWorkMustSerialize);
    if (!ok)
        return std::nullopt;
    return stream;
}

// Counts UTF-8 bytes and accepts lower-case digits only, so "AB" in place of "ab" fails, as does a
// non-ASCII character.
bool isLowerHexRevision(const QString &revision)
{
    const QByteArray bytes = revision.toUtf8();
    return bytes.size() == 64 && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// An empty list fails too; without that, the check in allows that all processors are verified
// would hold for no processors at all.
bool hasDistinctNamedProcessors(const QList<CloudProcessingCapability::Privacy::Processor> &processors)
{
    QSet<QString> ids;
    for (const auto &processor : processors) {
        if (processor.id.isEmpty() || ids.contains(processor.id))
            return false;
        ids.insert(processor.id);
    }
    return !processors.isEmpty();
}

} // namespace

std::optional<CloudProcessingCapability> CloudProcessingCapability::decode(const QByteArray &body)
{
    const auto object = parseObject(body);
    if (!object)
        return std::nullopt;
    CloudProcessingCapability capability;
    if (!read(optionalInteger(*object, QLatin1StringView("version")), capability.version))
        return std::nullopt;
    auto privacy = decodePrivacy(*object);
    auto stream = decodeStream(*object);
    if (!privacy || !stream)
        return std::nullopt;
    capability.cloudPrivacy = std::move(*privacy);
    capability.interpretationStream = std::move(*stream);
    return capability;
}

bool CloudProcessingCapability::isUsable() const
{
    return version == 1 && interpretationStream.version == 1
        && interpretationStream.path == u"/v1/interpret-stream" && interpretationStream.atomicSlots
        && hasDistinctNamedProcessors(cloudPrivacy.processors)
        && isLowerHexRevision(cloudPrivacy.policyRevision);
}

// Ordinary consent is enough only when the record says outright that strict mode is off. If that
// member is absent or true, ordinary needs the same proof as strict: verified retention, every
// processor verified and a verifiedUntil still ahead.
bool CloudProcessingCapability::allows(CloudProcessingPolicy policy, const QDateTime &now) const
{
    if (!isUsable() || policy == CloudProcessingPolicy::unselected)
        return false;
    if (policy == CloudProcessingPolicy::ordinary && cloudPrivacy.strictModeEnforced == false)
        return true;
    const bool allVerified = std::all_of(cloudPrivacy.processors.cbegin(), cloudPrivacy.processors.cend(),
        [](const Privacy::Processor &processor) { return processor.verified; });
    if (!cloudPrivacy.verifiedZeroContentRetention || !allVerified || !cloudPrivacy.verifiedUntil)
        return false;
    const auto until = parseInternetDateTime(*cloudPrivacy.verifiedUntil);
    // An unreadable date refuses, and so does one exactly equal to now.
    return until && *until > now;
}

std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?(?:"
                       "(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Pads or cuts the fraction to three digits to get milliseconds: "25" becomes "250", "1239"
    // becomes "123", and a missing fraction becomes "000".
    const QString fraction = match.captured(7).leftJustified(3, u'0').left(3);
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    // The pattern checks digits only, so February 30 or second 60 is turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (!match.hasCaptured(8)) {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        // "+01:00" gives 3600 and "-05:30" gives -19800. With the first, 10:00:00 local time comes
        // out as 09:00:00 UTC.
        offsetSeconds = (number(10) * 3600 + number(11) * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

} // namespace oravel
