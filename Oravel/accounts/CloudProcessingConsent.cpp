#include "accounts/CloudProcessingConsent.h"

#include "platform/settings/SettingsStore.h"
#include "shared/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace oravel {
namespace {

QByteArray jsonString(const QString &text)
{
    // A one-element array is the simplest way to get Qt's string escaping.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

CloudProcessingConsent CloudProcessingConsent::accepted(const QString &scope)
{
    return { QString(currentVersion), scope, CloudProcessingPolicy::ordinary };
}

QByteArray CloudProcessingConsent::encoded() const
{
    // Written by hand: QJsonObject would sort the members.
    return "{\"version\":" + jsonString(version) + ",\"scope\":" + jsonString(scope)
        + ",\"policy\":" + jsonString(rawValue(policy)) + '}';
}

std::optional<CloudProcessingConsent> CloudProcessingConsent::decode(const QByteArray &bytes)
{
    const auto object = strictjson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    const auto version = strictjson::stringIfPresent(*object, QLatin1StringView("version"));
    const auto scope = strictjson::stringIfPresent(*object, QLatin1StringView("scope"));
    const auto policy = strictjson::stringIfPresent(*object, QLatin1StringView("policy"));
    if (!version || !scope || !policy)
        return std::nullopt;
    const auto parsedPolicy = cloudProcessingPolicyFromRawValue(*policy);
    if (!parsedPolicy)
        return std::nullopt;
    return CloudProcessingConsent { *version, *scope, *parsedPolicy };
}

CloudProcessingPolicy CloudProcessingConsent::policyInForce(
    const std::optional<QByteArray> &stored, const QString &currentScope)
{
    if (!stored)
        return CloudProcessingPolicy::unselected;
    const auto consent = decode(*stored);
    if (!consent || consent->version != currentVersion || consent->scope != currentScope)
        return CloudProcessingPolicy::unselected;
    return consent->policy;
}

bool CloudProcessingConsent::store(SettingsStore &settings) const
{
    return settings.setData(QString(settingsKey), encoded());
}

CloudProcessingPolicy CloudProcessingConsent::storedPolicy(
    const SettingsStore &settings, const QString &currentScope)
{
    return policyInForce(settings.data(QString(settingsKey)), currentScope);
}

} // namespace oravel
