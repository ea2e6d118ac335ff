#include "ui/SpeedSetting.h"

#include "app/SettingsKeys.h"
#include "platform/settings/SettingsStore.h"

namespace oravel {

SpeedSetting::SpeedSetting(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
}

void SpeedSetting::store(double speed)
{
    m_settings.setNumber(settingsKey::speed, speed);
}

} // namespace oravel
