#pragma once

#include "model/ListeningSession.h"
#include "model/PlaybackSlot.h"

#include <QList>
#include <QString>
#include <optional>

// What a reading yields for playing, showing and saving it: its effective
// slots, the slot of a sentence, where playback resumes, the silence after a
// slot and the notices about audio from another voice. Pure functions.
namespace oravel {

struct ResumePosition {
    qint64 sentenceIndex = 0;
    double offsetSeconds = 0;

    friend bool operator==(const ResumePosition &, const ResumePosition &) = default;
};

// Positions [first, last] of the sentences that a derived slot groups:
// each sentence alone, or a run of adjacent sentences with one slot id.
struct SlotRun {
    qsizetype first = 0;
    qsizetype last = 0;
};
[[nodiscard]] QList<SlotRun> slotRuns(const QList<Sentence> &sentences);

// The stored slots cleaned of positions outside the reading, or slots
// derived from the sentences when none of them is left.
[[nodiscard]] QList<PlaybackSlot> effectiveSlots(const ListeningSession &session);
// Whether two versions of a reading have the same effective slots because
// nothing the slots are made of differs, code unit for code unit.
[[nodiscard]] bool makeSameSlots(const ListeningSession &a, const ListeningSession &b);
[[nodiscard]] std::optional<PlaybackSlot> slotContaining(
    const ListeningSession &session, qint64 sentencePosition);
[[nodiscard]] ResumePosition resumePosition(const ListeningSession &session);
[[nodiscard]] int pauseMilliseconds(const PlaybackSlot &slot, const PlaybackSlot *next);
[[nodiscard]] QList<QString> providerNotices(const ListeningSession &session);

// The position of the image sentence of slot `slotID`; none unless there is exactly one.
[[nodiscard]] std::optional<qsizetype> soleImageSentence(
    const ListeningSession &session, const QString &slotID);
// Gives that sentence, and the slot of that id, a new text; what was derived from
// the old text (spoken form, duration, transcript runs) is dropped.
void replaceImageText(ListeningSession &session, qsizetype sentence, const QString &slotID,
    const QString &text, bool generated);

} // namespace oravel
