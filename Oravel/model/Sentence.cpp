/*
 * Compares, hashes, encodes and decodes a sentence. There are two routes each way: toJson and
 * fromJson work through Qt's JSON values, while writeJson and readJson work on a stream, and both
 * routes use the same keys and the same split into required and optional members. Equality and
 * hash rest on tied() alone. A new field therefore has to be added to the struct, to tied() and to
 * all four JSON functions, or it is lost on one route or ignored in comparisons.
 */
#include "model/Sentence.h"

#include "model/RecordEquality.h"

#include <QJsonArray>
#include <cmath>

namespace oravel {

using namespace Qt::StringLiterals;

// Unset and default values differ here: an absent isHeading is not equal to one set to false,
// though both mean the same to a reader, and an absent run list is not equal to an empty one.
bool operator==(const Sentence &a, const Sentence &b)
{
    return record::sameFields(a.tied(), b.tied());
}

size_t qHash(const Sentence &sentence, size_t seed)
{
    return record::hashFields(sentence.tied(), seed);
}

std::optional<QJsonObject> toJson(const Sentence &sentence)
{
    // Checked before anything is built, so no partial object comes out. An infinite duration gives
    // none for the whole sentence, whereas an unset one passes and merely leaves its key out.
    if (sentence.durationSeconds && !std::isfinite(*sentence.durationSeconds))
        return std::nullopt;
    QJsonObject object {
        { "id"_L1, sentence.id },
        { "text"_L1, sentence.text },
        { "segmentIndex"_L1, sentence.segmentIndex },
    };
    json::insertIfPresent(object, "spokenText"_L1, sentence.spokenText);
    json::insertIfPresent(object, "audioFileName"_L1, sentence.audioFileName);
    json::insertIfPresent(object, "durationSeconds"_L1, sentence.durationSeconds);
    // toJson is overloaded and cannot be passed by name alone; the lambda's parameter type picks
    // the overload.
    json::insertIfPresent(object, "voiceProvenance"_L1, sentence.voiceProvenance,
        [](const VoiceProvenance &provenance) { return toJson(provenance); });
    json::insertIfPresent(object, "slotID"_L1, sentence.slotID);
    // Stored as text, not as the enum's number, so SlotKind::imageAlt becomes "image_alt" and
    // reordering the enum leaves stored readings valid.
    json::insertIfPresent(
        object, "slotKind"_L1, sentence.slotKind, [](SlotKind kind) { return rawValue(kind); });
    json::insertIfPresent(object, "paragraphIndex"_L1, sentence.paragraphIndex);
    json::insertIfPresent(object, "isParagraphStart"_L1, sentence.isParagraphStart);
    json::insertIfPresent(object, "isHeading"_L1, sentence.isHeading);
    json::insertIfPresent(object, "transcriptBlock"_L1, sentence.transcriptBlock,
        [](const TranscriptBlock &block) { return toJson(block); });
    json::insertIfPresent(
        object, "transcriptRuns"_L1, sentence.transcriptRuns, [](const QList<TranscriptRun> &runs) {
            return json::arrayOf(runs, [](const TranscriptRun &run) { return toJson(run); });
        });
    json::insertIfPresent(object, "hasGeneratedImageDescription"_L1, sentence.hasGeneratedImageDescription);
    return object;
}

// Fields go out in ascending key order, because QJsonObject keeps its keys sorted and the bytes
// must match those of toJson. A new field belongs at its sorted place: "slotID" comes before
// "slotKind" since "I" sorts before "K". The function returns nothing, so refusing a non-finite
// duration is up to the writer.
void writeJson(json::Writer &writer, const Sentence &sentence)
{
    writer.beginObject();
    writer.fieldIfPresent("audioFileName"_L1, sentence.audioFileName);
    writer.fieldIfPresent("durationSeconds"_L1, sentence.durationSeconds);
    writer.fieldIfPresent("hasGeneratedImageDescription"_L1, sentence.hasGeneratedImageDescription);
    writer.field("id"_L1, sentence.id);
    writer.fieldIfPresent("isHeading"_L1, sentence.isHeading);
    writer.fieldIfPresent("isParagraphStart"_L1, sentence.isParagraphStart);
    writer.fieldIfPresent("paragraphIndex"_L1, sentence.paragraphIndex);
    writer.field("segmentIndex"_L1, sentence.segmentIndex);
    writer.fieldIfPresent("slotID"_L1, sentence.slotID);
    // The kind needs turning into its raw text first, hence the explicit test; an unset kind
    // writes no key.
    if (sentence.slotKind)
        writer.field("slotKind"_L1, rawValue(*sentence.slotKind));
    writer.fieldIfPresent("spokenText"_L1, sentence.spokenText);
    writer.field("text"_L1, sentence.text);
    writer.fieldIfPresent("transcriptBlock"_L1, sentence.transcriptBlock);
    writer.fieldIfPresent("transcriptRuns"_L1, sentence.transcriptRuns);
    writer.fieldIfPresent("voiceProvenance"_L1, sentence.voiceProvenance);
    writer.endObject();
}

// The reads assign plain values and return no error themselves, so the sentence is provisional
// until finish turns it into a result or an error. Nothing should act on its fields before that.
template <> Decoded<Sentence> fromJson<Sentence>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    json::ObjectReader reader(value, codingPath, u"Sentence"_s);
    Sentence sentence;
    sentence.id = reader.required<qint64>("id"_L1);
    sentence.text = reader.required<QString>("text"_L1);
    sentence.spokenText = reader.optional<QString>("spokenText"_L1);
    sentence.segmentIndex = reader.required<qint64>("segmentIndex"_L1);
    sentence.audioFileName = reader.optional<QString>("audioFileName"_L1);
    sentence.durationSeconds = reader.optional<double>("durationSeconds"_L1);
    sentence.voiceProvenance = reader.optional<VoiceProvenance>("voiceProvenance"_L1);
    sentence.slotID = reader.optional<QString>("slotID"_L1);
    sentence.slotKind = reader.optional<SlotKind>("slotKind"_L1);
    sentence.paragraphIndex = reader.optional<qint64>("paragraphIndex"_L1);
    sentence.isParagraphStart = reader.optional<bool>("isParagraphStart"_L1);
    sentence.isHeading = reader.optional<bool>("isHeading"_L1);
    sentence.transcriptBlock = reader.optional<TranscriptBlock>("transcriptBlock"_L1);
    sentence.transcriptRuns = reader.optional<QList<TranscriptRun>>("transcriptRuns"_L1);
    sentence.hasGeneratedImageDescription = reader.optional<bool>("hasGeneratedImageDescription"_L1);
    return reader.finish(std::move(sentence));
}

template <> Decoded<Sentence> readJson<Sentence>(json::Reader &reader, const json::CodingPath &codingPath)
{
    using namespace json;
    // Each key is tied to a member pointer, and the compiler cannot tell a mismatched pair of the
    // same type: "slotID" with &Sentence::audioFileName would build and store the text in the
    // wrong field. The list follows the order used in fromJson, which makes the two easy to
    // compare.
    return readObject(reader, codingPath, u"Sentence"_s, requiredMember("id"_L1, &Sentence::id),
        requiredMember("text"_L1, &Sentence::text), optionalMember("spokenText"_L1, &Sentence::spokenText),
        requiredMember("segmentIndex"_L1, &Sentence::segmentIndex),
        optionalMember("audioFileName"_L1, &Sentence::audioFileName),
        optionalMember("durationSeconds"_L1, &Sentence::durationSeconds),
        optionalMember("voiceProvenance"_L1, &Sentence::voiceProvenance),
        optionalMember("slotID"_L1, &Sentence::slotID), optionalMember("slotKind"_L1, &Sentence::slotKind),
        optionalMember("paragraphIndex"_L1, &Sentence::paragraphIndex),
        optionalMember("isParagraphStart"_L1, &Sentence::isParagraphStart),
        optionalMember("isHeading"_L1, &Sentence::isHeading),
        optionalMember("transcriptBlock"_L1, &Sentence::transcriptBlock),
        optionalMember("transcriptRuns"_L1, &Sentence::transcriptRuns),
        optionalMember("hasGeneratedImageDescription"_L1, &Sentence::hasGeneratedImageDescription));
}

} // namespace oravel
