#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/OutOfLine.h"
#include "model/SlotKind.h"
#include "model/StreamDecoding.h"
#include "model/TranscriptBlock.h"
#include "model/TranscriptRun.h"
#include "model/VoiceProvenance.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

namespace oravel {

// One spoken unit of a reading, shown in the transcript. The audio fields are
// set only on a slot's first sentence, once its audio is stored. A reading may
// hold hundreds of thousands of these, so the fields that most sentences
// leave unset are kept out of line.
struct Sentence {
    qint64 id = 0;
    QString text {};
    OutOfLine<QString> spokenText {};
    qint64 segmentIndex = 0;
    OutOfLine<QString> audioFileName {};
    OutOfLine<double> durationSeconds {};
    OutOfLine<VoiceProvenance> voiceProvenance {};
    OutOfLine<QString> slotID {};
    std::optional<qint64> paragraphIndex {};
    OutOfLine<TranscriptBlock> transcriptBlock {};
    OutOfLine<QList<TranscriptRun>> transcriptRuns {};
    std::optional<SlotKind> slotKind {}; // absent means SlotKind::sentence
    std::optional<bool> isParagraphStart {};
    std::optional<bool> isHeading {}; // absent means false
    std::optional<bool> hasGeneratedImageDescription {};

    [[nodiscard]] auto tied() const
    {
        return std::tie(id, text, spokenText, segmentIndex, audioFileName, durationSeconds, voiceProvenance,
            slotID, slotKind, paragraphIndex, isParagraphStart, isHeading, transcriptBlock, transcriptRuns,
            hasGeneratedImageDescription);
    }
};

[[nodiscard]] bool operator==(const Sentence &a, const Sentence &b);
[[nodiscard]] size_t qHash(const Sentence &sentence, size_t seed = 0);

// None when the sentence holds a duration that JSON cannot carry (NaN, infinity).
[[nodiscard]] std::optional<QJsonObject> toJson(const Sentence &sentence);
// The bytes of toJson, written straight; a non-finite duration refuses the document.
void writeJson(json::Writer &writer, const Sentence &sentence);
template <> Decoded<Sentence> fromJson<Sentence>(const QJsonValue &value, const json::CodingPath &codingPath);
template <> Decoded<Sentence> readJson<Sentence>(json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel

// Its members hold no pointers into themselves, so a growing list may move it
// with realloc.
Q_DECLARE_TYPEINFO(oravel::Sentence, Q_RELOCATABLE_TYPE);
