/*
 * Checks the capability record in three stages: whether its JSON decodes, whether the decoded
 * record is usable, and whether it admits a given policy at a given time. The rows start from a
 * usable default record and change single members through small helpers, so a failing row points
 * at the member it changed. Usability and admission are asked of decoded records, and a record
 * that is not usable admits nothing even under the ordinary policy.
 */
#include "backend/CloudProcessingCapability.h"

#include "BackendFixture.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace oravel;
using namespace oravel::test;
using Policy = CloudProcessingPolicy;

namespace {

// A fixed time, so the dates in the admission rows keep their distance from it whenever the tests
// run.
const QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);

// Works on its own copy of the record and returns it. The section is read out, changed and put
// back, because QJsonObject::value does not give access to the stored one. An undefined value
// removes the member, which is how the rows make one absent.
QJsonObject edit(QJsonObject record, const QString &section, const QString &key, const QJsonValue &value)
{
    QJsonObject part = record.value(section).toObject();
    if (value.isUndefined())
        part.remove(key);
    else
        part.insert(key, value);
    record.insert(section, part);
    return record;
}

// The record can be passed in, so calls can be nested to change several members; the innermost
// change is made first.
QJsonObject privacy(const QString &key, const QJsonValue &value, QJsonObject record = capabilityRecord())
{
    return edit(std::move(record), QStringLiteral("cloudPrivacy"), key, value);
}

QJsonObject stream(const QString &key, const QJsonValue &value)
{
    return edit(capabilityRecord(), QStringLiteral("interpretationStream"), key, value);
}

QJsonArray processors(std::initializer_list<std::pair<const char *, bool>> list)
{
    QJsonArray array;
    for (const auto &[id, verified] : list)
        array.append(QJsonObject {
            { QStringLiteral("id"), QString::fromLatin1(id) }, { QStringLiteral("verified"), verified } });
    return array;
}

TEST(CloudProcessingCapability, UsableOnlyWithTheExactShape)
{
    struct Row {
        const char *name;
        QJsonObject record;
        bool usable;
    };
    // The policy revision must be 64 lower-case hexadecimal digits: 63 letters are too short, and
    // 63 plus a g has the length but not the digits. Processors need at least one entry, with ids
    // that are neither empty nor repeated. Whether they are verified does not matter here, only
    // for admission.
    const Row rows[] = {
        { "Default", capabilityRecord(), true },
        { "PathWithTrailingSlash", stream(QStringLiteral("path"), QStringLiteral("/v1/interpret-stream/")),
            false },
        { "StreamVersionTwo", stream(QStringLiteral("version"), 2), false },
        { "NotAtomic", stream(QStringLiteral("atomicSlots"), false), false },
        { "UpperCaseRevision", privacy(QStringLiteral("policyRevision"), QString(64, u'A')), false },
        { "ShortRevision", privacy(QStringLiteral("policyRevision"), QString(63, u'a')), false },
        { "NonHexRevision", privacy(QStringLiteral("policyRevision"), QString(QString(63, u'a') + u'g')),
            false },
        { "NoProcessors", privacy(QStringLiteral("processors"), QJsonArray()), false },
        { "EmptyProcessorId", privacy(QStringLiteral("processors"), processors({ { "", true } })), false },
        { "RepeatedProcessorId",
            privacy(QStringLiteral("processors"), processors({ { "a", true }, { "a", true } })), false },
        { "UnverifiedProcessorsStillUsable",
            privacy(QStringLiteral("processors"), processors({ { "a", false } })), true },
    };
    for (const Row &row : rows) {
        const auto record = CloudProcessingCapability::decode(jsonBytes(row.record));
        // Even the unusable rows must decode, so that false below comes from the usability check
        // and not from a failed decode.
        ASSERT_TRUE(record) << row.name;
        EXPECT_EQ(record->isUsable(), row.usable) << row.name;
    }
}

TEST(CloudProcessingCapability, DecodingChecksTypesAndRequiredMembers)
{
    struct Row {
        const char *name;
        QJsonObject record;
        bool decodes;
    };
    QJsonObject withoutProcessors = privacy(QStringLiteral("processors"), QJsonValue::Undefined);
    // A missing required member, a wrong type or a fractional version makes the whole decode fail.
    // A null optional counts as absent and an unknown key is ignored. The number 1 is not taken
    // for a flag.
    const Row rows[] = {
        { "MissingProcessors", withoutProcessors, false },
        { "VersionAsText",
            [] {
                auto r = capabilityRecord();
                r.insert(QStringLiteral("version"), QStringLiteral("1"));
                return r;
            }(),
            false },
        { "FractionalVersion",
            [] {
                auto r = capabilityRecord();
                r.insert(QStringLiteral("version"), 1.5);
                return r;
            }(),
            false },
        { "NullOptionalIsAbsent", privacy(QStringLiteral("verifiedUntil"), QJsonValue::Null), true },
        { "FlagAsNumber", stream(QStringLiteral("providerWorkMustSerialize"), 1), false },
        { "UnknownKeysIgnored", privacy(QStringLiteral("extra"), QStringLiteral("x")), true },
    };
    for (const Row &row : rows)
        EXPECT_EQ(CloudProcessingCapability::decode(jsonBytes(row.record)).has_value(), row.decodes)
            << row.name;
}

TEST(CloudProcessingCapability, AdmissionPerPolicy)
{
    struct Row {
        const char *name;
        QJsonObject record;
        Policy policy;
        bool allowed;
    };
    // Fails the strict conditions twice, with an unverified processor and with retention not
    // verified. The ordinary policy still accepts it as long as strict mode is not enforced.
    const QJsonObject notStrict = privacy(QStringLiteral("verifiedZeroContentRetention"), false,
        privacy(QStringLiteral("processors"), processors({ { "a", false } }), capabilityRecord(true, false)));
    // The date is 36 hours before the fixed time. With enforcement absent from the record, the
    // ordinary policy is held to that date too and is refused.
    const QJsonObject lapsed = privacy(QStringLiteral("verifiedUntil"),
        QStringLiteral("2026-12-20T00:00:00Z"), capabilityRecord(true, std::nullopt));
    // The end of verification must lie after the current time: half a second later is enough, the
    // same second is not. Offsets are converted first, so 13:00:01+01:00 is 12:00:01 UTC and
    // passes. A date without a time is refused although it lies in 2099, and so is a missing one.
    // One unverified processor among two is enough to refuse the strict policy.
    const Row rows[] = {
        { "UnselectedNever", capabilityRecord(), Policy::unselected, false },
        { "OrdinaryNotEnforced", notStrict, Policy::ordinary, true },
        { "StrictNeedsVerification", notStrict, Policy::strict, false },
        { "OrdinaryUnderAbsentEnforcementLapsed", lapsed, Policy::ordinary, false },
        { "OrdinaryUnderEnforcement", privacy(QStringLiteral("strictModeEnforced"), true), Policy::ordinary,
            true },
        { "StrictWholeSeconds",
            privacy(QStringLiteral("verifiedUntil"), QStringLiteral("2026-12-21T12:00:01Z")), Policy::strict,
            true },
        { "StrictFractionalSeconds",
            privacy(QStringLiteral("verifiedUntil"), QStringLiteral("2026-12-21T12:00:00.500Z")),
            Policy::strict, true },
        { "StrictOffset",
            privacy(QStringLiteral("verifiedUntil"), QStringLiteral("2026-12-21T13:00:01+01:00")),
            Policy::strict, true },
        { "StrictEqualToNow",
            privacy(QStringLiteral("verifiedUntil"), QStringLiteral("2026-12-21T12:00:00Z")), Policy::strict,
            false },
        { "StrictDateOnly", privacy(QStringLiteral("verifiedUntil"), QStringLiteral("2099-01-01")),
            Policy::strict, false },
        { "StrictWithoutUntil", privacy(QStringLiteral("verifiedUntil"), QJsonValue::Undefined),
            Policy::strict, false },
        { "StrictUnverifiedProcessor",
            privacy(QStringLiteral("processors"), processors({ { "a", true }, { "b", false } })),
            Policy::strict, false },
        { "UnusableNever", stream(QStringLiteral("atomicSlots"), false), Policy::ordinary, false },
    };
    for (const Row &row : rows) {
        const auto record = CloudProcessingCapability::decode(jsonBytes(row.record));
        ASSERT_TRUE(record) << row.name;
        EXPECT_EQ(record->allows(row.policy, now), row.allowed) << row.name;
    }
}

} // namespace
