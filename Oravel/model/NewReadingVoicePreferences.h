#pragma once

#include "model/RawValue.h"
#include "model/Voice.h"

#include <QString>
#include <array>

namespace oravel {

class SettingsStore;

// Which voice a new reading starts with.
enum class NewReadingVoiceMode { lastSelected, defaultVoice };

template <> struct EnumCases<NewReadingVoiceMode> {
    static constexpr std::array all { NewReadingVoiceMode::lastSelected, NewReadingVoiceMode::defaultVoice };
};

// "last", "default".
[[nodiscard]] QString rawValue(NewReadingVoiceMode mode);

struct NewReadingVoicePreferences {
    static constexpr auto modeKey = "newReadingVoiceMode";
    static constexpr auto defaultVoiceIDKey = "newReadingDefaultVoiceID";

    NewReadingVoiceMode mode = NewReadingVoiceMode::lastSelected;
    QString defaultVoiceID;

    // Missing or foreign values fall back to the last-selected mode and to
    // the voice the application starts with.
    [[nodiscard]] static NewReadingVoicePreferences load(
        const SettingsStore &settings, const Voice &startVoice);
    static void save(SettingsStore &settings, const NewReadingVoicePreferences &preferences);

    friend bool operator==(const NewReadingVoicePreferences &, const NewReadingVoicePreferences &) = default;
};

} // namespace oravel
