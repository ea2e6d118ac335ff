#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace oravel::test {

// The backend's capability record for a verified zero-retention processor;
// an empty optional leaves its field out.
inline QJsonObject capabilityRecord(
    std::optional<bool> providerWorkMustSerialize = true, std::optional<bool> strictModeEnforced = false)
{
    QJsonObject privacy { { QStringLiteral("verifiedZeroContentRetention"), true },
        { QStringLiteral("policyRevision"), QString(64, u'a') },
        { QStringLiteral("verifiedUntil"), QStringLiteral("2099-01-01T00:00:00Z") },
        { QStringLiteral("processors"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("openai") },
                { QStringLiteral("verified"), true } } } } };
    if (strictModeEnforced)
        privacy.insert(QStringLiteral("strictModeEnforced"), *strictModeEnforced);
    QJsonObject stream { { QStringLiteral("version"), 1 },
        { QStringLiteral("path"), QStringLiteral("/v1/interpret-stream") },
        { QStringLiteral("atomicSlots"), true } };
    if (providerWorkMustSerialize)
        stream.insert(QStringLiteral("providerWorkMustSerialize"), *providerWorkMustSerialize);
    return { { QStringLiteral("version"), 1 }, { QStringLiteral("cloudPrivacy"), privacy },
        { QStringLiteral("interpretationStream"), stream } };
}

} // namespace oravel::test
