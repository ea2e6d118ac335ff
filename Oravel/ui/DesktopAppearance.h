#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

class QDBusMessage;

namespace oravel {

// What the desktop says about its look: the colour scheme and whether
// animations are turned off. Read from the desktop portal's Settings
// interface, which carries the freedesktop colour scheme and, on GNOME and
// KDE, their own animation settings; followed while the program runs.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    enum class ColorScheme { noPreference, dark, light };

    explicit DesktopAppearance(QObject *parent = nullptr);

    // Asks the session bus's portal for the current values and subscribes to
    // its changes. Without a portal nothing changes and nothing is reported.
    void connectToPortal();

    [[nodiscard]] ColorScheme colorScheme() const { return m_colorScheme; }
    [[nodiscard]] bool reduceMotion() const;

    // One setting of the portal, as its Read call or SettingChanged signal
    // delivers it; settings this class does not know are ignored.
    void applySetting(const QString &group, const QString &key, const QVariant &value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    void readSetting(const QString &group, const QString &key);

    ColorScheme m_colorScheme = ColorScheme::noPreference;
    std::optional<bool> m_gnomeAnimations;
    std::optional<double> m_kdeAnimationFactor;
};

} // namespace oravel
