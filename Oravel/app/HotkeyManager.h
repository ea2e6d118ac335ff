#pragma once

#include "app/HotkeyPreset.h"
#include "platform/hotkey/KeyGrabber.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

class SettingsStore;

// The desktop-wide shortcut that reads the clipboard: the chosen preset
// (stored under "globalHotkeyPreset"), whether it is active and, when it could
// not be activated, the sentence Settings shows. Main thread.
class HotkeyManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString preset READ presetRawValue WRITE setPresetRawValue NOTIFY presetChanged)
    Q_PROPERTY(QString registrationWarning READ registrationWarningText NOTIFY registrationWarningChanged)
    Q_PROPERTY(bool isRegistered READ isRegistered NOTIFY isRegisteredChanged)
    // Every preset in the order the picker lists them: {"rawValue", "displayName"}.
    Q_PROPERTY(QVariantList presets READ presetList CONSTANT)

public:
    static constexpr auto settingsKey = "globalHotkeyPreset";

    // grabber: none where the desktop offers no global shortcut.
    HotkeyManager(SettingsStore &settings, std::unique_ptr<KeyGrabber> grabber, QObject *parent = nullptr);
    ~HotkeyManager() override;

    [[nodiscard]] HotkeyPreset preset() const { return m_preset; }
    [[nodiscard]] const std::optional<QString> &registrationWarning() const { return m_registrationWarning; }
    [[nodiscard]] bool isRegistered() const { return m_isRegistered; }
    [[nodiscard]] bool started() const { return m_started; }

    // Run on every press, in its own main-thread turn.
    std::function<void()> onHotkey;

    // Once, at start-up: registers the stored preset.
    void start();
    // Activates the current preset.
    void registerPreset();
    // The user's choice; the same preset again retries a failed registration.
    void setPreset(HotkeyPreset preset);

    [[nodiscard]] QString presetRawValue() const { return rawValue(m_preset); }
    void setPresetRawValue(const QString &raw);
    [[nodiscard]] QString registrationWarningText() const
    {
        return m_registrationWarning.value_or(QString());
    }
    [[nodiscard]] static QVariantList presetList();

Q_SIGNALS:
    void presetChanged();
    void registrationWarningChanged();
    void isRegisteredChanged();

private:
    void setRegistration(bool registered, const std::optional<QString> &warning);
    void unregister();

    SettingsStore &m_settings;
    std::unique_ptr<KeyGrabber> m_grabber;
    HotkeyPreset m_preset = defaultHotkeyPreset;
    std::optional<QString> m_registrationWarning;
    bool m_isRegistered = false;
    bool m_started = false;
};

} // namespace oravel
