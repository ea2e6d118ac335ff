#include "model/SlotTable.h"

#include "model/ListeningSessionRules.h"

#include <functional>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

ListeningSession reading(bool withStoredSlots)
{
    ListeningSession session;
    for (int i = 0; i < 4; ++i) {
        Sentence s { .id = i, .text = u"Sentence %1."_s.arg(i) };
        s.paragraphIndex = i / 2;
        session.sentences.append(s);
    }
    if (withStoredSlots) {
        session.slots
            = QList<PlaybackSlot> { { .id = u"a"_s, .text = u"caf\u00e9"_s, .sentenceIndices = { 0, 1 } },
                  { .id = u"b"_s, .text = u"B"_s, .sentenceIndices = { 2 } },
                  { .id = u"a"_s, .text = u"again"_s, .sentenceIndices = { 1, 3 } } };
    }
    return session;
}

// What the table must answer, worked out from the reading alone.
void expectAnswersOf(const SlotTable &table, const ListeningSession &session)
{
    const QList<PlaybackSlot> expected = effectiveSlots(session);
    ASSERT_EQ(table.slots().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(table.slots()[i].tied() == expected[i].tied()) << "slot " << i << " exactly as derived";
        const auto first = std::ranges::find(expected, expected[i].id, &PlaybackSlot::id);
        EXPECT_EQ(table.positionOf(expected[i].id), first - expected.begin());
    }
    for (qint64 i = -1; i <= session.sentences.size(); ++i) {
        const auto slot = slotContaining(session, i);
        const auto position = table.positionContaining(i);
        ASSERT_EQ(slot.has_value(), position.has_value()) << "sentence " << i;
        if (slot) {
            EXPECT_TRUE(table.slots()[*position].tied() == slot->tied()) << "sentence " << i;
        }
    }
    EXPECT_FALSE(table.positionOf(u"missing"_s));
}

// Each change of a reading the player saw, then the table's answers: a table
// kept from before the change would give the old slots.
TEST(SlotTable, FollowsEveryChangeOfWhatSlotsAreMadeOf)
{
    struct Case {
        const char *name;
        bool storedSlots;
        std::function<void(ListeningSession &)> change;
    };
    const Case cases[] = {
        { "audio stored: slots unchanged", false,
            [](auto &s) { s.sentences[1].audioFileName = u"s.mp3"_s; } },
        { "spoken text: slots unchanged", true, [](auto &s) { s.sentences[0].spokenText = u"x"_s; } },
        { "sentence text", false, [](auto &s) { s.sentences[2].text = u"A chart."_s; } },
        { "slot id joins two sentences", false,
            [](auto &s) { s.sentences[0].slotID = s.sentences[1].slotID = u"j"_s; } },
        { "slot kind", false, [](auto &s) { s.sentences[3].slotKind = SlotKind::imageAlt; } },
        { "heading", false, [](auto &s) { s.sentences[0].isHeading = true; } },
        { "paragraph index", false, [](auto &s) { s.sentences[1].paragraphIndex = 7; } },
        { "paragraph start", false, [](auto &s) { s.sentences[2].isParagraphStart = false; } },
        { "sentence added", false,
            [](auto &s) { s.sentences.append(Sentence { .id = 4, .text = u"New."_s }); } },
        { "sentences removed", true, [](auto &s) { s.sentences.resize(2); } },
        { "stored slot text", true, [](auto &s) { (*s.slots)[1].text = u"A chart."_s; } },
        { "stored text canonically equal only", true, [](auto &s) { (*s.slots)[0].text = u"cafe\u0301"_s; } },
        { "stored slot regrouped", true,
            [](auto &s) {
                (*s.slots)[1].sentenceIndices = { 2, 3 };
            } },
        { "stored slots dropped", true, [](auto &s) { s.slots.reset(); } },
        { "stored slots added", false, [](auto &s) { s.slots = reading(true).slots; } },
        { "another reading", true, [](auto &s) { s = reading(false); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ListeningSession before = reading(c.storedSlots);
        SlotTable table;
        table.follow(before);
        expectAnswersOf(table, before);
        ListeningSession after = before;
        c.change(after);
        table.follow(after);
        expectAnswersOf(table, after);
    }
}

TEST(SlotTable, EmptyReadingHasNoSlots)
{
    SlotTable table;
    table.follow(ListeningSession {});
    EXPECT_TRUE(table.slots().isEmpty());
    EXPECT_FALSE(table.positionContaining(0));
    table.follow(reading(false));
    table.follow(ListeningSession {});
    EXPECT_TRUE(table.slots().isEmpty()) << "a reading that lost its sentences";
    EXPECT_FALSE(table.positionContaining(0));
}

} // namespace
