#include "app/HotkeyPreset.h"

namespace oravel {

QString rawValue(HotkeyPreset preset)
{
    switch (preset) {
    case HotkeyPreset::controlR:
        return QStringLiteral("ctrl-r");
    case HotkeyPreset::commandShiftR:
        return QStringLiteral("cmd-shift-r");
    case HotkeyPreset::controlOptionR:
        return QStringLiteral("ctrl-option-r");
    case HotkeyPreset::commandOptionR:
        return QStringLiteral("cmd-option-r");
    case HotkeyPreset::off:
        return QStringLiteral("off");
    }
    return {};
}

QString displayName(HotkeyPreset preset)
{
    switch (preset) {
    case HotkeyPreset::controlR:
        return QStringLiteral("Ctrl+R");
    case HotkeyPreset::commandShiftR:
        return QStringLiteral("Super+Shift+R");
    case HotkeyPreset::controlOptionR:
        return QStringLiteral("Ctrl+Alt+R");
    case HotkeyPreset::commandOptionR:
        return QStringLiteral("Super+Alt+R");
    case HotkeyPreset::off:
        return QStringLiteral("Off");
    }
    return {};
}

QString shortName(HotkeyPreset preset)
{
    return displayName(preset);
}

Qt::KeyboardModifiers modifiers(HotkeyPreset preset)
{
    switch (preset) {
    case HotkeyPreset::controlR:
        return Qt::ControlModifier;
    case HotkeyPreset::commandShiftR:
        return Qt::MetaModifier | Qt::ShiftModifier;
    case HotkeyPreset::controlOptionR:
        return Qt::ControlModifier | Qt::AltModifier;
    case HotkeyPreset::commandOptionR:
        return Qt::MetaModifier | Qt::AltModifier;
    case HotkeyPreset::off:
        return Qt::NoModifier;
    }
    return Qt::NoModifier;
}

} // namespace oravel
