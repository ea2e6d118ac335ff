/*
 * Checks that a drag begun by another program is noticed and that its offered types are read. A
 * second X connection announces each drag by listing types on its window and claiming
 * XdndSelection; no pointer is moved and no button pressed. The tests then watch the change count,
 * the changed signal and offersFileList().
 */
#include "platform/dnd/X11SystemDrag.h"

#include "OtherX11Client.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// Another program starting drags as toolkits do: its window owns XdndSelection and lists the
// offered types in XdndTypeList.
class X11SystemDragTest : public OtherX11Client {
protected:
    void SetUp() override
    {
        OtherX11Client::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        source = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t found = reply->atom;
        free(reply);
        return found;
    }

    void startDrag(const std::vector<const char *> &types)
    {
        std::vector<xcb_atom_t> atoms;
        for (const char *type : types)
            atoms.push_back(atom(type));
        // The list is written before the selection is claimed. The claim is what announces the
        // drag, and a watcher reacting to it would otherwise read the previous drag's types.
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, source, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
            static_cast<uint32_t>(atoms.size()), atoms.data());
        xcb_set_selection_owner(other, source, atom("XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(other);
    }

    xcb_window_t source = 0;
};

TEST_F(X11SystemDragTest, EachDragIsSeenWithWhatItOffers)
{
    std::unique_ptr<SystemDrag> drag = X11SystemDrag::create();
    ASSERT_TRUE(drag);
    QSignalSpy changes(drag.get(), &SystemDrag::changed);
    // Counts are compared with this starting value, so drags seen earlier don't matter.
    const quint64 before = drag->changeCount();

    startDrag({ "text/x-moz-url", "text/uri-list", "text/plain", "UTF8_STRING" });
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(drag->changeCount(), before + 1);
    EXPECT_TRUE(drag->offersFileList());
    EXPECT_FALSE(drag->leftButtonDown());

    startDrag({ "text/plain", "UTF8_STRING", "STRING", "TEXT" });
    // The same window claims the selection again, and that must still count as a new drag: from
    // before + 1 to before + 2. The new list replaces the old one, so no file type is left over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drag->changeCount() == before + 2; }, 5000));
    EXPECT_FALSE(drag->offersFileList());
}

} // namespace
} // namespace oravel::test
