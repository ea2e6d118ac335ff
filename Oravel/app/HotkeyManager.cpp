#include "app/HotkeyManager.h"

#include "platform/Logging.h"
#include "platform/settings/SettingsStore.h"

#include <QTimer>
#include <QVariantMap>

namespace oravel {

namespace {

QString unavailableWarning(HotkeyPreset preset)
{
    return QStringLiteral("The ") + shortName(preset)
        + QStringLiteral(" shortcut couldn't be registered, so the global shortcut is off. "
                         "Pick a different shortcut, or quit and reopen Oravel.");
}

QString inUseWarning(HotkeyPreset preset)
{
    return shortName(preset)
        + QStringLiteral(" may be in use by another app, so the global shortcut is off. "
                         "Pick a different shortcut below.");
}

} // namespace

HotkeyManager::HotkeyManager(SettingsStore &settings, std::unique_ptr<KeyGrabber> grabber, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_grabber(std::move(grabber))
{
    const std::optional<QString> stored = m_settings.string(QLatin1String(settingsKey));
    m_preset
        = stored ? fromRawValue<HotkeyPreset>(*stored).value_or(defaultHotkeyPreset) : defaultHotkeyPreset;
    if (m_grabber) {
        connect(m_grabber.get(), &KeyGrabber::pressed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (onHotkey)
                    onHotkey();
            });
        });
    }
}

HotkeyManager::~HotkeyManager()
{
    unregister();
}

void HotkeyManager::start()
{
    if (m_started)
        return;
    m_started = true;
    registerPreset();
}

void HotkeyManager::registerPreset()
{
    if (m_preset == HotkeyPreset::off) {
        setRegistration(false, std::nullopt);
        return;
    }
    if (!m_grabber) {
        setRegistration(false, unavailableWarning(m_preset));
        return;
    }
    switch (m_grabber->grab(modifiers(m_preset))) {
    case KeyGrabber::Result::grabbed:
        setRegistration(true, std::nullopt);
        return;
    case KeyGrabber::Result::inUse:
        setRegistration(false, inUseWarning(m_preset));
        return;
    case KeyGrabber::Result::unavailable:
        setRegistration(false, unavailableWarning(m_preset));
        return;
    }
}

void HotkeyManager::setPreset(HotkeyPreset preset)
{
    if (preset == m_preset && (preset == HotkeyPreset::off || m_isRegistered))
        return;
    const bool changed = preset != m_preset;
    m_preset = preset;
    m_settings.setString(QLatin1String(settingsKey), rawValue(preset));
    if (changed)
        Q_EMIT presetChanged();
    unregister();
    setRegistration(false, std::nullopt);
    if (m_started)
        registerPreset();
}

void HotkeyManager::setPresetRawValue(const QString &raw)
{
    if (const std::optional<HotkeyPreset> preset = fromRawValue<HotkeyPreset>(raw))
        setPreset(*preset);
}

QVariantList HotkeyManager::presetList()
{
    QVariantList list;
    for (const HotkeyPreset preset : EnumCases<HotkeyPreset>::all) {
        list.append(QVariantMap { { QStringLiteral("rawValue"), rawValue(preset) },
            { QStringLiteral("displayName"), displayName(preset) } });
    }
    return list;
}

void HotkeyManager::setRegistration(bool registered, const std::optional<QString> &warning)
{
    qCDebug(lcApp) << "global shortcut" << rawValue(m_preset)
                   << (registered ? "registered" : "not registered");
    if (registered != m_isRegistered) {
        m_isRegistered = registered;
        Q_EMIT isRegisteredChanged();
    }
    if (warning != m_registrationWarning) {
        m_registrationWarning = warning;
        Q_EMIT registrationWarningChanged();
    }
}

void HotkeyManager::unregister()
{
    if (m_grabber && m_isRegistered)
        m_grabber->release();
}

} // namespace oravel
