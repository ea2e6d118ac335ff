/*
 * Pins down which slots FastPathEligibility::isFastPathEligible() accepts: short plain prose in
 * sentence slots that are not headings. A table of texts runs through one parameterised test, and
 * two separate tests vary the slot itself and the length. Slots come from slotWith(), whose
 * defaults describe an ordinary sentence.
 */
#include "playback/FastPathEligibility.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

PlaybackSlot slotWith(const QString &text, SlotKind kind = SlotKind::sentence, bool heading = false)
{
    PlaybackSlot slot;
    slot.id = u"s0"_s;
    slot.kind = kind;
    slot.text = text;
    slot.sentenceIndices = { 0 };
    slot.isHeading = heading;
    return slot;
}

struct Case {
    const char16_t *text;
    bool eligible;
};

class PlainProse : public testing::TestWithParam<Case> { };

TEST_P(PlainProse, RecognisesPlainProse)
{
    EXPECT_EQ(FastPathEligibility::isFastPathEligible(slotWith(QString::fromUtf16(GetParam().text))),
        GetParam().eligible)
        << QString::fromUtf16(GetParam().text).toStdString();
}

// Some rows differ in the one thing that decides: the stop after "They went home" passes once but
// not twice, and McDonald passes where iPhone does not. Digits and capitals count beyond ASCII
// too, as the Arabic digit and the accented capital show.
INSTANTIATE_TEST_SUITE_P(Texts, PlainProse,
    testing::Values(Case { u"The cat sat on the mat.", true }, Case { u"Cats sleep", true },
        Case { u"Hello.", false }, Case { u"  \n ", false }, Case { u"Chapter 2 begins here", false },
        Case { u"Chapter \u0663 begins here", false }, Case { u"Half \u00bd a cake", false },
        Case { u"Open the .com page now", false }, Case { u"A/B testing", false },
        Case { u"Salt & pepper", false }, Case { u"Visit HTTP sites", false },
        Case { u"Wait... what", false }, Case { u"Wait\u2026 what", false },
        Case { u"He works at NASA today", false }, Case { u"He uses an iPhone daily", false },
        Case { u"She met McDonald there", true }, Case { u"Dr. Smith arrived", false },
        Case { u"They went home.", true }, Case { u"They went home..", false },
        Case { u"We will read it tomorrow", false }, Case { u"The lead actor spoke", false },
        Case { u"Follow the lead.", false }, Case { u"\u201cHello,\u201d she said.", true },
        Case { u"I am here", true }, Case { u"An \u00c9COLE visit", false }, Case { u"A \u2014 dash", true },
        Case { u"Say \u201cREAD\u201d now", false }));

TEST(PlainProse, OnlyPlainSentenceSlots)
{
    for (const SlotKind kind : { SlotKind::table, SlotKind::code, SlotKind::imageAlt })
        EXPECT_FALSE(FastPathEligibility::isFastPathEligible(slotWith(u"The cat sat."_s, kind)));
    EXPECT_FALSE(
        FastPathEligibility::isFastPathEligible(slotWith(u"The cat sat."_s, SlotKind::sentence, true)));
}

TEST(PlainProse, LengthLimitCountsCharacters)
{
    QString text = u"ab"_s;
    while (text.size() < 1000)
        text += u" ab"_s;
    // The lengths go 2, 5, 8 and so on, so the loop stops at 1001. Cutting to 1000 leaves a letter
    // at the end; a space there would not count, as the padded text below shows by passing with
    // 1003 units.
    text.truncate(1000);
    ASSERT_FALSE(text.endsWith(u' '));
    EXPECT_TRUE(FastPathEligibility::isFastPathEligible(slotWith(u"  "_s + text + u"\n"_s)));
    EXPECT_FALSE(FastPathEligibility::isFastPathEligible(slotWith(text + u"b"_s)));
    // A letter with its combining mark is one character.
    QString marked = u"e\u0301"_s;
    // The result has 500 marked letters and 499 spaces, so a limit counted in UTF-16 units would
    // refuse it.
    while (marked.size() < 1499) // 1499 units, 999 characters
        marked += u" e\u0301"_s;
    EXPECT_TRUE(FastPathEligibility::isFastPathEligible(slotWith(marked)));
}

} // namespace
