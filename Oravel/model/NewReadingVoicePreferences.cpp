/*
 * Keeps the choice of starting voice in two string settings; save writes both, and load checks
 * each by itself, so one bad value does not spoil the other.
 */
#include "model/NewReadingVoicePreferences.h"

#include "model/AppConfig.h"
#include "platform/settings/SettingsStore.h"

namespace oravel {

QString rawValue(NewReadingVoiceMode mode)
{
    return mode == NewReadingVoiceMode::defaultVoice ? u"default"_qs : u"last"_qs;
}

NewReadingVoicePreferences NewReadingVoicePreferences::load(
    const SettingsStore &settings, const Voice &startVoice)
{
    const QString storedMode = settings.string(QLatin1StringView(modeKey)).value_or(QString());
    const std::optional<QString> storedID = settings.string(QLatin1StringView(defaultVoiceIDKey));
    NewReadingVoicePreferences preferences;
    // Only the exact text "default" selects the default voice; "Default" or "last" ends in
    // lastSelected.
    preferences.mode = storedMode == rawValue(NewReadingVoiceMode::defaultVoice)
        ? NewReadingVoiceMode::defaultVoice
        : NewReadingVoiceMode::lastSelected;
    // The id is settled whatever the mode, so it is filled in even while lastSelected applies.
    preferences.defaultVoiceID
        = storedID && AppConfig::isCatalogVoiceID(*storedID) ? *storedID : startVoice.id;
    return preferences;
}

void NewReadingVoicePreferences::save(SettingsStore &settings, const NewReadingVoicePreferences &preferences)
{
    settings.setString(QLatin1StringView(modeKey), rawValue(preferences.mode));
    settings.setString(QLatin1StringView(defaultVoiceIDKey), preferences.defaultVoiceID);
}

} // namespace oravel
