/*
 * Feeds desktop settings into DesktopAppearance by calling applySetting directly and checks what
 * Theme makes of them: the scheme, the palette, reduced motion and the changed signal. The last
 * two tests cover the image provider, which draws a symbol in the colour named in its address.
 */
#include "ui/Theme.h"

#include "ui/SymbolImageProvider.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace oravel {
namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString scheme = QStringLiteral("color-scheme");

TEST(Theme, FollowsThePortalColorScheme)
{
    DesktopAppearance desktop;
    Theme theme(desktop);
    QSignalSpy changed(&theme, &Theme::changed);

    // One value comes wrapped in a QDBusVariant and the next one bare; both forms have to be
    // understood.
    desktop.applySetting(appearance, scheme, QVariant::fromValue(QDBusVariant(1u)));
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.background(), QColor(22, 22, 24));
    // rgb() leaves out the alpha, so the fill's colour is compared with the accent first and its
    // 16 % opacity is checked apart.
    EXPECT_EQ(theme.highlightFill().rgb(), theme.accent().rgb());
    EXPECT_NEAR(theme.highlightFill().alphaF(), 0.16, 0.001);

    desktop.applySetting(appearance, scheme, 2u);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(theme.background(), QColor(250, 248, 244));
    EXPECT_EQ(theme.highlightText(), theme.primaryText());
    EXPECT_EQ(changed.size(), 2);

    desktop.applySetting(QStringLiteral("org.example"), scheme, 1u);
    EXPECT_EQ(changed.size(), 2) << "other settings are ignored";
}

TEST(Theme, WithoutPreferenceThePaletteDecides)
{
    using Scheme = DesktopAppearance::ColorScheme;
    // Without a preference a dark colour such as 30, 30, 30 means dark; an explicit preference
    // wins over the palette either way.
    EXPECT_TRUE(Theme::resolvesDark(Scheme::noPreference, QColor(30, 30, 30)));
    EXPECT_FALSE(Theme::resolvesDark(Scheme::noPreference, QColor(239, 239, 239)));
    EXPECT_FALSE(Theme::resolvesDark(Scheme::light, QColor(30, 30, 30)));
    EXPECT_TRUE(Theme::resolvesDark(Scheme::dark, QColor(239, 239, 239)));
}

TEST(Theme, ReduceMotionFromTheDesktopsAnimationSetting)
{
    struct Row {
        const char *group;
        const char *key;
        QVariant value;
        bool reduce;
    };
    // The KDE factor arrives as text or as a number; 0 turns motion off, while 0.5 does not count
    // as reduced.
    const Row rows[] = {
        { "org.gnome.desktop.interface", "enable-animations", false, true },
        { "org.gnome.desktop.interface", "enable-animations", true, false },
        { "org.kde.kdeglobals.KDE", "AnimationDurationFactor", QStringLiteral("0"), true },
        { "org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.5, false },
    };
    for (const Row &row : rows) {
        DesktopAppearance desktop;
        Theme theme(desktop);
        desktop.applySetting(QString::fromLatin1(row.group), QString::fromLatin1(row.key), row.value);
        EXPECT_EQ(theme.reduceMotion(), row.reduce) << row.key << row.value.toString().toStdString();
    }
}

TEST(SymbolImageProvider, DrawsASymbolInOneColour)
{
    SymbolImageProvider provider;
    QSize size;
    // The id is the symbol name, a slash and the colour as rrggbbaa: d9, 77 and 06 are 217, 119
    // and 6, and ff is opaque.
    const QImage image = provider.requestImage(QStringLiteral("play.fill/d97706ff"), &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    const QColor middle = image.pixelColor(12, 12);
    EXPECT_EQ(middle.rgb(), QColor(217, 119, 6).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(SymbolImageProvider::address(QStringLiteral("lock.fill"), QColor(1, 2, 3)),
        QUrl(QStringLiteral("image://symbol/lock.fill/010203ff")));
}

TEST(SymbolImageProvider, OnlyPlainSymbolNames)
{
    EXPECT_FALSE(SymbolImageProvider::resourcePath(QStringLiteral("gobackward.15")).isEmpty());
    // These names hold slashes and get an empty path, while a dot within a name, as in
    // gobackward.15, is accepted.
    EXPECT_TRUE(SymbolImageProvider::resourcePath(QStringLiteral("../images/Book")).isEmpty());
    EXPECT_TRUE(SymbolImageProvider::resourcePath(QStringLiteral("/etc/passwd")).isEmpty());
}

} // namespace
} // namespace oravel
