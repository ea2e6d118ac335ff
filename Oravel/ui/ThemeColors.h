#pragma once

#include <QColor>

namespace oravel {

// The ten colours of one appearance. The values are the palette of the
// application: warm off-white and stone greys when light, near-black greys
// when dark, an amber accent in both.
struct ThemeColors {
    QColor background;
    QColor surface;
    QColor border;
    QColor primaryText;
    QColor secondaryText;
    QColor accent;
    QColor highlightFill;
    QColor highlightText;
    QColor destructive;
    QColor hoverFill;

    [[nodiscard]] static ThemeColors dark();
    [[nodiscard]] static ThemeColors light();
    [[nodiscard]] static ThemeColors forDark(bool isDark) { return isDark ? dark() : light(); }

    friend bool operator==(const ThemeColors &, const ThemeColors &) = default;
};

} // namespace oravel
