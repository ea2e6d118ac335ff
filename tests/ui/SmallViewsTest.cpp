/*
 * Builds small QML views one at a time and checks the sizes and opacities they settle on, against
 * numbers worked out for a fixed size.
 */
#include "support/QmlViews.h"

namespace oravel {
namespace {

using SmallViews = test::QmlViews;

TEST_F(SmallViews, LoadingAnimationStandsStillAtPhaseZeroWithReducedMotion)
{
    // Applied before the view is made, so the bars come up at rest and can be measured without
    // waiting.
    desktop.applySetting(
        QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    auto view = make("LoadingActivityView { width: 55; height: 55; size: 55 }");
    ASSERT_TRUE(view);
    // Heights are fractions of the size, 55: the first bar stands 0.52 * 55 = 28.6 high. The bar
    // width is 0.13 * 55 = 7.15 and the step between bars 0.247 * 55 = 13.585.
    const double heights[] = { 0.52, 0.3397, 0.2820 };
    const double opacities[] = { 0.83, 0.7173, 0.6813 };
    for (int bar = 0; bar < 3; ++bar) {
        QQuickItem *item = child(view.get(), ("bar" + std::to_string(bar)).c_str());
        ASSERT_TRUE(item);
        EXPECT_NEAR(item->height() / 55.0, heights[bar], 0.001) << bar;
        EXPECT_NEAR(item->opacity(), opacities[bar], 0.001) << bar;
        EXPECT_NEAR(item->width(), 7.15, 0.001);
    }
    EXPECT_NEAR(child(view.get(), "bar1")->x() - child(view.get(), "bar0")->x(), 13.585, 0.001);
}

TEST_F(SmallViews, BulbGlyphKeepsItsBoxWhateverItsState)
{
    // The same 20 by 22 box on and off, so toggling does not shift the layout around it.
    for (const bool on : { false, true }) {
        auto glyph = make("GlimraBulbGlyph { size: 20 }", { { QStringLiteral("isOn"), on } });
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->implicitWidth(), 20);
        EXPECT_EQ(glyph->implicitHeight(), 22);
    }
}

TEST_F(SmallViews, PrimaryButtonFadesWhenDisabled)
{
    auto button = make("ORVPrimaryButton { text: \"Go\"; enabled: false }");
    ASSERT_TRUE(button);
    EXPECT_DOUBLE_EQ(button->opacity(), 0.45);
    button->setEnabled(true);
    EXPECT_DOUBLE_EQ(button->opacity(), 1.0);
}

} // namespace
} // namespace oravel
