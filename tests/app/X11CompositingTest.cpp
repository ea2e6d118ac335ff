/*
 * Checks two things against an X server: whether desktopComposites() follows the owner of the
 * compositing selection, and whether refuseCompositorShadow() leaves the property that compositors
 * read. A second X connection plays the other program, taking and dropping the selection or
 * reading the property back.
 */
#include "OtherX11Client.h"
#include "platform/display/Compositing.h"

#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace oravel::test {
namespace {

// Another program as a compositing manager: a window of its own that owns the
// screen's "_NET_WM_CM_S0" selection while it runs.
class X11CompositingTest : public OtherX11Client {
protected:
    // Creates the atom if the server doesn't have it yet, as the 0 for only_if_exists asks. The
    // reply is heap memory that the caller must free.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t found = reply->atom;
        std::free(reply);
        return found;
    }
    // Passing XCB_WINDOW_NONE leaves the selection without an owner. The flush sends the request
    // but doesn't wait for the server to handle it.
    void ownSelection(xcb_window_t owner)
    {
        xcb_set_selection_owner(other, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(other);
    }
};

TEST_F(X11CompositingTest, CompositesWhileTheSelectionHasAnOwner)
{
    EXPECT_FALSE(desktopComposites());

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t manager = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, manager, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    ownSelection(manager);
    // The server handles one connection's requests in order, so this reply proves that the
    // selection has changed before the next line asks about it.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // a round trip
    EXPECT_TRUE(desktopComposites());

    // The compositor stops.
    ownSelection(XCB_WINDOW_NONE);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    EXPECT_FALSE(desktopComposites());
}

TEST_F(X11CompositingTest, AWindowWithItsOwnShadowAsksForNoOtherAsCompositorsRead)
{
    QWindow window;
    refuseCompositorShadow(window);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(other,
        xcb_get_property(other, 0, static_cast<xcb_window_t>(window.winId()), atom("_COMPTON_SHADOW"),
            XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->format, 32);
    // Four bytes are one 32-bit CARDINAL. A missing property would give format 0 and length 0, so
    // these checks tell an explicit 0 from no value.
    ASSERT_EQ(xcb_get_property_value_length(reply), 4);
    EXPECT_EQ(*static_cast<const quint32 *>(xcb_get_property_value(reply)), 0u);
    std::free(reply);
}

} // namespace
} // namespace oravel::test
