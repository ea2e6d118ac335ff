#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/SlotKind.h"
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
// set only on a slot's first sentence, once its audio is stored.
struct Sentence {
    qint64 id = 0;
    QString text{};
    std::optional<QString> spokenText{};
    qint64 segmentIndex = 0;
    std::optional<QString> audioFileName{};
    std::optional<double> durationSeconds{};
    std::optional<VoiceProvenance> voiceProvenance{};
    std::optional<QString> slotID{};
    std::optional<SlotKind> slotKind{}; // absent means SlotKind::sentence
    std::optional<qint64> paragraphIndex{};
    std::optional<bool> isParagraphStart{};
    std::optional<bool> isHeading{}; // absent means false
    std::optional<TranscriptBlock> transcriptBlock{};
    std::optional<QList<TranscriptRun>> transcriptRuns{};
    std::optional<bool> hasGeneratedImageDescription{};

    [[nodiscard]] auto tied() const
    {
        return std::tie(id, text, spokenText, segmentIndex, audioFileName, durationSeconds, voiceProvenance, slotID,
                        slotKind, paragraphIndex, isParagraphStart, isHeading, transcriptBlock, transcriptRuns,
                        hasGeneratedImageDescription);
    }
};

[[nodiscard]] bool operator==(const Sentence &a, const Sentence &b);
[[nodiscard]] size_t qHash(const Sentence &sentence, size_t seed = 0);

// None when the sentence holds a duration that JSON cannot carry (NaN, infinity).
[[nodiscard]] std::optional<QJsonObject> toJson(const Sentence &sentence);
// The bytes of toJson, written straight; a non-finite duration refuses the document.
void writeJson(json::Writer &writer, const Sentence &sentence);
template <>
Decoded<Sentence> fromJson<Sentence>(const QJsonValue &value, const json::CodingPath &codingPath);

} // namespace oravel
