/*
 * Checks that OutOfLine behaves as an optional with value semantics, first inside Sentence fields
 * and then by itself. Changing a copy must not show in the original, and an absent value must stay
 * distinct from an empty one through conversion and comparison.
 */
#include "model/OutOfLine.h"

#include "model/Sentence.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

Sentence sentenceWithRuns()
{
    Sentence sentence { .id = 1, .text = u"Bold words."_s };
    sentence.transcriptRuns
        = QList<TranscriptRun> { { u"Bold"_s, TranscriptRun::stronglyEmphasized, std::nullopt } };
    sentence.voiceProvenance
        = VoiceProvenance { u"a"_s, u"b"_s, u"c"_s, u"a"_s, u"b"_s, u"c"_s, std::nullopt };
    return sentence;
}

// Copies share one value until one changes it: the change stays in that copy.
TEST(OutOfLineTest, AChangedCopyLeavesTheOriginal)
{
    const Sentence original = sentenceWithRuns();
    Sentence copy = original;
    // The copy is changed by three routes: through the arrow, through a dereference, and by
    // assigning to a field that was absent. The first two must separate the copy from the shared
    // value before writing.
    copy.transcriptRuns->append({ u" words."_s, 0, std::nullopt });
    (*copy.voiceProvenance).fallbackReason = u"provider_unavailable"_s;
    copy.spokenText = u"Bold words"_s;

    EXPECT_EQ(original.transcriptRuns->size(), 1);
    EXPECT_EQ(original.voiceProvenance->fallbackReason, std::nullopt);
    EXPECT_FALSE(original.spokenText.has_value());
    EXPECT_EQ(copy.transcriptRuns->size(), 2);
    EXPECT_FALSE(original == copy);
    // A newly built sentence shares nothing with the original, so equality here has to come from
    // comparing contents.
    EXPECT_TRUE(original == sentenceWithRuns());
}

struct PresenceCase {
    const char *name;
    OutOfLine<QString> value;
    std::optional<QString> expected;
};

// An empty value is present, unlike an absent one, and converts back as such.
TEST(OutOfLineTest, PresenceIsKeptApartFromEmptiness)
{
    const PresenceCase cases[] = {
        { "absent", std::nullopt, std::nullopt },
        { "empty", QString(u""_s), QString(u""_s) },
        { "from an absent optional", std::optional<QString> {}, std::nullopt },
        { "from a present optional", std::optional(u"x"_s), u"x"_s },
    };
    for (const PresenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.has_value(), c.expected.has_value());
        EXPECT_EQ(std::optional<QString>(c.value), c.expected);
        EXPECT_TRUE(c.value == c.expected);
        EXPECT_EQ(c.value == std::nullopt, !c.expected);
    }
    // The table compares against std::optional; this compares two wrappers directly.
    EXPECT_FALSE(OutOfLine<QString>(u""_s) == OutOfLine<QString>());
}

} // namespace
