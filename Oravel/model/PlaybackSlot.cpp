/*
 * Compares, hashes and converts playback slots to and from JSON. Each direction has two routes,
 * one through a QJsonValue tree and one streaming, and all four functions must agree on the keys
 * and on which one is optional. Equality and hashing both work on tied(), so a field added there
 * enters both at once.
 */
#include "model/PlaybackSlot.h"

#include "model/RecordEquality.h"

#include <QJsonArray>

namespace oravel {

using namespace Qt::StringLiterals;

bool operator==(const PlaybackSlot &a, const PlaybackSlot &b)
{
    return record::sameFields(a.tied(), b.tied());
}

// Must use the same fields as operator==, since a QHash finds a key only if equal slots hash
// alike.
size_t qHash(const PlaybackSlot &slot, size_t seed)
{
    return record::hashFields(slot.tied(), seed);
}

QJsonObject toJson(const PlaybackSlot &slot)
{
    QJsonObject object {
        { "id"_L1, slot.id },
        { "kind"_L1, rawValue(slot.kind) },
        { "text"_L1, slot.text },
        { "sentenceIndices"_L1,
            json::arrayOf(slot.sentenceIndices, [](qint64 index) { return QJsonValue(index); }) },
        { "isParagraphStart"_L1, slot.isParagraphStart },
        { "isHeading"_L1, slot.isHeading },
    };
    // An unset index leaves the key out altogether, and both decoders accept its absence.
    json::insertIfPresent(object, "paragraphIndex"_L1, slot.paragraphIndex);
    return object;
}

// The keys go out in alphabetical order, as QJsonObject lists its own, so a new field belongs at
// its sorted place.
void writeJson(json::Writer &writer, const PlaybackSlot &slot)
{
    writer.beginObject();
    writer.field("id"_L1, slot.id);
    writer.field("isHeading"_L1, slot.isHeading);
    writer.field("isParagraphStart"_L1, slot.isParagraphStart);
    writer.field("kind"_L1, rawValue(slot.kind));
    writer.fieldIfPresent("paragraphIndex"_L1, slot.paragraphIndex);
    writer.field("sentenceIndices"_L1, slot.sentenceIndices);
    writer.field("text"_L1, slot.text);
    writer.endObject();
}

template <>
Decoded<PlaybackSlot> fromJson<PlaybackSlot>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    // The reads are not checked one by one; finish gives either the slot or the error. The
    // sentence indices are not compared with a reading here, so they may point outside it.
    json::ObjectReader reader(value, codingPath, u"PlaybackSlot"_s);
    PlaybackSlot slot;
    slot.id = reader.required<QString>("id"_L1);
    slot.kind = reader.required<SlotKind>("kind"_L1);
    slot.text = reader.required<QString>("text"_L1);
    slot.sentenceIndices = reader.required<QList<qint64>>("sentenceIndices"_L1);
    slot.paragraphIndex = reader.optional<qint64>("paragraphIndex"_L1);
    slot.isParagraphStart = reader.required<bool>("isParagraphStart"_L1);
    slot.isHeading = reader.required<bool>("isHeading"_L1);
    return reader.finish(std::move(slot));
}

template <>
Decoded<PlaybackSlot> readJson<PlaybackSlot>(json::Reader &reader, const json::CodingPath &codingPath)
{
    using namespace json;
    return readObject(reader, codingPath, u"PlaybackSlot"_s, requiredMember("id"_L1, &PlaybackSlot::id),
        requiredMember("kind"_L1, &PlaybackSlot::kind), requiredMember("text"_L1, &PlaybackSlot::text),
        requiredMember("sentenceIndices"_L1, &PlaybackSlot::sentenceIndices),
        optionalMember("paragraphIndex"_L1, &PlaybackSlot::paragraphIndex),
        requiredMember("isParagraphStart"_L1, &PlaybackSlot::isParagraphStart),
        requiredMember("isHeading"_L1, &PlaybackSlot::isHeading));
}

} // namespace oravel
