#include "shared/handoff/ActivationData.h"

namespace oravel::ActivationData {

QVariantMap fromEnvironment()
{
    QVariantMap data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!token.isEmpty())
        data.insert(activationTokenKey, token);
    if (!startupId.isEmpty())
        data.insert(startupIdKey, startupId);
    return data;
}

QString tokenOf(const QVariantMap &platformData)
{
    const QString token = platformData.value(activationTokenKey).toString();
    return token.isEmpty() ? platformData.value(startupIdKey).toString() : token;
}

} // namespace oravel::ActivationData
