#pragma once

#include "platform/audio/SpeedRange.h"
#include "platform/hotkey/KeyboardSettingsPane.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace oravel {

class AppState;

// What the Settings window shows, read from the central state, the player,
// the account store and the shortcut manager as they publish changes, and
// its rows' writes back to them. It keeps no copy of a setting, only the
// reason the last backend address typed was refused.
class SettingsViewModel : public QObject {
    Q_OBJECT
    // Listening.
    Q_PROPERTY(QVariantList voices READ voices CONSTANT)
    Q_PROPERTY(QString currentVoiceId READ currentVoiceId NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool fallbackActive READ fallbackActive NOTIFY changed)
    Q_PROPERTY(QVariantList newReadingVoiceModes READ newReadingVoiceModes CONSTANT)
    Q_PROPERTY(
        QString newReadingVoiceMode READ newReadingVoiceMode WRITE setNewReadingVoiceMode NOTIFY changed)
    Q_PROPERTY(bool defaultVoiceShown READ defaultVoiceShown NOTIFY changed)
    Q_PROPERTY(QString defaultVoiceId READ defaultVoiceId WRITE setDefaultVoiceId NOTIFY changed)
    Q_PROPERTY(QVariantList defaultVoiceOptions READ defaultVoiceOptions CONSTANT)
    Q_PROPERTY(QStringList lockedVoiceIds READ lockedVoiceIds NOTIFY changed)
    Q_PROPERTY(bool enhanceOn READ enhanceOn NOTIFY changed)
    Q_PROPERTY(bool enhanceEnabled READ enhanceEnabled NOTIFY changed)
    Q_PROPERTY(QString enhanceTitle READ enhanceTitle NOTIFY changed)
    Q_PROPERTY(bool enhanceNoticeShown READ enhanceNoticeShown NOTIFY changed)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(double slowestSpeed READ slowestSpeed CONSTANT)
    Q_PROPERTY(double fastestSpeed READ fastestSpeed CONSTANT)
    // Privacy.
    Q_PROPERTY(QVariantList autoDeleteOptions READ autoDeleteOptions CONSTANT)
    Q_PROPERTY(QString autoDeletePolicy READ autoDeletePolicy WRITE setAutoDeletePolicy NOTIFY changed)
    // Account.
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
    Q_PROPERTY(bool signInSessionOnly READ signInSessionOnly NOTIFY changed)
    // Keyboard shortcut.
    Q_PROPERTY(QVariantList shortcutPresets READ shortcutPresets CONSTANT)
    Q_PROPERTY(QString shortcutPreset READ shortcutPreset WRITE setShortcutPreset NOTIFY changed)
    Q_PROPERTY(QString shortcutWarning READ shortcutWarning NOTIFY changed)
    Q_PROPERTY(bool keyboardSettingsShown READ keyboardSettingsShown CONSTANT)
    // Advanced.
    Q_PROPERTY(QString backendAddress READ backendAddress NOTIFY backendAddressChanged)
    Q_PROPERTY(QString backendRefusal READ backendRefusal NOTIFY backendRefusalChanged)

public:
    // Opens the desktop's keyboard settings; false when it could not start.
    using PaneOpener = std::function<bool(const KeyboardSettingsPane &)>;

    explicit SettingsViewModel(AppState &state,
        std::optional<KeyboardSettingsPane> keyboardPane = KeyboardSettingsPane::current(),
        PaneOpener openPane = &KeyboardSettingsPane::open, QObject *parent = nullptr);

    [[nodiscard]] static QVariantList voices();
    [[nodiscard]] QString currentVoiceId() const;
    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] bool fallbackActive() const;
    [[nodiscard]] static QVariantList newReadingVoiceModes();
    [[nodiscard]] QString newReadingVoiceMode() const;
    void setNewReadingVoiceMode(const QString &raw);
    [[nodiscard]] bool defaultVoiceShown() const;
    [[nodiscard]] QString defaultVoiceId() const;
    void setDefaultVoiceId(const QString &id);
    // {"id", "title"} per catalog voice.
    [[nodiscard]] static QVariantList defaultVoiceOptions();
    // The studio voices while signed out: marked with a lock, still choosable.
    [[nodiscard]] QStringList lockedVoiceIds() const;
    [[nodiscard]] bool enhanceOn() const;
    [[nodiscard]] bool enhanceEnabled() const;
    [[nodiscard]] QString enhanceTitle() const;
    [[nodiscard]] bool enhanceNoticeShown() const;
    [[nodiscard]] double speed() const;
    void setSpeed(double speed);
    [[nodiscard]] QString speedText() const;
    [[nodiscard]] double slowestSpeed() const { return speedRange::slowest; }
    [[nodiscard]] double fastestSpeed() const { return speedRange::fastest; }
    [[nodiscard]] static QVariantList autoDeleteOptions();
    [[nodiscard]] QString autoDeletePolicy() const;
    void setAutoDeletePolicy(const QString &raw);
    // The signed-in account's e-mail, or "your account" without one.
    [[nodiscard]] QString accountName() const;
    // No keyring keeps the sign-in: it lasts until the program ends.
    [[nodiscard]] bool signInSessionOnly() const;
    [[nodiscard]] static QVariantList shortcutPresets();
    [[nodiscard]] QString shortcutPreset() const;
    void setShortcutPreset(const QString &raw);
    [[nodiscard]] QString shortcutWarning() const;
    [[nodiscard]] bool keyboardSettingsShown() const { return m_keyboardPane.has_value(); }
    // The address in use: the stored one, or the built-in one.
    [[nodiscard]] QString backendAddress() const;
    // Why the last committed address was refused; empty when it was not.
    [[nodiscard]] QString backendRefusal() const { return m_refusal; }

    Q_INVOKABLE void chooseVoice(const QString &id);
    Q_INVOKABLE void setEnhance(bool on);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void createAccount();
    Q_INVOKABLE void openKeyboardSettings();
    // The field was committed (Return, or it lost the focus). An accepted
    // address that differs from the one in use is stored and the state told
    // once; an empty field goes back to the built-in address. False when refused.
    Q_INVOKABLE bool commitBackendAddress(const QString &text);
    // Forgets a refused address, e.g. when the window opens again.
    Q_INVOKABLE void resetBackendField();

Q_SIGNALS:
    void changed();
    void backendAddressChanged();
    void backendRefusalChanged();

private:
    void setRefusal(const QString &refusal);

    AppState &m_state;
    std::optional<KeyboardSettingsPane> m_keyboardPane;
    PaneOpener m_openPane;
    QString m_refusal;
};

} // namespace oravel
