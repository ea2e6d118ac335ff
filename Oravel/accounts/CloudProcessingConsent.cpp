#include "accounts/CloudProcessingConsent.h"

#include "platform/settings/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace oravel {
namespace {

QByteArray jsonString(const QString &text)
{
    // A one-element array is the simplest way to get Qt's string escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

CloudProcessingConsent CloudProcessingConsent::accepted(const QString &scope)
{
    return {QString(currentVersion), scope, CloudProcessingPolicy::ordinary};
}

QByteArray CloudProcessingConsent::encoded() const
{
    // Written by hand: QJsonObject would sort the members.
    return "{\"version\":" + jsonString(version) + ",\"scope\":" + jsonString(scope)
        + ",\"policy\":" + jsonString(rawValue(policy)) + '}';
}

std::optional<CloudProcessingConsent> CloudProcessingConsent::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1StringView("version"));
    const QJsonValue scope = object.value(QLatin1StringView("scope"));
    const QJsonValue policy = object.value(QLatin1StringView("policy"));
    if (!version.isString() || !scope.isString() || !policy.isString())
        return std::nullopt;
    const auto parsedPolicy = cloudProcessingPolicyFromRawValue(policy.toString());
    if (!parsedPolicy)
        return std::nullopt;
    return CloudProcessingConsent{version.toString(), scope.toString(), *parsedPolicy};
}

CloudProcessingPolicy CloudProcessingConsent::policyInForce(const std::optional<QByteArray> &stored,
                                                            const QString &currentScope)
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

CloudProcessingPolicy CloudProcessingConsent::storedPolicy(const SettingsStore &settings, const QString &currentScope)
{
    return policyInForce(settings.data(QString(settingsKey)), currentScope);
}

} // namespace oravel
