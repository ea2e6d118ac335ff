#include "app/TrayIcon.h"

#include "ui/DesktopAppearance.h"
#include "ui/Theme.h"
#include "ui/TrayTheme.h"

#include <QImage>
#include <gtest/gtest.h>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

// Relative luminance as WCAG defines it.
double luminance(const QColor &color)
{
    const auto channel
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The mark as a tray shows it at 22 pixels on a panel of that colour: the
// mean luminance of its pixels, each counted by how much of it is the mark.
double markLuminanceOn(const QIcon &mark, const QColor &panel)
{
    const QImage image = mark.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double alpha = pixel.alphaF();
            const QColor shown = QColor::fromRgbF(float(pixel.redF() * alpha + panel.redF() * (1 - alpha)),
                float(pixel.greenF() * alpha + panel.greenF() * (1 - alpha)),
                float(pixel.blueF() * alpha + panel.blueF() * (1 - alpha)));
            sum += luminance(shown) * alpha;
            weight += alpha;
        }
    }
    return weight > 0 ? sum / weight : luminance(panel);
}

TEST(TrayIconTest, TheMarkStandsOutOnDarkAndLightPanels)
{
    DesktopAppearance appearance;
    Theme theme(appearance);
    TrayIcon tray;
    followTheme(tray, theme);
    const struct {
        const char *name;
        int colorScheme; // the portal's value: 1 dark, 2 light
        QStringList panels;
    } cases[] = {
        // tint2's default, GNOME's top bar, Breeze Dark, Adwaita dark.
        { "dark", 1, { u"#000000"_s, u"#1d1d1d"_s, u"#31363b"_s, u"#242424"_s } },
        // Breeze, GNOME's light shell, Xfce's panel.
        { "light", 2, { u"#eff0f1"_s, u"#f6f5f4"_s, u"#ffffff"_s, u"#dedede"_s } },
    };
    for (const auto &c : cases) {
        appearance.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, c.colorScheme);
        for (const QString &panel : c.panels) {
            SCOPED_TRACE(std::string(c.name) + " " + panel.toStdString());
            const double mark = markLuminanceOn(tray.icon(), QColor(panel));
            EXPECT_GE(contrast(mark, luminance(QColor(panel))), 3.0);
        }
    }
}

TEST(TrayIconTest, TheMenuFollowsTheScheme)
{
    DesktopAppearance appearance;
    Theme theme(appearance);
    TrayIcon tray;
    followTheme(tray, theme);
    appearance.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    EXPECT_EQ(tray.menu().styleSheet(), trayMenuStyleSheet(ThemeColors::dark()));
    appearance.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2);
    EXPECT_EQ(tray.menu().styleSheet(), trayMenuStyleSheet(ThemeColors::light()));
    EXPECT_TRUE(tray.menu().styleSheet().contains(u"QMenu::item:selected"_s));
}

} // namespace
} // namespace oravel::test
