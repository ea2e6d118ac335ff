/*
 * Works out how a reading is divided into slots, and from that where to resume and how long to
 * pause; it also words the notices about replaced voices. effectiveSlots is the centre: it gives
 * the stored slots once cleaned, or else slots derived by grouping neighbouring sentences with the
 * same slot ID. slotContaining and resumePosition build on it, and the list is computed afresh on
 * each call. Only replaceImageText changes the session.
 */
#include "model/ListeningSessionRules.h"

#include "model/RecordEquality.h"
#include "model/VoiceProvenance.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <tuple>

namespace oravel {

namespace {

constexpr int pauseAfterHeadingOrImage = 600;
constexpr int pauseBeforeParagraph = 420;
constexpr int pauseBetweenSentences = 180;

// Needs session.slots to be set. With five sentences, stored indices 7, 3, -1, 2 become 2, 3. A
// slot left with none is dropped, so those returned have at least one valid index, lowest first.
QList<PlaybackSlot> cleanedStoredSlots(const ListeningSession &session)
{
    QList<PlaybackSlot> out;
    const qint64 count = session.sentences.size();
    for (const PlaybackSlot &stored : *session.slots) {
        PlaybackSlot slot = stored;
        slot.sentenceIndices.removeIf([count](qint64 i) { return i < 0 || i >= count; });
        if (slot.sentenceIndices.isEmpty())
            continue;
        std::sort(slot.sentenceIndices.begin(), slot.sentenceIndices.end());
        out.append(std::move(slot));
    }
    return out;
}

// The sentence's own flag decides if there is one. Otherwise position 0 starts a paragraph, a
// sentence without a paragraph index does not, and one with an index does when the sentence before
// has another index or none.
bool startsParagraph(const QList<Sentence> &sentences, qsizetype p)
{
    const Sentence &first = sentences[p];
    if (first.isParagraphStart)
        return *first.isParagraphStart;
    if (p == 0)
        return true;
    if (!first.paragraphIndex)
        return false;
    return sentences[p - 1].paragraphIndex != first.paragraphIndex;
}

QList<PlaybackSlot> derivedSlots(const QList<Sentence> &sentences)
{
    QList<PlaybackSlot> out;
    for (const SlotRun &run : slotRuns(sentences)) {
        const Sentence &first = sentences[run.first];
        PlaybackSlot slot;
        // Without a stored ID the slot is named after the position of its first sentence, such as
        // s4, so the name changes when sentences are inserted before it.
        slot.id = first.slotID.value_or(u"s"_qs + QString::number(run.first));
        slot.kind = first.slotKind.value_or(SlotKind::sentence);
        slot.paragraphIndex = first.paragraphIndex;
        slot.isHeading = first.isHeading.value_or(false);
        slot.isParagraphStart = startsParagraph(sentences, run.first);
        QStringList texts;
        for (qsizetype i = run.first; i <= run.last; ++i) {
            slot.sentenceIndices.append(i);
            texts.append(sentences[i].text);
        }
        slot.text = texts.join(u'\n');
        out.append(std::move(slot));
    }
    return out;
}

// What derivedSlots and startsParagraph read of a sentence.
auto slotFields(const Sentence &s)
{
    return std::tie(s.text, s.slotID, s.slotKind, s.paragraphIndex, s.isParagraphStart, s.isHeading);
}

template <class T, class Same> bool sameLists(const QList<T> &a, const QList<T> &b, Same same)
{
    // Copies of a QList share their data until one is changed, so equal pointers settle the matter
    // without comparing elements.
    return a.size() == b.size() && (a.constData() == b.constData() || std::ranges::equal(a, b, same));
}

// Upper-case first letter of each word, the rest lower case; words are
// separated by white space.
QString capitalized(const QString &text)
{
    QString out;
    bool wordStart = true;
    for (QChar c : text) {
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = c.isSpace();
    }
    return out;
}

} // namespace

// IDs a, a, none, b, a give the runs 0-1, 2-2, 3-3 and 4-4: only neighbours join, and a sentence
// without an ID stands alone. The runs cover every sentence once, in order.
QList<SlotRun> slotRuns(const QList<Sentence> &sentences)
{
    QList<SlotRun> runs;
    for (qsizetype p = 0; p < sentences.size();) {
        const std::optional<QString> &id = sentences[p].slotID;
        qsizetype last = p;
        if (id) {
            while (last + 1 < sentences.size() && sentences[last + 1].slotID
                && record::same(*sentences[last + 1].slotID, *id))
                ++last;
        }
        runs.append({ p, last });
        p = last + 1;
    }
    return runs;
}

QList<PlaybackSlot> effectiveSlots(const ListeningSession &session)
{
    if (session.slots && !session.slots->isEmpty()) {
        QList<PlaybackSlot> cleaned = cleanedStoredSlots(session);
        if (!cleaned.isEmpty())
            return cleaned;
    }
    return derivedSlots(session.sentences);
}

// Compares what effectiveSlots reads, not what it returns. True means the same slots; false can
// also come when they turn out alike, as when stored indices differ only in order.
bool makeSameSlots(const ListeningSession &a, const ListeningSession &b)
{
    if (a.slots.has_value() != b.slots.has_value())
        return false;
    const auto sameSlot = [](const PlaybackSlot &x, const PlaybackSlot &y) { return x.tied() == y.tied(); };
    if (a.slots && !sameLists(*a.slots, *b.slots, sameSlot))
        return false;
    const auto sameSentence
        = [](const Sentence &x, const Sentence &y) { return slotFields(x) == slotFields(y); };
    return sameLists(a.sentences, b.sentences, sameSentence);
}

std::optional<PlaybackSlot> slotContaining(const ListeningSession &session, qint64 sentencePosition)
{
    // The list is made for this call alone, so the slot found can be moved out of it.
    for (PlaybackSlot &slot : effectiveSlots(session)) {
        if (slot.sentenceIndices.contains(sentencePosition))
            return std::move(slot);
    }
    return std::nullopt;
}

ResumePosition resumePosition(const ListeningSession &session)
{
    if (session.isCompleted.value_or(false)) {
        const QList<PlaybackSlot> slots = effectiveSlots(session);
        // A completed reading starts over at its first slot, whose lowest index need not be 0 when
        // the slots are stored.
        if (!slots.isEmpty() && !slots.first().sentenceIndices.isEmpty())
            return { slots.first().sentenceIndices.first(), 0.0 };
        return { 0, 0.0 };
    }
    return { session.resumeSentenceIndex, session.resumeOffsetSeconds };
}

int pauseMilliseconds(const PlaybackSlot &slot, const PlaybackSlot *next)
{
    if (!next)
        return 0;
    // Tested before the paragraph rules, so a heading followed by a new paragraph gives 600, not
    // 420.
    if (slot.isHeading || slot.kind == SlotKind::imageAlt)
        return pauseAfterHeadingOrImage;
    if (next->isParagraphStart)
        return pauseBeforeParagraph;
    if (slot.paragraphIndex && next->paragraphIndex && *slot.paragraphIndex != *next->paragraphIndex)
        return pauseBeforeParagraph;
    return pauseBetweenSentences;
}

QList<QString> providerNotices(const ListeningSession &session)
{
    QList<QString> notices;
    QSet<QString> seen;
    for (const Sentence &sentence : session.sentences) {
        if (!sentence.audioFileName || !sentence.voiceProvenance)
            continue;
        const VoiceProvenance &provenance = *sentence.voiceProvenance;
        if (provenance.fallbackReason != QLatin1StringView(VoiceProvenance::providerUnavailable)
            || record::same(provenance.requestedVoice, provenance.actualVoice))
            continue;
        const QString notice = capitalized(provenance.requestedVoice)
            + u" was unavailable. This reading includes "_qs + capitalized(provenance.actualVoice)
            + u" audio."_qs;
        // Compared after capitalizing, so river and RIVER share one notice. The list keeps the
        // order of first appearance, which the set does not.
        if (!seen.contains(notice)) {
            seen.insert(notice);
            notices.append(notice);
        }
    }
    return notices;
}

std::optional<qsizetype> soleImageSentence(const ListeningSession &session, const QString &slotID)
{
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < session.sentences.size(); ++i) {
        const Sentence &sentence = session.sentences.at(i);
        if (sentence.slotID != slotID || sentence.slotKind != SlotKind::imageAlt)
            continue;
        // A second match gives none, just as no match does, so the caller does not get one of
        // several.
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

void replaceImageText(
    ListeningSession &session, qsizetype sentence, const QString &slotID, const QString &text, bool generated)
{
    Sentence &changed = session.sentences[sentence];
    changed.text = text;
    changed.hasGeneratedImageDescription = generated;
    // Cleared so that no value set for the earlier text stays beside the new one.
    changed.transcriptRuns.reset();
    changed.spokenText.reset();
    changed.durationSeconds.reset();
    // Derived slots take their text from the sentences and so pick up the change. A stored slot
    // holds its own text, which has to be replaced as well.
    if (!session.slots)
        return;
    const auto slot
        = std::ranges::find_if(*session.slots, [&slotID](const PlaybackSlot &s) { return s.id == slotID; });
    if (slot != session.slots->end())
        slot->text = text;
}

} // namespace oravel
