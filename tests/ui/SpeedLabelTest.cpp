/*
 * Checks the speed label in a locale with a decimal point and one with a decimal comma; the x
 * stays the same in both.
 */
#include "ui/SpeedLabel.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

TEST(SpeedLabel, InTwoLocales)
{
    struct Row {
        double speed;
        const char *english;
        const char *german;
    };
    // At most two decimals, rounded, with trailing zeros dropped: 1.333 gives 1.33, and 1.999
    // rounds to 2.00 and shows as 2.
    const Row rows[] = {
        { 1.0, "1x", "1x" },
        { 0.75, "0.75x", "0,75x" },
        { 1.5, "1.5x", "1,5x" },
        { 2.5, "2.5x", "2,5x" },
        { 1.25, "1.25x", "1,25x" },
        { 1.333, "1.33x", "1,33x" },
        { 1.999, "2x", "2x" },
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Row &row : rows) {
        EXPECT_EQ(SpeedLabel::text(row.speed, english), QString::fromLatin1(row.english)) << row.speed;
        EXPECT_EQ(SpeedLabel::text(row.speed, german), QString::fromLatin1(row.german)) << row.speed;
    }
}

} // namespace
} // namespace oravel
