/*
 * Checks where the tray popover is put for panels on each screen edge, for a second screen and for
 * an unknown icon position. Each row gives the icon, the available area, the cursor and the exact
 * top left corner expected. Besides that corner, the test checks two general rules: the popover
 * stays inside the available area if it fits, and does not cover its icon.
 */
#include "ui/PopoverPlacement.h"

#include <gtest/gtest.h>
#include <ostream>

namespace oravel {
namespace {

struct Placement {
    const char *name;
    QRect tray;
    QRect available;
    QPoint cursor;
    QPoint expected;
};

// The row names contain spaces and cannot be gtest names, so tests are numbered and this puts the
// name in the output.
void PrintTo(const Placement &placement, std::ostream *out)
{
    *out << placement.name;
}

// The expected corners follow from this size. For the icon at x 1500, 24 wide, the centre 1512
// less half of 340 gives 1342; its bottom edge 26 plus a gap of 4 gives y 30. In the right corner
// x is held at 1920 - 340 = 1580.
const QSize popover(340, 240);
const QPoint nowhere(-1, -1);

// A 1920 x 1080 screen; a 28-pixel panel (48 wide when vertical) is left out
// of the available geometry, as desktops report it.
const Placement placements[] = {
    { "top panel: centred under the icon", { 1500, 2, 24, 24 }, { 0, 28, 1920, 1052 }, nowhere,
        { 1342, 30 } },
    { "top panel, right corner: kept inside", { 1890, 2, 24, 24 }, { 0, 28, 1920, 1052 }, nowhere,
        { 1580, 30 } },
    { "top panel, left corner: kept inside", { 4, 2, 24, 24 }, { 0, 28, 1920, 1052 }, nowhere, { 0, 30 } },
    { "bottom panel: centred above the icon", { 900, 1054, 24, 24 }, { 0, 0, 1920, 1052 }, nowhere,
        { 742, 810 } },
    { "bottom panel, right corner", { 1890, 1054, 24, 24 }, { 0, 0, 1920, 1052 }, nowhere, { 1580, 810 } },
    { "bottom panel, left corner", { 4, 1054, 24, 24 }, { 0, 0, 1920, 1052 }, nowhere, { 0, 810 } },
    { "left panel: beside the icon, off the panel", { 12, 500, 24, 24 }, { 48, 0, 1872, 1080 }, nowhere,
        { 48, 392 } },
    { "left panel, bottom corner", { 12, 1050, 24, 24 }, { 48, 0, 1872, 1080 }, nowhere, { 48, 840 } },
    { "right panel: to the left of the icon", { 1884, 500, 24, 24 }, { 0, 0, 1872, 1080 }, nowhere,
        { 1532, 392 } },
    { "right panel, top corner", { 1884, 4, 24, 24 }, { 0, 0, 1872, 1080 }, nowhere, { 1532, 0 } },
    { "panel left in the available area: still below the icon", { 1500, 2, 24, 24 }, { 0, 0, 1920, 1080 },
        nowhere, { 1342, 30 } },
    { "second screen to the right, top panel", { 3100, 2, 20, 20 }, { 1920, 26, 1280, 998 }, nowhere,
        { 2860, 26 } },
    { "unknown icon: at the cursor", {}, { 0, 28, 1920, 1052 }, { 900, 500 }, { 904, 504 } },
    { "unknown icon, cursor bottom right: opens up and left", {}, { 0, 0, 1920, 1052 }, { 1900, 1040 },
        { 1556, 796 } },
    { "unknown icon, cursor on the top panel: below it", {}, { 0, 28, 1920, 1052 }, { 1850, 10 },
        { 1506, 28 } },
    { "popover larger than the screen: its top left corner shows", {}, { 0, 0, 300, 200 }, { 150, 100 },
        { 0, 0 } },
};

class PopoverPlacement : public testing::TestWithParam<Placement> { };

TEST_P(PopoverPlacement, BesideTheIconOrAtTheCursorAndInsideTheScreen)
{
    const Placement &placement = GetParam();
    // With an empty tray rectangle the cursor decides: (900, 500) gives (904, 504), while (1900,
    // 1040) has no room and opens the other way, at 1900 - 4 - 340 = 1556 and 1040 - 4 - 240 =
    // 796.
    const QPoint position = popoverPosition(placement.tray, popover, placement.available, placement.cursor);
    EXPECT_EQ(position, placement.expected) << position.x() << "," << position.y();
    const QRect shown(position, popover);
    // A popover larger than the area cannot be contained, so that row relies on the exact corner
    // alone.
    if (popover.width() <= placement.available.width() && popover.height() <= placement.available.height()) {
        EXPECT_TRUE(placement.available.contains(shown));
    }
    if (!placement.tray.isEmpty()) {
        EXPECT_FALSE(shown.intersects(placement.tray)) << "the popover covers its icon";
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, PopoverPlacement, testing::ValuesIn(placements));

} // namespace
} // namespace oravel
