/*
 * Maps the desktop's name to the command that opens its keyboard settings, and starts that command
 * detached from this process.
 */
#include "platform/hotkey/KeyboardSettingsPane.h"

#include <QProcess>

namespace oravel {

using namespace Qt::StringLiterals;

std::optional<KeyboardSettingsPane> KeyboardSettingsPane::forDesktop(const QString &currentDesktop)
{
    // The first known name wins: "ubuntu:GNOME" passes over "ubuntu" and gives the GNOME pane. An
    // unset variable arrives as an empty string, has no parts and gives none.
    for (const QString &desktop : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        if (desktop.compare("GNOME"_L1, Qt::CaseInsensitive) == 0)
            return KeyboardSettingsPane { u"gnome-control-center"_s, { u"keyboard"_s } };
        if (desktop.compare("KDE"_L1, Qt::CaseInsensitive) == 0)
            return KeyboardSettingsPane { u"systemsettings"_s, { u"kcm_keys"_s } };
    }
    return std::nullopt;
}

std::optional<KeyboardSettingsPane> KeyboardSettingsPane::current()
{
    return forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

bool KeyboardSettingsPane::open() const
{
    return QProcess::startDetached(program, arguments);
}

} // namespace oravel
