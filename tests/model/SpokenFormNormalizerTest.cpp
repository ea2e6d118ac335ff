#include "model/SpokenFormNormalizer.h"

#include <gtest/gtest.h>
#include <limits>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    const char16_t *input;
    const char16_t *output;
};

class Normalize : public testing::TestWithParam<Case> { };

TEST_P(Normalize, GivesTheSpokenForm)
{
    EXPECT_EQ(SpokenFormNormalizer::normalize(QString::fromUtf16(GetParam().input)),
        QString::fromUtf16(GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(Rules, Normalize,
    testing::Values(Case { u"Meet Dr. Lee on 2026-12-20 at 3:05 pm.",
                        u"Meet Doctor Lee on December twentieth, twenty twenty-six at three oh five P M." },
        Case { u"Due 7/4/26, pay $1,234.50 now [pause long] ok",
            u"Due July fourth, twenty twenty-six, pay one thousand two hundred thirty-four dollars and fifty "
            u"cents "
            u"now... ok" },
        Case { u"It rose 12.5 % to 3.14 and -42 units",
            u"It rose twelve point five percent to three point one four and minus forty-two units" },
        Case { u"Call 5551234 or 1,000,000 vs. 999",
            u"Call five five five one two three four or one million versus nine hundred ninety-nine" },
        Case { u"The 21st and 3rd and 112th", u"The twenty-first and third and one hundred twelfth" },
        Case { u"At 12:00 PM, 0:30 and 14:00", u"At twelve P M, twelve thirty and fourteen o'clock" },
        Case { u"\u00a30.01 \u20ac2 $0.99 $1 $1234",
            u"one penny two euros ninety-nine cents one dollar one thousand two hundred thirty-four "
            u"dollars" },
        Case { u"2000-01-01 1905-05-05 1999-12-31 2010-10-10 1066-10-14",
            u"January first, two thousand May fifth, nineteen oh five December thirty-first, nineteen "
            u"ninety-nine "
            u"October tenth, twenty ten October fourteenth, one thousand sixty-six" },
        Case { u"Hello [PAUSE SHORT] world !", u"Hello, world!" },
        Case { u"2026-13-01", u"two thousand twenty-six-thirteen-one" },
        Case { u"2021-02-31", u"February thirty-first, twenty twenty-one" },
        Case { u"1/2/99", u"January second, twenty ninety-nine" }, Case { u"the 1th", u"the first" },
        Case { u"9,999,999,999,999,999,999 left", u"9,999,999,999,999,999,999 left" },
        Case { u"\u00a31 and \u00a30.01 and $0", u"one pound and one penny and zero dollars" },
        Case { u"3:30 today", u"three thirty today" }, Case { u"Mr.X", u"MisterX" }, Case { u"", u"" },
        Case { u" \n\t ", u"" },
        Case { u"-1234567 and 12345678",
            u"minus one two three four five six seven and one two three four five six "
            u"seven eight" },
        Case { u"-9,223,372,036,854,775,808 owed",
            u"minus three hundred seventy-two trillion thirty-six billion eight hundred fifty-four million "
            u"seven "
            u"hundred seventy-five thousand eight hundred eight owed" },
        Case { u"line\u2028break\u0085next\u000bend", u"line break next end" },
        Case { u"at 7:05 a.m. sharp", u"at seven oh five A M. sharp" },
        Case { u"$ 5 and \u20ac1,000,000.5", u"five dollars and one million euros and fifty cents" }));

TEST(SpokenFormNormalizer, NumberWords)
{
    EXPECT_EQ(SpokenFormNormalizer::numberWords(0), u"zero"_s);
    EXPECT_EQ(SpokenFormNormalizer::numberWords(105), u"one hundred five"_s);
    EXPECT_EQ(SpokenFormNormalizer::numberWords(1000), u"one thousand"_s);
    EXPECT_EQ(SpokenFormNormalizer::numberWords(2000500), u"two million five hundred"_s);
    EXPECT_EQ(SpokenFormNormalizer::numberWords(40), u"forty"_s);
    // Groups past the trillions have no scale word and are left out.
    EXPECT_EQ(SpokenFormNormalizer::numberWords(1'000'000'000'000'000), QString());
    // The magnitude of the most negative value is taken without overflow.
    EXPECT_EQ(SpokenFormNormalizer::numberWords(std::numeric_limits<qint64>::min()),
        u"minus three hundred seventy-two trillion thirty-six billion eight hundred fifty-four million seven "
        u"hundred seventy-five thousand eight hundred eight"_s);
}

TEST(SpokenFormNormalizer, OrdinalAndYearWords)
{
    EXPECT_EQ(SpokenFormNormalizer::ordinalWords(20), u"twentieth"_s);
    EXPECT_EQ(SpokenFormNormalizer::ordinalWords(1000), u"one thousandth"_s);
    EXPECT_EQ(SpokenFormNormalizer::ordinalWords(112), u"one hundred twelfth"_s);
    EXPECT_EQ(SpokenFormNormalizer::yearWords(2005), u"two thousand five"_s);
    EXPECT_EQ(SpokenFormNormalizer::yearWords(1900), u"nineteen hundred"_s);
    EXPECT_EQ(SpokenFormNormalizer::yearWords(2100), u"two thousand one hundred"_s);
    EXPECT_EQ(SpokenFormNormalizer::meridiemLetters(u"p.m."), u" P M"_s);
}

} // namespace
