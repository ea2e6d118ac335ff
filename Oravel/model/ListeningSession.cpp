/*
 * Turns a ListeningSession into JSON and back, each way in two forms: through a Qt JSON tree, or
 * straight to and from text. The two writers must agree on keys and on when they give nothing, the
 * two readers on which members are required. A new field therefore has to go into tied() and into
 * all four functions, or it is lost in one form or ignored by comparison.
 */
#include "model/ListeningSession.h"

#include "model/InternetDate.h"
#include "model/RecordEquality.h"

#include <QJsonArray>
#include <cmath>

namespace oravel {

using namespace Qt::StringLiterals;

namespace {

// One sentence that cannot be converted gives up the whole list, so a reading is not written with
// a sentence missing.
std::optional<QJsonArray> sentencesToJson(const QList<Sentence> &sentences)
{
    QJsonArray array;
    for (const Sentence &sentence : sentences) {
        auto object = toJson(sentence);
        if (!object)
            return std::nullopt;
        array.append(*object);
    }
    return array;
}

} // namespace

// Equality and hashing both take their fields from tied(), which keeps them in step; a field left
// out there is ignored by both.
bool operator==(const ListeningSession &a, const ListeningSession &b)
{
    return record::sameFields(a.tied(), b.tied());
}

size_t qHash(const ListeningSession &session, size_t seed)
{
    return record::hashFields(session.tied(), seed);
}

std::optional<QJsonObject> toJson(const ListeningSession &session)
{
    const auto createdAt = InternetDate::format(session.createdAt);
    const auto lastPlayedAt = InternetDate::format(session.lastPlayedAt);
    const auto sentences = sentencesToJson(session.sentences);
    // Checked before the object is built, because the optionals are dereferenced there and a
    // non-finite offset would end up as null in the text.
    if (!createdAt || !lastPlayedAt || !sentences || !std::isfinite(session.resumeOffsetSeconds))
        return std::nullopt;
    QJsonObject object {
        { "id"_L1, session.id },
        { "title"_L1, session.title },
        { "sourceDescription"_L1, session.sourceDescription },
        { "createdAt"_L1, *createdAt },
        { "lastPlayedAt"_L1, *lastPlayedAt },
        { "sentences"_L1, *sentences },
        { "resumeSentenceIndex"_L1, session.resumeSentenceIndex },
        { "resumeOffsetSeconds"_L1, session.resumeOffsetSeconds },
    };
    json::insertIfPresent(object, "slots"_L1, session.slots, [](const QList<PlaybackSlot> &slots) {
        return json::arrayOf(slots, [](const PlaybackSlot &slot) { return toJson(slot); });
    });
    json::insertIfPresent(
        object, "expandedAcronyms"_L1, session.expandedAcronyms, &QJsonArray::fromStringList);
    json::insertIfPresent(object, "isCompleted"_L1, session.isCompleted);
    return object;
}

std::optional<QByteArray> toCompactJson(const ListeningSession &session)
{
    const auto createdAt = InternetDate::format(session.createdAt);
    const auto lastPlayedAt = InternetDate::format(session.lastPlayedAt);
    // Only the dates are tested here. A non-finite offset makes the writer refuse, and take() then
    // gives none.
    if (!createdAt || !lastPlayedAt)
        return std::nullopt;
    // Some 150 bytes a sentence; a closer guess only saves a reallocation or two.
    json::Writer writer(session.sentences.size() * 160 + 512);
    // Writer does not sort, so the calls must follow key order: id before isCompleted as d
    // precedes s, resumeOffsetSeconds before resumeSentenceIndex as O precedes S. A new field goes
    // in at its sorted place; in toJson the order is free because QJsonObject sorts.
    writer.beginObject();
    writer.field("createdAt"_L1, *createdAt);
    // An absent list leaves out the key, while one that is present but empty is written as [].
    writer.fieldIfPresent("expandedAcronyms"_L1, session.expandedAcronyms);
    writer.field("id"_L1, session.id);
    writer.fieldIfPresent("isCompleted"_L1, session.isCompleted);
    writer.field("lastPlayedAt"_L1, *lastPlayedAt);
    writer.field("resumeOffsetSeconds"_L1, session.resumeOffsetSeconds);
    writer.field("resumeSentenceIndex"_L1, session.resumeSentenceIndex);
    writer.field("sentences"_L1, session.sentences);
    writer.fieldIfPresent("slots"_L1, session.slots);
    writer.field("sourceDescription"_L1, session.sourceDescription);
    writer.field("title"_L1, session.title);
    writer.endObject();
    return writer.take();
}

template <>
Decoded<ListeningSession> fromJson<ListeningSession>(
    const QJsonValue &value, const json::CodingPath &codingPath)
{
    // No result is tested between the reads; the session leaves only through finish(), which makes
    // the Decoded value.
    json::ObjectReader reader(value, codingPath, u"ListeningSession"_s);
    ListeningSession session;
    session.id = reader.required<QString>("id"_L1);
    session.title = reader.required<QString>("title"_L1);
    session.sourceDescription = reader.required<QString>("sourceDescription"_L1);
    session.createdAt = reader.required<QDateTime>("createdAt"_L1);
    session.lastPlayedAt = reader.required<QDateTime>("lastPlayedAt"_L1);
    session.sentences = reader.required<QList<Sentence>>("sentences"_L1);
    session.slots = reader.optional<QList<PlaybackSlot>>("slots"_L1);
    session.expandedAcronyms = reader.optional<QList<QString>>("expandedAcronyms"_L1);
    session.resumeSentenceIndex = reader.required<qint64>("resumeSentenceIndex"_L1);
    session.resumeOffsetSeconds = reader.required<double>("resumeOffsetSeconds"_L1);
    session.isCompleted = reader.optional<bool>("isCompleted"_L1);
    return reader.finish(std::move(session));
}

template <>
Decoded<ListeningSession> readJson<ListeningSession>(json::Reader &reader, const json::CodingPath &codingPath)
{
    using namespace json;
    // Each key is paired with the field it fills. Keys and the choice of required or optional have
    // to match fromJson, or the same text could decode one way and fail the other.
    return readObject(reader, codingPath, u"ListeningSession"_s,
        requiredMember("id"_L1, &ListeningSession::id), requiredMember("title"_L1, &ListeningSession::title),
        requiredMember("sourceDescription"_L1, &ListeningSession::sourceDescription),
        requiredMember("createdAt"_L1, &ListeningSession::createdAt),
        requiredMember("lastPlayedAt"_L1, &ListeningSession::lastPlayedAt),
        requiredMember("sentences"_L1, &ListeningSession::sentences),
        optionalMember("slots"_L1, &ListeningSession::slots),
        optionalMember("expandedAcronyms"_L1, &ListeningSession::expandedAcronyms),
        requiredMember("resumeSentenceIndex"_L1, &ListeningSession::resumeSentenceIndex),
        requiredMember("resumeOffsetSeconds"_L1, &ListeningSession::resumeOffsetSeconds),
        optionalMember("isCompleted"_L1, &ListeningSession::isCompleted));
}

} // namespace oravel
