#pragma once

#include "model/RawValue.h"

#include <Qt>
#include <array>

namespace oravel {

// The global shortcuts the user can pick, in the order Settings lists them;
// each is a combination with the R key, or none.
enum class HotkeyPreset { controlR, commandShiftR, controlOptionR, commandOptionR, off };

template <> struct EnumCases<HotkeyPreset> {
    static constexpr std::array all { HotkeyPreset::controlR, HotkeyPreset::commandShiftR,
        HotkeyPreset::controlOptionR, HotkeyPreset::commandOptionR, HotkeyPreset::off };
};

// Ctrl with a letter belongs to the programs themselves on Linux (Ctrl+R
// reloads a page, searches a shell's history): the default adds Alt.
inline constexpr HotkeyPreset defaultHotkeyPreset = HotkeyPreset::controlOptionR;

// "ctrl-r", "cmd-shift-r", "ctrl-option-r", "cmd-option-r", "off".
[[nodiscard]] QString rawValue(HotkeyPreset preset);
// The picker's title: "Ctrl+R", "Super+Shift+R", "Ctrl+Alt+R", "Super+Alt+R", "Off".
[[nodiscard]] QString displayName(HotkeyPreset preset);
// The name used inside sentences; the same words as the title here.
[[nodiscard]] QString shortName(HotkeyPreset preset);
// The modifiers held with R (Command is Super, which Qt calls Meta; Option is Alt).
[[nodiscard]] Qt::KeyboardModifiers modifiers(HotkeyPreset preset);

} // namespace oravel
