#include "app/HotkeyManager.h"
#include "platform/hotkey/X11KeyGrabber.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// Runs on a private X display (tests/scripts/x11-display).
class X11KeyGrabberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ORAVEL_X11_DISPLAY") != "1"_L1)
            GTEST_SKIP() << "needs the private X display of tests/scripts/x11-display";
        other = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(other), 0);
    }
    void TearDown() override
    {
        if (other)
            xcb_disconnect(other);
    }

    // Another program takes Ctrl+R (as this program would, NumLock and CapsLock off).
    void holdControlR()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x72);
        ASSERT_TRUE(codes);
        xcb_generic_error_t *error = xcb_request_check(
            other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL, codes[0], XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
        free(codes);
        xcb_key_symbols_free(symbols);
        ASSERT_EQ(error, nullptr);
    }

    xcb_connection_t *other = nullptr;
};

TEST_F(X11KeyGrabberTest, AGrabAnotherProgramHoldsGivesTheWarning)
{
    std::unique_ptr<KeyGrabber> grabber = X11KeyGrabber::create();
    ASSERT_TRUE(grabber);
    EXPECT_EQ(grabber->grab(Qt::ControlModifier | Qt::AltModifier), KeyGrabber::Result::grabbed);
    grabber->release();
    holdControlR();

    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(u"settings.json"_s));
    HotkeyManager manager(settings, std::move(grabber));
    manager.start();
    EXPECT_FALSE(manager.isRegistered());
    EXPECT_EQ(manager.registrationWarning(),
              u"Ctrl+R may be in use by another app, so the global shortcut is off. "
              "Pick a different shortcut below."_s);

    // Once the other program lets go, picking it again takes it.
    xcb_disconnect(other);
    other = nullptr;
    // (The server lets the grab go once it has seen the other connection end.)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            manager.setPreset(HotkeyPreset::controlR);
            return manager.isRegistered();
        },
        5000));
}

} // namespace
} // namespace oravel::test
