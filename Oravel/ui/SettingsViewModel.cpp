#include "ui/SettingsViewModel.h"

#include "app/AppState.h"
#include "app/SettingsKeys.h"
#include "model/AppConfig.h"
#include "model/RawValue.h"
#include "platform/Logging.h"
#include "platform/settings/SettingsStore.h"
#include "ui/MainWindowController.h"
#include "ui/SpeedLabel.h"

namespace oravel {

using namespace Qt::StringLiterals;

namespace {

QVariantMap option(const QString &raw, const QString &title)
{
    return { { u"raw"_s, raw }, { u"title"_s, title } };
}

} // namespace

SettingsViewModel::SettingsViewModel(
    AppState &state, std::optional<KeyboardSettingsPane> keyboardPane, PaneOpener openPane, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_keyboardPane(std::move(keyboardPane))
    , m_openPane(std::move(openPane))
{
    for (const auto signal : { &AppState::voiceChanged, &AppState::fallbackActiveChanged,
             &AppState::newReadingVoicePreferencesChanged, &AppState::interpreterOnChanged,
             &AppState::autoDeletePolicyChanged })
        connect(&m_state, signal, this, &SettingsViewModel::changed);
    for (const auto signal :
        { &AuthStore::isSignedInChanged, &AuthStore::accountEmailChanged, &AuthStore::isSessionOnlyChanged })
        connect(&m_state.auth(), signal, this, &SettingsViewModel::changed);
    connect(&m_state.player(), &PlaybackEngine::speedChanged, this, &SettingsViewModel::changed);
    for (const auto signal : { &HotkeyManager::presetChanged, &HotkeyManager::registrationWarningChanged })
        connect(&m_state.hotkeys(), signal, this, &SettingsViewModel::changed);
}

QVariantList SettingsViewModel::voices()
{
    return MainWindowController::voices();
}

QString SettingsViewModel::currentVoiceId() const
{
    return m_state.voice().id;
}

bool SettingsViewModel::signedIn() const
{
    return m_state.auth().isSignedIn();
}

bool SettingsViewModel::fallbackActive() const
{
    return m_state.fallbackActive();
}

QVariantList SettingsViewModel::newReadingVoiceModes()
{
    return { option(rawValue(NewReadingVoiceMode::lastSelected), u"Last selected voice"_s),
        option(rawValue(NewReadingVoiceMode::defaultVoice), u"Always use a default voice"_s) };
}

QString SettingsViewModel::newReadingVoiceMode() const
{
    return rawValue(m_state.newReadingVoicePreferences().mode);
}

void SettingsViewModel::setNewReadingVoiceMode(const QString &raw)
{
    const auto mode = fromRawValue<NewReadingVoiceMode>(raw);
    if (!mode)
        return;
    NewReadingVoicePreferences preferences = m_state.newReadingVoicePreferences();
    preferences.mode = *mode;
    m_state.setNewReadingVoicePreferences(preferences);
}

bool SettingsViewModel::defaultVoiceShown() const
{
    return m_state.newReadingVoicePreferences().mode == NewReadingVoiceMode::defaultVoice;
}

QString SettingsViewModel::defaultVoiceId() const
{
    return m_state.newReadingVoicePreferences().defaultVoiceID;
}

void SettingsViewModel::setDefaultVoiceId(const QString &id)
{
    if (!AppConfig::isCatalogVoiceID(id))
        return;
    NewReadingVoicePreferences preferences = m_state.newReadingVoicePreferences();
    preferences.defaultVoiceID = id;
    m_state.setNewReadingVoicePreferences(preferences);
}

QVariantList SettingsViewModel::defaultVoiceOptions()
{
    QVariantList options;
    for (const Voice &voice : AppConfig::voices())
        options.append(QVariantMap { { u"id"_s, voice.id }, { u"title"_s, voice.displayName } });
    return options;
}

QStringList SettingsViewModel::lockedVoiceIds() const
{
    QStringList locked;
    if (signedIn())
        return locked;
    for (const Voice &voice : AppConfig::voices()) {
        if (voice.provider == QLatin1String(Voice::elevenLabs))
            locked.append(voice.id);
    }
    return locked;
}

bool SettingsViewModel::enhanceOn() const
{
    return m_state.interpreterOn() && !m_state.fallbackActive();
}

bool SettingsViewModel::enhanceEnabled() const
{
    return !m_state.fallbackActive();
}

QString SettingsViewModel::enhanceTitle() const
{
    return enhanceOn() ? u"Enhance On"_s : u"Enhance Off"_s;
}

bool SettingsViewModel::enhanceNoticeShown() const
{
    return !enhanceOn();
}

double SettingsViewModel::speed() const
{
    return m_state.player().speed();
}

void SettingsViewModel::setSpeed(double speed)
{
    m_state.player().setSpeed(speed);
    m_state.settings().setNumber(settingsKey::speed, speed);
}

QString SettingsViewModel::speedText() const
{
    return SpeedLabel::text(speed(), QLocale(), QChar(0x00D7));
}

QVariantList SettingsViewModel::autoDeleteOptions()
{
    return { option(rawValue(AutoDeletePolicy::hours24), u"After 24 hours"_s),
        option(rawValue(AutoDeletePolicy::days7), u"After 7 days"_s) };
}

QString SettingsViewModel::autoDeletePolicy() const
{
    return rawValue(m_state.autoDeletePolicy());
}

void SettingsViewModel::setAutoDeletePolicy(const QString &raw)
{
    if (const auto policy = fromRawValue<AutoDeletePolicy>(raw))
        m_state.setAutoDeletePolicy(*policy);
}

QString SettingsViewModel::accountName() const
{
    return m_state.auth().accountEmail().value_or(u"your account"_s);
}

bool SettingsViewModel::signInSessionOnly() const
{
    return m_state.auth().isSessionOnly();
}

QVariantList SettingsViewModel::shortcutPresets()
{
    return HotkeyManager::presetList();
}

QString SettingsViewModel::shortcutPreset() const
{
    return m_state.hotkeys().presetRawValue();
}

void SettingsViewModel::setShortcutPreset(const QString &raw)
{
    m_state.hotkeys().setPresetRawValue(raw);
}

QString SettingsViewModel::shortcutWarning() const
{
    return m_state.hotkeys().registrationWarningText();
}

QString SettingsViewModel::backendAddress() const
{
    return AppConfig::backendBaseURL(m_state.settings()).toString();
}

void SettingsViewModel::chooseVoice(const QString &id)
{
    m_state.chooseVoiceID(id);
}

void SettingsViewModel::setEnhance(bool on)
{
    m_state.setInterpreterOn(on);
}

void SettingsViewModel::signOut()
{
    m_state.signOut();
}

void SettingsViewModel::createAccount()
{
    m_state.setShowAccountGate(true);
}

void SettingsViewModel::openKeyboardSettings()
{
    if (m_keyboardPane && !m_openPane(*m_keyboardPane))
        qCWarning(lcUi) << "Could not start" << m_keyboardPane->program;
}

bool SettingsViewModel::commitBackendAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (!address.isEmpty()) {
        if (const auto checked = AppConfig::checkBackendAddress(address); !checked) {
            setRefusal(errorDescription(checked.error()));
            return false;
        }
    }
    setRefusal({});
    SettingsStore &settings = m_state.settings();
    const QString before = AppConfig::backendBaseURL(settings).toString(QUrl::FullyEncoded);
    const QString key = QLatin1String(AppConfig::backendBaseURLKey);
    if (address.isEmpty())
        settings.remove(key);
    else
        settings.setString(key, address);
    Q_EMIT backendAddressChanged();
    // The consent was given for the old address.
    if (AppConfig::backendBaseURL(settings).toString(QUrl::FullyEncoded) != before)
        m_state.handleServerChanged();
    return true;
}

void SettingsViewModel::resetBackendField()
{
    setRefusal({});
    Q_EMIT backendAddressChanged();
}

void SettingsViewModel::setRefusal(const QString &refusal)
{
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    Q_EMIT backendRefusalChanged();
}

} // namespace oravel
