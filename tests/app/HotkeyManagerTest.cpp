#include "app/HotkeyManager.h"

#include "AppStateFixture.h"
#include "FakeKeyGrabber.h"
#include "platform/settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

TEST(HotkeyPreset, RawValuesAndNamesRoundTrip)
{
    const struct {
        HotkeyPreset preset;
        const char *raw;
        const char *name;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        { HotkeyPreset::controlR, "ctrl-r", "Ctrl+R", Qt::ControlModifier },
        { HotkeyPreset::commandShiftR, "cmd-shift-r", "Super+Shift+R", Qt::MetaModifier | Qt::ShiftModifier },
        { HotkeyPreset::controlOptionR, "ctrl-option-r", "Ctrl+Alt+R",
            Qt::ControlModifier | Qt::AltModifier },
        { HotkeyPreset::commandOptionR, "cmd-option-r", "Super+Alt+R", Qt::MetaModifier | Qt::AltModifier },
        { HotkeyPreset::off, "off", "Off", Qt::NoModifier },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.preset), QLatin1String(c.raw));
        EXPECT_EQ(fromRawValue<HotkeyPreset>(QString::fromLatin1(c.raw)), c.preset);
        EXPECT_EQ(displayName(c.preset), QLatin1String(c.name));
        EXPECT_EQ(modifiers(c.preset), c.modifiers);
    }
    EXPECT_EQ(fromRawValue<HotkeyPreset>(u"CTRL-R"_s), std::nullopt);
}

class HotkeyManagerTest : public ::testing::Test {
protected:
    HotkeyManagerTest() { settings = std::make_unique<SettingsStore>(dir.filePath(u"settings.json"_s)); }

    std::unique_ptr<HotkeyManager> make()
    {
        auto fake = std::make_unique<FakeKeyGrabber>();
        grabber = fake.get();
        return std::make_unique<HotkeyManager>(*settings, std::move(fake));
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    FakeKeyGrabber *grabber = nullptr;
};

TEST_F(HotkeyManagerTest, TheStoredPresetIsRestored)
{
    const struct {
        const char *name;
        std::function<void(SettingsStore &)> store;
        HotkeyPreset expected;
    } cases[] = {
        { "a raw value", [](SettingsStore &s) { s.setString(u"globalHotkeyPreset"_s, u"cmd-option-r"_s); },
            HotkeyPreset::commandOptionR },
        { "off", [](SettingsStore &s) { s.setString(u"globalHotkeyPreset"_s, u"off"_s); },
            HotkeyPreset::off },
        // A choice stored under the old default stays.
        { "ctrl-r", [](SettingsStore &s) { s.setString(u"globalHotkeyPreset"_s, u"ctrl-r"_s); },
            HotkeyPreset::controlR },
        { "no raw value", [](SettingsStore &s) { s.setString(u"globalHotkeyPreset"_s, u"ctrl-alt-r"_s); },
            HotkeyPreset::controlOptionR },
        { "a value of the wrong type", [](SettingsStore &s) { s.setInteger(u"globalHotkeyPreset"_s, 2); },
            HotkeyPreset::controlOptionR },
        { "nothing", [](SettingsStore &s) { s.remove(u"globalHotkeyPreset"_s); },
            HotkeyPreset::controlOptionR },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.store(*settings);
        EXPECT_EQ(make()->preset(), c.expected);
    }
}

TEST_F(HotkeyManagerTest, RegistersOnlyOnceStartedAndReportsFailures)
{
    auto manager = make();
    manager->setPreset(HotkeyPreset::commandShiftR);
    // Before the start only the choice is stored.
    EXPECT_TRUE(grabber->grabs.isEmpty());
    EXPECT_EQ(settings->string(u"globalHotkeyPreset"_s), u"cmd-shift-r"_s);

    grabber->answer = KeyGrabber::Result::inUse;
    manager->start();
    manager->start();
    EXPECT_EQ(grabber->grabs, (QList<Qt::KeyboardModifiers> { Qt::MetaModifier | Qt::ShiftModifier }));
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_EQ(manager->registrationWarning(),
        u"Super+Shift+R may be in use by another app, so the global shortcut is off. "
        "Pick a different shortcut below."_s);

    // Picking the same preset again retries.
    grabber->answer = KeyGrabber::Result::grabbed;
    manager->setPreset(HotkeyPreset::commandShiftR);
    EXPECT_TRUE(manager->isRegistered());
    EXPECT_EQ(manager->registrationWarning(), std::nullopt);

    // The active and registered preset again changes nothing.
    settings->remove(u"globalHotkeyPreset"_s);
    manager->setPreset(HotkeyPreset::commandShiftR);
    EXPECT_EQ(grabber->grabs.size(), 2);
    EXPECT_EQ(settings->string(u"globalHotkeyPreset"_s), std::nullopt);

    grabber->answer = KeyGrabber::Result::unavailable;
    manager->setPreset(HotkeyPreset::controlOptionR);
    EXPECT_EQ(grabber->releases, 1);
    EXPECT_EQ(manager->registrationWarning(),
        u"The Ctrl+Alt+R shortcut couldn't be registered, so the global shortcut is off. "
        "Pick a different shortcut, or quit and reopen Oravel."_s);

    manager->setPreset(HotkeyPreset::off);
    EXPECT_EQ(settings->string(u"globalHotkeyPreset"_s), u"off"_s);
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_EQ(manager->registrationWarning(), std::nullopt);
    EXPECT_EQ(grabber->grabs.size(), 3);
}

TEST_F(HotkeyManagerTest, WithoutAGrabTheShortcutIsOffWithTheWarning)
{
    HotkeyManager manager(*settings, nullptr);
    manager.start();
    EXPECT_FALSE(manager.isRegistered());
    EXPECT_EQ(manager.registrationWarning(),
        u"The Ctrl+Alt+R shortcut couldn't be registered, so the global shortcut is off. "
        "Pick a different shortcut, or quit and reopen Oravel."_s);
}

TEST_F(HotkeyManagerTest, APressRunsTheHandlerInItsOwnTurn)
{
    auto manager = make();
    int presses = 0;
    manager->onHotkey = [&presses] { ++presses; };
    manager->start();
    Q_EMIT grabber->pressed();
    Q_EMIT grabber->pressed();
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 2; }, 2000));
}

class HotkeyReadingTest : public AppStateFixture { };

TEST_F(HotkeyReadingTest, AnEmptyClipboardNamesTheShortcutAndBringsTheProgramForward)
{
    settings->setString(u"globalHotkeyPreset"_s, u"cmd-shift-r"_s);
    makeState();
    QSignalSpy activations(state.get(), &AppState::activationRequested);
    state->readClipboardFromHotkey();
    EXPECT_EQ(state->statusMessage(),
        u"Your clipboard is empty. Copy text, a link, or a file, then press Super+Shift+R again."_s);
    EXPECT_EQ(activations.size(), 1);

    clipboard.entries.insert(u"text/plain"_s, "Read this aloud.");
    activations.clear();
    state->readClipboardFromHotkey();
    EXPECT_TRUE(activations.isEmpty());
    EXPECT_TRUE(state->importActivity().isActive());
}

} // namespace
} // namespace oravel::test
