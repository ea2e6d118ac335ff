/*
 * Compares and hashes inline transcript runs and converts them to and from JSON. Equality and
 * hashing both go through tied(), so they always cover the same fields. Each JSON direction exists
 * twice, once over a QJsonObject tree and once over a streaming writer or reader, and the two must
 * agree on the keys and on which of them are required.
 */
#include "model/TranscriptRun.h"

#include "model/RecordEquality.h"

#include <limits>

namespace oravel {

using namespace Qt::StringLiterals;

bool operator==(const TranscriptRun &a, const TranscriptRun &b)
{
    return record::sameFields(a.tied(), b.tied());
}

size_t qHash(const TranscriptRun &run, size_t seed)
{
    return record::hashFields(run.tied(), seed);
}

QJsonObject toJson(const TranscriptRun &run)
{
    QJsonObject object { { "text"_L1, run.text }, { "intent"_L1, json::unsignedValue(run.intent) } };
    // The link is written percent-encoded, the same form writeJson uses, so both writers give the
    // same string for one URL.
    json::insertIfPresent(
        object, "link"_L1, run.link, [](const QUrl &url) { return url.toString(QUrl::FullyEncoded); });
    return object;
}

void writeJson(json::Writer &writer, const TranscriptRun &run)
{
    writer.beginObject();
    // Keys go out in alphabetical order, which is also the order QJsonObject keeps them in.
    writer.field("intent"_L1, run.intent);
    if (run.link)
        writer.field("link"_L1, run.link->toString(QUrl::FullyEncoded));
    writer.field("text"_L1, run.text);
    writer.endObject();
}

template <>
Decoded<TranscriptRun> fromJson<TranscriptRun>(const QJsonValue &value, const json::CodingPath &codingPath)
{
    json::ObjectReader reader(value, codingPath, u"TranscriptRun"_s);
    TranscriptRun run;
    run.text = reader.required<QString>("text"_L1);
    run.intent = reader.required<quint64>("intent"_L1);
    run.link = reader.optional<QUrl>("link"_L1);
    return reader.finish(std::move(run));
}

template <>
Decoded<TranscriptRun> readJson<TranscriptRun>(json::Reader &reader, const json::CodingPath &codingPath)
{
    using namespace json;
    return readObject(reader, codingPath, u"TranscriptRun"_s, requiredMember("text"_L1, &TranscriptRun::text),
        requiredMember("intent"_L1, &TranscriptRun::intent), optionalMember("link"_L1, &TranscriptRun::link));
}

} // namespace oravel
