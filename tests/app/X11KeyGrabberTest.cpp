/*
 * Checks the global Ctrl+R grab at two levels. The first test feeds made-up key events straight
 * into the grabber's native event filter and counts the presses it reports. The second lets
 * another X connection hold the key, so that HotkeyManager fails to register and warns, then frees
 * it and picks the preset again. Both need an X server, since the grabs themselves are real.
 */
#include "platform/hotkey/X11KeyGrabber.h"

#include "OtherX11Client.h"
#include "app/HotkeyManager.h"
#include "platform/settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

class X11KeyGrabberTest : public OtherX11Client {
protected:
    // Another program takes Ctrl+R (as this program would, NumLock and CapsLock off).
    void holdControlR()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x72);
        ASSERT_TRUE(codes);
        // The checked request waits for the server's verdict, so on return the grab is either in
        // place or known to have failed.
        xcb_generic_error_t *error = xcb_request_check(other,
            xcb_grab_key_checked(
                other, 0, root, XCB_MOD_MASK_CONTROL, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(codes);
        xcb_key_symbols_free(symbols);
        ASSERT_EQ(error, nullptr);
    }

    // Returns 0 if no key gives this symbol. X keycodes start at 8, so 0 can't be mistaken for a
    // real key.
    quint8 keycodeOfR()
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x72);
        const quint8 code = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }
};

// One synthetic event. As in X, state holds the modifiers from just before the event, so an R
// released after Ctrl has state 0.
struct KeyEvent {
    bool press;
    quint16 state;
    quint32 time;
    bool otherKey = false;
};

struct KeySequenceCase {
    const char *name;
    std::vector<KeyEvent> events;
    int pressesReported;
};

TEST_F(X11KeyGrabberTest, EachPressIsReportedOnceWhateverOrderTheKeysAreLetGo)
{
    // NumLock is taken to be on Mod2, its usual place. Its bit must not hide a press, whereas an
    // added Shift must, because only Ctrl was grabbed.
    constexpr quint16 ctrl = XCB_MOD_MASK_CONTROL;
    constexpr quint16 numLock = XCB_MOD_MASK_2;
    // Time tells a repeat from a new press. A release at 50 followed by a press at 50 is the key
    // still held, so that case reports 1; a release at 20 followed by a press at 30 is a new
    // press, so the first case reports 2.
    const std::vector<KeySequenceCase> cases {
        { "two presses, R let go first",
            { { true, ctrl, 10 }, { false, ctrl, 20 }, { true, ctrl, 30 }, { false, ctrl, 40 } }, 2 },
        // xdotool and many hands let go of Ctrl before R.
        { "two presses, Ctrl let go first",
            { { true, ctrl, 10 }, { false, 0, 20 }, { true, ctrl, 30 }, { false, 0, 40 } }, 2 },
        { "with NumLock on",
            { { true, ctrl | numLock, 10 }, { false, numLock, 20 }, { true, ctrl | numLock, 30 } }, 2 },
        { "held: the server's repeats",
            { { true, ctrl, 10 }, { false, ctrl, 50 }, { true, ctrl, 50 }, { false, ctrl, 80 },
                { true, ctrl, 80 }, { false, ctrl, 90 } },
            1 },
        { "held: presses without releases", { { true, ctrl, 10 }, { true, ctrl, 50 }, { true, ctrl, 80 } },
            1 },
        { "other modifiers",
            { { true, ctrl | XCB_MOD_MASK_SHIFT, 10 }, { false, ctrl, 20 }, { true, 0, 30 } }, 0 },
        { "another key", { { true, ctrl, 10, true }, { false, ctrl, 20, true } }, 0 },
    };
    const quint8 r = keycodeOfR();
    ASSERT_NE(r, 0);
    for (const KeySequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new grabber, so a key left down at the end of one, as in the NumLock
        // case, can't affect the next.
        std::unique_ptr<KeyGrabber> grabber = X11KeyGrabber::create();
        ASSERT_TRUE(grabber);
        ASSERT_EQ(grabber->grab(Qt::ControlModifier), KeyGrabber::Result::grabbed);
        int presses = 0;
        QObject::connect(grabber.get(), &KeyGrabber::pressed, [&presses] { ++presses; });
        for (const KeyEvent &e : c.events) {
            xcb_key_press_event_t event {};
            event.response_type = e.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            // Any keycode other than R's will do here; the neighbouring one is used with the same
            // modifiers, so only the key differs.
            event.detail = e.otherKey ? static_cast<quint8>(r + 1) : r;
            event.state = e.state;
            event.time = e.time;
            // Called directly instead of through the server, so that the filter sees exactly the
            // states and times in the table.
            static_cast<X11KeyGrabber &>(*grabber).nativeEventFilter("xcb_generic_event_t", &event, nullptr);
        }
        EXPECT_EQ(presses, c.pressesReported);
    }
}

TEST_F(X11KeyGrabberTest, AGrabAnotherProgramHoldsGivesTheWarning)
{
    std::unique_ptr<KeyGrabber> grabber = X11KeyGrabber::create();
    ASSERT_TRUE(grabber);
    // Shows that this grabber can take a grab at all, so the later failure comes from the other
    // program. It is released before Ctrl+R is contested.
    EXPECT_EQ(grabber->grab(Qt::ControlModifier | Qt::AltModifier), KeyGrabber::Result::grabbed);
    grabber->release();
    // Must come before manager.start(): X refuses a grab of the same key and modifiers while
    // another client holds it.
    holdControlR();

    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(u"settings.json"_s));
    settings.setString(u"globalHotkeyPreset"_s, u"ctrl-r"_s);
    HotkeyManager manager(settings, std::move(grabber));
    manager.start();
    EXPECT_FALSE(manager.isRegistered());
    EXPECT_EQ(manager.registrationWarning(),
        u"Ctrl+R may be in use by another app, so the global shortcut is off. "
        "Pick a different shortcut below."_s);

    // Once the other program lets go, picking it again takes it.
    xcb_disconnect(other);
    // xcb_disconnect() has freed the connection, so the pointer must not be used again.
    other = nullptr;
    // (The server lets the grab go once it has seen the other connection end.)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each pass picks the same preset again, which must retry the grab even though the
            // choice hasn't changed.
            manager.setPreset(HotkeyPreset::controlR);
            return manager.isRegistered();
        },
        5000));
}

} // namespace
} // namespace oravel::test
