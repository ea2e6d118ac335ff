#include "ui/TrayTheme.h"

#include "app/TrayIcon.h"
#include "ui/Theme.h"

namespace oravel {

namespace {

constexpr double disabledOpacity = 0.45;

QString css(QColor color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

QString dimmed(QColor color)
{
    color.setAlphaF(color.alphaF() * disabledOpacity);
    return css(color);
}

void apply(TrayIcon &tray, const Theme &theme)
{
    tray.setMarkColor(theme.primaryText());
    tray.menu().setStyleSheet(trayMenuStyleSheet(theme.colors()));
}

} // namespace

QString trayMenuStyleSheet(const ThemeColors &colors)
{
    return QStringLiteral(
        "QMenu { background: %1; border: 1px solid %2; padding: 4px; color: %3; font-size: 13px; }"
        "QMenu::item { padding: 4px 12px 4px 28px; border-radius: 5px; background: transparent; }"
        "QMenu::item:selected { background: %4; color: %5; }"
        "QMenu::item:disabled { color: %6; background: transparent; }"
        "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
        .arg(css(colors.surface), css(colors.border), css(colors.primaryText), css(colors.highlightFill),
            css(colors.highlightText), dimmed(colors.primaryText));
}

void followTheme(TrayIcon &tray, const Theme &theme)
{
    apply(tray, theme);
    QObject::connect(&theme, &Theme::changed, &tray, [&tray, &theme] { apply(tray, theme); });
}

} // namespace oravel
