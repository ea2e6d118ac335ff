/*
 * Drives the Settings view model as its window would and compares three things: what the model
 * shows, what lands in the stored settings and what changes in the central state. Sign-in,
 * settings and grabber answers are put in place first, then makeModel() builds the state, if there
 * is none yet, and the model over it. Rows with several outcomes are tables run as parameterised
 * tests. Signal spies are created after the setup, so they count only what the tested call sends.
 */
#include "ui/SettingsViewModel.h"

#include "AppStateFixture.h"
#include "model/AppConfig.h"

#include <QSignalSpy>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// The whole status message expected after a commit that changes the server in effect.
const QString serverChanged = u"The server address changed. Review terms before continuing."_s;

// The Settings rows over the central state on fakes; the keyboard settings
// pane is recorded instead of started.
class SettingsViewModelTest : public AppStateFixture {
protected:
    // Anything to be read at the start must be stored before the first call. Without a pane the
    // model is built as on a desktop that has no keyboard settings.
    void makeModel(std::optional<KeyboardSettingsPane> pane = std::nullopt)
    {
        // A second call in one test keeps the state and replaces only the model.
        if (!state)
            makeState();
        model = std::make_unique<SettingsViewModel>(
            *state, std::move(pane), [this](const KeyboardSettingsPane &shown) {
                // Records the pane and reports it as started, so no real program is launched.
                startedPanes.append(shown);
                return true;
            });
    }
    // Call it before makeModel(), so that the state is built with the account in place. Without an
    // address only the keychain entry is written, which is still a sign-in.
    void signedIn(const std::optional<QString> &email)
    {
        keychain.write(u"auth-state"_s, AuthStore::AuthState { u"token"_s, u"r1"_s, {}, u"D"_s }.toJson());
        if (email)
            settings->setString(u"accountEmail"_s, *email);
    }
    // Picks one entry from each option's map. A missing role gives an empty string, so a renamed
    // key shows up as a mismatch.
    [[nodiscard]] static QStringList titles(const QVariantList &options, const QString &role)
    {
        QStringList shown;
        for (const QVariant &option : options)
            shown.append(option.toMap().value(role).toString());
        return shown;
    }

    // Refers to the state, which belongs to the base fixture and is therefore destroyed after it.
    std::unique_ptr<SettingsViewModel> model;
    QList<KeyboardSettingsPane> startedPanes;
};

struct AccountCase {
    const char *name;
    bool signedIn;
    // No value means that no address is stored, which differs from an empty one.
    std::optional<QString> email;
    // Compared only in the signed-in rows.
    const char *shownName;
    QStringList locked;

    // Makes a failing case print its name; without it GoogleTest would dump the struct's bytes.
    friend void PrintTo(const AccountCase &row, std::ostream *out) { *out << row.name; }
};

class SettingsAccountRows : public SettingsViewModelTest, public testing::WithParamInterface<AccountCase> { };

TEST_P(SettingsAccountRows, AccountAndVoiceLocksFollowTheSignIn)
{
    const AccountCase &row = GetParam();
    if (row.signedIn)
        signedIn(row.email);
    makeModel();
    EXPECT_EQ(model->signedIn(), row.signedIn);
    if (row.signedIn) {
        EXPECT_EQ(model->accountName(), QString::fromUtf8(row.shownName));
    }
    EXPECT_EQ(model->lockedVoiceIds(), row.locked);
    // All four voices are listed in each row: a lock marks a voice but doesn't take it out of the
    // list.
    EXPECT_EQ(titles(model->defaultVoiceOptions(), u"title"_s),
        (QStringList { u"Glimra"_s, u"Dorin"_s, u"Selka"_s, u"Tavel"_s }));
}

// Signing in alone lifts the locks; the address only changes the name, which falls back to "your
// account".
INSTANTIATE_TEST_SUITE_P(Rows, SettingsAccountRows,
    testing::Values(AccountCase { "signedOut", false, std::nullopt, "", { u"selka"_s, u"tavel"_s } },
        AccountCase { "signedInWithEmail", true, u"ada@example.com"_s, "ada@example.com", {} },
        AccountCase { "signedInWithoutEmail", true, std::nullopt, "your account", {} }),
    [](const testing::TestParamInfo<AccountCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsViewModelTest, SignOutSwitchesTheAccountRowsAtOnceAndCreateAccountRaisesTheGate)
{
    signedIn(u"ada@example.com"_s);
    makeModel();
    QSignalSpy changed(model.get(), &SettingsViewModel::changed);
    model->signOut();
    // Checked with no wait in between, so the sign-out has to take effect within the call.
    EXPECT_FALSE(state->auth().isSignedIn());
    EXPECT_FALSE(model->signedIn());
    // At least one, since signing out may touch several rows that each report a change.
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(model->lockedVoiceIds(), (QStringList { u"selka"_s, u"tavel"_s }));

    EXPECT_FALSE(state->showAccountGate());
    model->createAccount();
    EXPECT_TRUE(state->showAccountGate());
}

struct EnhanceCase {
    const char *name;
    bool interpreterOn;
    bool fallback;
    // What the row displays, which can differ from the chosen setting in interpreterOn.
    bool shownOn;
    bool enabled;
    const char *title;
    bool notice;

    friend void PrintTo(const EnhanceCase &row, std::ostream *out) { *out << row.name; }
};

class SettingsEnhanceRow : public SettingsViewModelTest, public testing::WithParamInterface<EnhanceCase> { };

TEST_P(SettingsEnhanceRow, ShowsEnhanceInEffectOnly)
{
    const EnhanceCase &row = GetParam();
    makeModel();
    // The choice is made before the fallback begins, so the rows show how the fallback overrides a
    // choice already in place.
    state->setInterpreterOn(row.interpreterOn);
    if (row.fallback)
        state->enterServiceContinuityFallback();
    EXPECT_EQ(model->enhanceOn(), row.shownOn);
    EXPECT_EQ(model->enhanceEnabled(), row.enabled);
    EXPECT_EQ(model->enhanceTitle(), QLatin1String(row.title));
    EXPECT_EQ(model->enhanceNoticeShown(), row.notice);
    EXPECT_EQ(model->fallbackActive(), row.fallback) << "the voice picker's label follows it";
}

// The fallback wins over the setting: "onDuringFallback" has Enhance chosen, yet the row shows it
// off, can't be used and carries the notice. Without the fallback the row stays usable either way,
// and the notice comes only with off.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsEnhanceRow,
    testing::Values(EnhanceCase { "on", true, false, true, true, "Enhance On", false },
        EnhanceCase { "off", false, false, false, true, "Enhance Off", true },
        EnhanceCase { "onDuringFallback", true, true, false, false, "Enhance Off", true },
        EnhanceCase { "offDuringFallback", false, true, false, false, "Enhance Off", true }),
    [](const testing::TestParamInfo<EnhanceCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsViewModelTest, EnhanceToggleWritesTheSettingAndTheRowFollows)
{
    makeModel();
    QSignalSpy changed(model.get(), &SettingsViewModel::changed);
    model->setEnhance(false);
    // A missing setting wouldn't equal false here, so this also proves that the choice was
    // written.
    EXPECT_EQ(settings->boolean(u"interpreterOn"_s), false);
    EXPECT_FALSE(model->enhanceOn());
    // One toggle sends exactly one signal, although it passes through the setting and the state.
    EXPECT_EQ(changed.size(), 1);
    model->setEnhance(true);
    EXPECT_EQ(settings->boolean(u"interpreterOn"_s), true);
    EXPECT_EQ(model->enhanceTitle(), u"Enhance On"_s);
}

TEST_F(SettingsViewModelTest, DefaultVoiceRowAppearsWithItsModeAndBothAreStored)
{
    // Only the last used voice is stored, no default one. The default voice checked further down
    // is therefore taken from this.
    settings->setString(u"voiceID"_s, u"dorin"_s);
    makeModel();
    EXPECT_EQ(titles(model->newReadingVoiceModes(), u"title"_s),
        (QStringList { u"Last selected voice"_s, u"Always use a default voice"_s }));
    EXPECT_EQ(model->newReadingVoiceMode(), u"last"_s);
    EXPECT_FALSE(model->defaultVoiceShown());

    model->setNewReadingVoiceMode(u"default"_s);
    EXPECT_TRUE(model->defaultVoiceShown());
    EXPECT_EQ(model->defaultVoiceId(), u"dorin"_s) << "the stored default voice is selected";
    EXPECT_EQ(settings->string(u"newReadingVoiceMode"_s), u"default"_s);

    // Nobody is signed in, so selka is locked; the choice is stored all the same.
    model->setDefaultVoiceId(u"selka"_s);
    EXPECT_EQ(settings->string(u"newReadingDefaultVoiceID"_s), u"selka"_s)
        << "a locked voice can still be chosen";
    // An unknown voice is ignored and the earlier choice stays.
    model->setDefaultVoiceId(u"nobody"_s);
    EXPECT_EQ(model->defaultVoiceId(), u"selka"_s);

    model->setNewReadingVoiceMode(u"last"_s);
    EXPECT_FALSE(model->defaultVoiceShown());
    EXPECT_EQ(settings->string(u"newReadingVoiceMode"_s), u"last"_s);
    // An unknown mode is ignored in the same way.
    model->setNewReadingVoiceMode(u"sometimes"_s);
    EXPECT_EQ(model->newReadingVoiceMode(), u"last"_s);
}

struct ShortcutCase {
    const char *name;
    const char *preset;
    // What the fake grabber answers when the preset's keys are requested.
    KeyGrabber::Result answer;
    QString warning;

    friend void PrintTo(const ShortcutCase &row, std::ostream *out) { *out << row.name; }
};

class SettingsShortcutRow : public SettingsViewModelTest,
                            public testing::WithParamInterface<ShortcutCase> { };

TEST_P(SettingsShortcutRow, ChosenPresetIsStoredAndItsWarningShown)
{
    const ShortcutCase &row = GetParam();
    // Set before makeModel(), while the grabber's answer can still be given through the fixture.
    grabAnswer = row.answer;
    // Starting from off makes every preset but "off" itself a real change.
    settings->setString(u"globalHotkeyPreset"_s, u"off"_s);
    makeModel();
    // Started before the spy exists, so signals from the start aren't counted.
    state->hotkeys().start();
    QSignalSpy changed(model.get(), &SettingsViewModel::changed);
    model->setShortcutPreset(QLatin1String(row.preset));
    EXPECT_EQ(model->shortcutPreset(), QLatin1String(row.preset));
    EXPECT_EQ(settings->string(u"globalHotkeyPreset"_s), QLatin1String(row.preset));
    EXPECT_EQ(model->shortcutWarning(), row.warning);
    // No signal is expected exactly in the "off" row, where off is chosen again and no warning
    // comes or goes. The other rows must send at least one.
    EXPECT_EQ(changed.isEmpty(), QLatin1String(row.preset) == u"off"_s && row.warning.isEmpty());
}

// The stored names differ from the shown ones: "cmd" appears as Super and "option" as Alt, so
// "cmd-shift-r" is Super+Shift+R. The "off" row has the grabber answer inUse and still expects no
// warning, because no keys are wanted.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsShortcutRow,
    testing::Values(ShortcutCase { "ctrlR", "ctrl-r", KeyGrabber::Result::grabbed, {} },
        ShortcutCase { "superShiftRInUse", "cmd-shift-r", KeyGrabber::Result::inUse,
            u"Super+Shift+R may be in use by another app, so the global shortcut is off. "
            "Pick a different shortcut below."_s },
        ShortcutCase { "ctrlAltRUnavailable", "ctrl-option-r", KeyGrabber::Result::unavailable,
            u"The Ctrl+Alt+R shortcut couldn't be registered, so the global shortcut is off. "
            "Pick a different shortcut, or quit and reopen Oravel."_s },
        ShortcutCase { "superAltR", "cmd-option-r", KeyGrabber::Result::grabbed, {} },
        ShortcutCase { "off", "off", KeyGrabber::Result::inUse, {} }),
    [](const testing::TestParamInfo<ShortcutCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsViewModelTest, ShortcutPickerListsThePresetsAndAFixedClashClearsTheWarning)
{
    grabAnswer = KeyGrabber::Result::inUse;
    makeModel();
    EXPECT_EQ(titles(model->shortcutPresets(), u"displayName"_s),
        (QStringList { u"Ctrl+R"_s, u"Super+Shift+R"_s, u"Ctrl+Alt+R"_s, u"Super+Alt+R"_s, u"Off"_s }));
    state->hotkeys().start();
    EXPECT_FALSE(model->shortcutWarning().isEmpty());
    // The grabber exists by now, so its own answer is changed rather than the fixture's
    // grabAnswer.
    grabber->answer = KeyGrabber::Result::grabbed;
    QSignalSpy changed(model.get(), &SettingsViewModel::changed);
    model->setShortcutPreset(model->shortcutPreset()); // choosing it again retries
    // The preset is the same as before, so the warning can only have gone because the keys were
    // requested again.
    EXPECT_TRUE(model->shortcutWarning().isEmpty());
    EXPECT_FALSE(changed.isEmpty());
}

TEST_F(SettingsViewModelTest, SpeedGoesToThePlayerAndIsStoredAsADouble)
{
    makeModel();
    // These speeds are exact in binary, so comparing doubles for equality is sound. The text drops
    // trailing zeros: 1.0 is shown as 1 and 0.75 keeps both digits.
    const struct {
        double speed;
        const char *text;
    } rows[] = { { 1.5, "1.5\u00D7" }, { 1.0, "1\u00D7" }, { 0.75, "0.75\u00D7" }, { 2.5, "2.5\u00D7" },
        { 1.25, "1.25\u00D7" } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.speed);
        model->setSpeed(row.speed);
        EXPECT_EQ(state->player().speed(), row.speed);
        EXPECT_EQ(settings->number(u"speed"_s), row.speed);
        // The multiplication sign takes more than one byte in the narrow string, hence the
        // decoding as UTF-8.
        EXPECT_EQ(model->speedText(), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(settings->integer(u"speed"_s), std::nullopt) << "1.0 is kept as a double, not an integer";
}

TEST_F(SettingsViewModelTest, ShorterAutoDeletePeriodDeletesOldReadingsAtOnce)
{
    ListeningSession old = reading(readingID(1), 1);
    // Two days since it was last played is within the 7 days in force at first but past the 24
    // hours chosen later, so the reading survives the start and goes with the change.
    old.lastPlayedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    store.save(old);
    store.save(reading(readingID(2), 1));
    makeModel();
    // Loads the stored readings; both must be there before the period is shortened.
    startAndWait();
    ASSERT_EQ(state->sessions().size(), 2);
    EXPECT_EQ(model->autoDeletePolicy(), u"7d"_s);
    EXPECT_EQ(titles(model->autoDeleteOptions(), u"title"_s),
        (QStringList { u"After 24 hours"_s, u"After 7 days"_s }));

    model->setAutoDeletePolicy(u"24h"_s);
    EXPECT_EQ(settings->string(u"autoDeletePolicy"_s), u"24h"_s);
    EXPECT_EQ(model->autoDeletePolicy(), u"24h"_s);
    // No wait comes before this, so the deletion has to happen inside the setter.
    ASSERT_EQ(state->sessions().size(), 1);
    EXPECT_EQ(state->sessions().first().id, readingID(2));
    // The reading is gone from the disk as well as from the list.
    EXPECT_FALSE(folderExists(readingID(1)));

    // Not one of the offered periods, so the current one stays.
    model->setAutoDeletePolicy(u"1d"_s);
    EXPECT_EQ(model->autoDeletePolicy(), u"24h"_s);
}

struct AddressCase {
    const char *name;
    std::optional<QString> stored; // before the commit; none: nothing stored
    QString typed;
    // No value means the setting must be absent after the commit, not empty.
    std::optional<QString> storedAfter;
    // Whether the commit changes the address in effect, and so whether the status message appears.
    bool serverChanged;
    // No value for an accepted address.
    std::optional<BackendAddressError> refusal;

    friend void PrintTo(const AddressCase &row, std::ostream *out) { *out << row.name; }
};

class SettingsBackendAddress : public SettingsViewModelTest,
                               public testing::WithParamInterface<AddressCase> { };

TEST_P(SettingsBackendAddress, CommittedAddressIsCheckedBeforeItIsStored)
{
    const AddressCase &row = GetParam();
    if (row.stored)
        settings->setString(u"backendBaseURL"_s, *row.stored);
    makeModel();
    QSignalSpy status(state.get(), &AppState::statusMessageChanged);
    // The commit reports success exactly when the row names no refusal.
    EXPECT_EQ(model->commitBackendAddress(row.typed), !row.refusal);
    EXPECT_EQ(settings->string(u"backendBaseURL"_s), row.storedAfter);
    EXPECT_EQ(model->backendRefusal(), row.refusal ? errorDescription(*row.refusal) : QString());
    // Counts the signals as well as the text, so a message set twice would be noticed.
    EXPECT_EQ(status.size(), row.serverChanged ? 1 : 0);
    EXPECT_EQ(state->statusMessage(), row.serverChanged ? std::optional(serverChanged) : std::nullopt);
    // The field shows the address in effect: the stored one, or the built-in one when nothing is
    // stored. This holds after a refusal too.
    EXPECT_EQ(model->backendAddress(), AppConfig::backendBaseURL(*settings).toString());
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsBackendAddress,
    testing::Values(AddressCase { "https", std::nullopt, u"https://staging.example.com"_s,
                        u"https://staging.example.com"_s, true, {} },
        AddressCase { "spacesTrimmed", std::nullopt, u"  https://staging.example.com \n"_s,
            u"https://staging.example.com"_s, true, {} },
        AddressCase { "httpToThisComputer", std::nullopt, u"http://127.0.0.1:8080"_s,
            u"http://127.0.0.1:8080"_s, true, {} },
        AddressCase { "builtInAgain", std::nullopt, u"https://api.oravel.app"_s, u"https://api.oravel.app"_s,
            false, {} },
        AddressCase {
            "emptyGoesBackToBuiltIn", u"https://staging.example.com"_s, u""_s, std::nullopt, true, {} },
        AddressCase { "httpElsewhere", u"https://staging.example.com"_s, u"http://example.com"_s,
            u"https://staging.example.com"_s, false, BackendAddressError::notSecure },
        AddressCase { "otherScheme", std::nullopt, u"ftp://example.com"_s, std::nullopt, false,
            BackendAddressError::notSecure },
        AddressCase {
            "halfTyped", std::nullopt, u"https:/"_s, std::nullopt, false, BackendAddressError::notAnAddress },
        AddressCase { "withoutScheme", std::nullopt, u"staging.example.com"_s, std::nullopt, false,
            BackendAddressError::notAnAddress }),
    [](const testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsViewModelTest, CommittingTheSameAddressAgainChangesNothing)
{
    makeModel();
    // Raised first, so that the commit can be seen to close it: consent given now would belong to
    // the old server.
    state->setShowCloudProcessingConsent(true);
    QSignalSpy status(state.get(), &AppState::statusMessageChanged);
    ASSERT_TRUE(model->commitBackendAddress(u"https://staging.example.com"_s));
    EXPECT_EQ(status.size(), 1);
    EXPECT_FALSE(state->showCloudProcessingConsent());

    // Return, then leaving the field: the second commit finds nothing new.
    state->setStatusMessage(std::nullopt);
    // Still a success, since an unchanged address is no refusal.
    ASSERT_TRUE(model->commitBackendAddress(u"https://staging.example.com"_s));
    EXPECT_EQ(state->statusMessage(), std::nullopt);
}

TEST_F(SettingsViewModelTest, RefusalLastsUntilTheNextCommitOrReset)
{
    makeModel();
    QSignalSpy refusal(model.get(), &SettingsViewModel::backendRefusalChanged);
    EXPECT_FALSE(model->commitBackendAddress(u"http://example.com"_s));
    EXPECT_EQ(model->backendRefusal(), errorDescription(BackendAddressError::notSecure));
    EXPECT_FALSE(model->commitBackendAddress(u"http://example.com"_s));
    // The second refusal is the same as the first, so only the first is signalled.
    EXPECT_EQ(refusal.size(), 1);
    model->resetBackendField();
    EXPECT_TRUE(model->backendRefusal().isEmpty());
    // Brings a refusal back after the reset, so that the accepted address below has something to
    // clear.
    EXPECT_FALSE(model->commitBackendAddress(u"nonsense"_s));
    EXPECT_TRUE(model->commitBackendAddress(u"https://staging.example.com"_s));
    EXPECT_TRUE(model->backendRefusal().isEmpty());
}

TEST_F(SettingsViewModelTest, KeyboardSettingsOpenOnlyWhereTheDesktopHasThem)
{
    // Built without a pane, so the row is hidden, and calling the action anyway must start
    // nothing.
    makeModel();
    EXPECT_FALSE(model->keyboardSettingsShown());
    model->openKeyboardSettings();
    EXPECT_TRUE(startedPanes.isEmpty());

    const KeyboardSettingsPane gnome { u"gnome-control-center"_s, { u"keyboard"_s } };
    // Replaces the model over the same state, this time with a pane to open.
    makeModel(gnome);
    EXPECT_TRUE(model->keyboardSettingsShown());
    model->openKeyboardSettings();
    EXPECT_EQ(startedPanes, QList<KeyboardSettingsPane> { gnome });
}

TEST_F(SettingsViewModelTest, VoicePickerChoiceGoesThroughTheState)
{
    makeModel();
    // A voice without a lock is taken at once, even signed out.
    model->chooseVoice(u"dorin"_s);
    EXPECT_EQ(model->currentVoiceId(), u"dorin"_s);
    // A locked voice leaves the current one in place and raises the sign-in sheet. In the default
    // voice row the same kind of voice can be chosen without signing in.
    model->chooseVoice(u"tavel"_s);
    EXPECT_EQ(model->currentVoiceId(), u"dorin"_s) << "a studio voice waits for the sign-in";
    EXPECT_TRUE(state->showAccountGate());
}

} // namespace
} // namespace oravel::test
