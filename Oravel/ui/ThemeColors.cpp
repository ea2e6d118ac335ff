/*
 * Builds the two fixed palettes, one ThemeColors value for each appearance, with one helper
 * turning channel numbers and an optional opacity into a colour.
 */
#include "ui/ThemeColors.h"

namespace oravel {

namespace {

QColor rgb(int red, int green, int blue, double alpha = 1.0)
{
    QColor color = QColor::fromRgb(red, green, blue);
    // The channels are integers from 0 to 255 while opacity runs from 0 to 1, so 0.06 is a faint
    // tint and the default is opaque.
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ThemeColors ThemeColors::dark()
{
    // Designated initializers must follow the order in which the struct declares its fields.
    return {
        .background = rgb(22, 22, 24),
        .surface = rgb(30, 30, 34),
        .border = rgb(46, 46, 52),
        .primaryText = rgb(243, 241, 236),
        .secondaryText = rgb(156, 150, 142),
        .accent = rgb(245, 158, 11),
        .highlightFill = rgb(245, 158, 11, 0.16),
        .highlightText = rgb(253, 230, 138),
        .destructive = rgb(224, 62, 77),
        .hoverFill = rgb(255, 255, 255, 0.06),
    };
}

ThemeColors ThemeColors::light()
{
    // Here highlightFill is an opaque colour, while dark() uses its accent at 0.16 opacity.
    return {
        .background = rgb(250, 248, 244),
        .surface = rgb(242, 239, 233),
        .border = rgb(226, 221, 211),
        .primaryText = rgb(28, 25, 23),
        .secondaryText = rgb(120, 113, 108),
        .accent = rgb(217, 119, 6),
        .highlightFill = rgb(254, 243, 199),
        .highlightText = rgb(28, 25, 23),
        .destructive = rgb(200, 35, 51),
        .hoverFill = rgb(0, 0, 0, 0.05),
    };
}

} // namespace oravel
