#include "model/ListeningSessionRules.h"

#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

Sentence sentence(qint64 id, std::optional<QString> slotID = std::nullopt)
{
    Sentence s;
    s.id = id;
    s.text = u"Sentence %1."_s.arg(id);
    s.slotID = std::move(slotID);
    return s;
}

ListeningSession reading(int sentences)
{
    ListeningSession session;
    for (int i = 0; i < sentences; ++i)
        session.sentences.append(sentence(i));
    return session;
}

PlaybackSlot stored(QString id, QList<qint64> indices)
{
    PlaybackSlot slot;
    slot.id = std::move(id);
    slot.text = u"stored"_s;
    slot.sentenceIndices = std::move(indices);
    slot.isParagraphStart = true;
    return slot;
}

QStringList idsOf(const QList<PlaybackSlot> &slots)
{
    QStringList ids;
    for (const PlaybackSlot &slot : slots)
        ids.append(slot.id);
    return ids;
}

TEST(EffectiveSlots, EmptyReading)
{
    ListeningSession empty;
    EXPECT_TRUE(effectiveSlots(empty).isEmpty());
    empty.isCompleted = true;
    EXPECT_EQ(resumePosition(empty), (ResumePosition { 0, 0.0 }));
    EXPECT_TRUE(providerNotices(empty).isEmpty());
    EXPECT_FALSE(slotContaining(empty, 0));
}

TEST(EffectiveSlots, StoredSlotsAreCleanedNotMerged)
{
    ListeningSession session = reading(6);
    session.slots = QList<PlaybackSlot> { stored(u"a"_s, { 5, 2, 9, 2 }), stored(u"gone"_s, { -1, 6 }),
        stored(u"a"_s, { 2, 3 }) };
    const QList<PlaybackSlot> slots = effectiveSlots(session);
    ASSERT_EQ(idsOf(slots), (QStringList { u"a"_s, u"a"_s }));
    EXPECT_EQ(slots[0].sentenceIndices, (QList<qint64> { 2, 2, 5 }));
    EXPECT_EQ(slots[0].text, u"stored"_s);
    // A position held by two slots belongs to the first.
    EXPECT_EQ(slotContaining(session, 3)->sentenceIndices, (QList<qint64> { 2, 3 }));
    EXPECT_EQ(slotContaining(session, 2)->sentenceIndices, (QList<qint64> { 2, 2, 5 }));
    EXPECT_FALSE(slotContaining(session, 0));
    EXPECT_EQ(session.slots->at(0).sentenceIndices, (QList<qint64> { 5, 2, 9, 2 }))
        << "the reading is not changed";
}

TEST(EffectiveSlots, UnusableStoredSlotsFallBackToDerived)
{
    ListeningSession session = reading(2);
    session.slots = QList<PlaybackSlot> { stored(u"x"_s, { -3, 2, 7 }) };
    EXPECT_EQ(idsOf(effectiveSlots(session)), (QStringList { u"s0"_s, u"s1"_s }));
    session.slots = QList<PlaybackSlot> {};
    EXPECT_EQ(idsOf(effectiveSlots(session)), (QStringList { u"s0"_s, u"s1"_s }));
}

TEST(EffectiveSlots, DerivedFromAdjacentSlotIDs)
{
    ListeningSession session;
    session.sentences = { sentence(0, u"A"_s), sentence(1, u"A"_s), sentence(2), sentence(3, u"A"_s),
        sentence(4, u"caf\u00e9"_s), sentence(5, u"cafe\u0301"_s) };
    session.sentences[0].slotKind = SlotKind::imageAlt;
    session.sentences[0].isHeading = true;
    session.sentences[0].paragraphIndex = 3;
    const QList<PlaybackSlot> slots = effectiveSlots(session);
    ASSERT_EQ(idsOf(slots), (QStringList { u"A"_s, u"s2"_s, u"A"_s, u"caf\u00e9"_s }));
    EXPECT_EQ(slots[0].sentenceIndices, (QList<qint64> { 0, 1 }));
    EXPECT_EQ(slots[0].text, u"Sentence 0.\nSentence 1."_s);
    EXPECT_EQ(slots[0].kind, SlotKind::imageAlt);
    EXPECT_TRUE(slots[0].isHeading);
    EXPECT_EQ(slots[0].paragraphIndex, 3);
    EXPECT_EQ(slots[1].kind, SlotKind::sentence);
    EXPECT_FALSE(slots[1].isHeading);
    EXPECT_EQ(slots[3].sentenceIndices, (QList<qint64> { 4, 5 }))
        << "slot ids compare by canonical equivalence";
}

TEST(EffectiveSlots, ParagraphStartOfDerivedSlots)
{
    ListeningSession session = reading(5);
    session.sentences[1].paragraphIndex = 0;
    session.sentences[2].paragraphIndex = 0;
    session.sentences[3].paragraphIndex = 1;
    session.sentences[4].isParagraphStart = false;
    session.sentences[4].paragraphIndex = 2;
    QList<bool> starts;
    for (const PlaybackSlot &slot : effectiveSlots(session))
        starts.append(slot.isParagraphStart);
    // first; no index; previous had none; same as previous; differs; stored flag wins.
    EXPECT_EQ(starts, (QList<bool> { true, true, false, true, false }));
    session.sentences[1].paragraphIndex.reset();
    EXPECT_FALSE(effectiveSlots(session)[1].isParagraphStart) << "no paragraph index: no start";
}

TEST(ResumePosition, CompletedReadingsRestart)
{
    ListeningSession session = reading(4);
    session.resumeSentenceIndex = 3;
    session.resumeOffsetSeconds = 2.5;
    EXPECT_EQ(resumePosition(session), (ResumePosition { 3, 2.5 }));
    session.isCompleted = false;
    EXPECT_EQ(resumePosition(session), (ResumePosition { 3, 2.5 }));
    session.resumeSentenceIndex = 99;
    EXPECT_EQ(resumePosition(session), (ResumePosition { 99, 2.5 })) << "no range check";
    session.isCompleted = true;
    session.slots = QList<PlaybackSlot> { stored(u"t"_s, { 2, 1 }) };
    EXPECT_EQ(resumePosition(session), (ResumePosition { 1, 0.0 }));
}

TEST(PauseMilliseconds, SilenceAfterASlot)
{
    PlaybackSlot plain = stored(u"a"_s, { 0 });
    plain.isParagraphStart = false;
    plain.paragraphIndex = 1;
    PlaybackSlot heading = plain;
    heading.isHeading = true;
    PlaybackSlot image = plain;
    image.kind = SlotKind::imageAlt;
    PlaybackSlot starts = plain;
    starts.isParagraphStart = true;
    PlaybackSlot otherParagraph = plain;
    otherParagraph.paragraphIndex = 2;
    PlaybackSlot noParagraph = plain;
    noParagraph.paragraphIndex.reset();

    EXPECT_EQ(pauseMilliseconds(heading, nullptr), 0);
    EXPECT_EQ(pauseMilliseconds(heading, &starts), 600);
    EXPECT_EQ(pauseMilliseconds(image, &plain), 600);
    EXPECT_EQ(pauseMilliseconds(plain, &starts), 420);
    EXPECT_EQ(pauseMilliseconds(plain, &otherParagraph), 420);
    EXPECT_EQ(pauseMilliseconds(plain, &plain), 180);
    EXPECT_EQ(pauseMilliseconds(plain, &noParagraph), 180);
}

TEST(ProviderNotices, OnePerVoicePair)
{
    ListeningSession session = reading(5);
    const VoiceProvenance fallback { u"glimra"_s, u"google"_s, u"m"_s, u"dorin"_s, u"google"_s, u"m"_s,
        u"provider_unavailable"_s };
    for (int i : { 0, 1 }) {
        session.sentences[i].audioFileName = u"sentence-%1.mp3"_s.arg(i);
        session.sentences[i].voiceProvenance = fallback;
    }
    VoiceProvenance same = fallback;
    same.actualVoice = u"glimra"_s;
    session.sentences[2].audioFileName = u"sentence-2.mp3"_s;
    session.sentences[2].voiceProvenance = same;
    session.sentences[3].voiceProvenance = fallback; // no audio file
    VoiceProvenance otherReason = fallback;
    otherReason.fallbackReason = u"other"_s;
    otherReason.requestedVoice = u"selka"_s;
    session.sentences[4].audioFileName = u"sentence-4.mp3"_s;
    session.sentences[4].voiceProvenance = otherReason;
    EXPECT_EQ(providerNotices(session),
        QList<QString> { u"Glimra was unavailable. This reading includes Dorin audio."_s });

    session.sentences[4].voiceProvenance->fallbackReason = u"provider_unavailable"_s;
    session.sentences[4].voiceProvenance->actualVoice = u"TAVEL voice"_s;
    EXPECT_EQ(providerNotices(session).last(),
        u"Selka was unavailable. This reading includes Tavel Voice audio."_s);
}

} // namespace
