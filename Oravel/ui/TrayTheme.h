#pragma once

#include "ui/ThemeColors.h"

#include <QString>

namespace oravel {

class Theme;
class TrayIcon;

// The tray's menu drawn like the window's menus (ORVMenu): the theme's
// surface and border, rounded highlighted rows, disabled rows dimmed. A
// stock menu would stay light in dark mode. Trays that draw the menu
// themselves (StatusNotifierItem hosts) ignore it.
[[nodiscard]] QString trayMenuStyleSheet(const ThemeColors &colors);

// Draws the tray's mark in the theme's text colour, the panels' own
// foreground in that scheme, and its menu in the theme's colours; again
// whenever the theme changes.
void followTheme(TrayIcon &tray, const Theme &theme);

} // namespace oravel
