#include "support/PortalStandIn.h"
#include "support/QmlViews.h"

// The desktop portal's appearance settings reaching the theme, against a
// stand-in portal on a private session bus (tests/scripts/desktop-portal).

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

class DesktopPortal : public test::QmlViews {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running at all, so an ordinary run never
        // publishes a portal on the user's own bus.
        if (qEnvironmentVariable("ORAVEL_PORTAL_BUS") != u"1"_s)
            GTEST_SKIP() << "needs a private session bus; run tests/scripts/desktop-portal";
    }
};

TEST_F(DesktopPortal, TheSchemeIsReadAtStartAndFollowedWhenItChanges)
{
    test::PortalStandIn portal(1);
    ASSERT_TRUE(portal.publish());
    // Connected only after the portal is published, so the first scheme comes from reading it, not
    // from a change signal.
    desktop.connectToPortal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }));
    auto swatch = make("Rectangle { color: Theme.background }");
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->property("color").value<QColor>(), ThemeColors::dark().background);

    // The swatch is not made again: its binding to Theme.background has to bring the new colour.
    portal.changeScheme(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.isDark(); }));
    EXPECT_EQ(swatch->property("color").value<QColor>(), ThemeColors::light().background)
        << "open views recolour";

    portal.changeScheme(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }));
}

} // namespace
} // namespace oravel
