/*
 * Checks the strict reading and writing of date texts with InternetDate. The table pairs each text
 * with its seconds since the epoch, or with no value where parse() must refuse it. A separate test
 * covers format() and the way back through parse().
 */
#include "model/InternetDate.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct DateCase {
    const char *text;
    std::optional<qint64> secondsSinceEpoch; // none: refused

    friend void PrintTo(const DateCase &row, std::ostream *out) { *out << row.text; }
};

class InternetDateParse : public testing::TestWithParam<DateCase> { };

} // namespace

TEST_P(InternetDateParse, AcceptsOnlyWholeSecondsWithAZone)
{
    const DateCase &row = GetParam();
    const auto date = InternetDate::parse(QString::fromUtf8(row.text));
    ASSERT_EQ(date.has_value(), row.secondsSinceEpoch.has_value());
    if (date) {
        EXPECT_EQ(date->toSecsSinceEpoch(), *row.secondsSinceEpoch);
    }
}

// Offsets are taken off to reach UTC: 12:00 at +02:00 and 05:30 at -04:30 are both 10:00Z, hence
// the same number three times. Refused rows stay close to a valid text, with a fraction, a missing
// colon in the offset, a day that does not exist or a digit outside ASCII.
INSTANTIATE_TEST_SUITE_P(InternetDate, InternetDateParse,
    testing::Values(DateCase { "1970-01-01T00:00:00Z", 0 }, DateCase { "2026-03-01T10:00:00Z", 1772359200 },
        DateCase { "2026-03-01T12:00:00+02:00", 1772359200 },
        DateCase { "2026-03-01T05:30:00-04:30", 1772359200 }, DateCase { "2024-02-29T00:00:00Z", 1709164800 },
        DateCase { "2026-03-01T10:00:00.5Z", std::nullopt },
        DateCase { "2026-03-01T10:00:00.000Z", std::nullopt },
        DateCase { "2026-03-01T10:00:00", std::nullopt }, DateCase { "2026-03-01 10:00:00Z", std::nullopt },
        DateCase { "2026-03-01t10:00:00Z", std::nullopt }, DateCase { "2026-03-01T10:00Z", std::nullopt },
        DateCase { "2026-03-01T10:00:00+0200", std::nullopt },
        DateCase { "2026-03-01T10:00:00+02", std::nullopt },
        DateCase { "2026-02-30T10:00:00Z", std::nullopt }, DateCase { "2026-03-01T24:00:00Z", std::nullopt },
        DateCase { "2026-03-01T10:00:60Z", std::nullopt }, DateCase { "2026-03-01T10:00:00ZZ", std::nullopt },
        DateCase { "+2026-03-01T10:00:00Z", std::nullopt },
        DateCase { "2026-03-01T10:00:00\u00a0Z", std::nullopt },
        DateCase { "\u0662026-03-01T10:00:00Z", std::nullopt }, DateCase { "", std::nullopt }));

TEST(InternetDate, FormatsInUtcWholeSeconds)
{
    const QDateTime local = QDateTime::fromString(u"2026-03-01T12:00:00.999+02:00"_s, Qt::ISODate);
    // The fraction is cut off, not rounded, which would give 10:00:01.
    EXPECT_EQ(InternetDate::format(local), u"2026-03-01T10:00:00Z"_s);
    EXPECT_EQ(InternetDate::format(QDateTime()), std::nullopt);
    // QDateTime compares instants, so the parsed UTC date equals the one at +02:00 once its 999
    // milliseconds are taken off.
    EXPECT_EQ(InternetDate::parse(*InternetDate::format(local)), local.addMSecs(-999));
}
