#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/StreamDecoding.h"

#include <QJsonObject>
#include <QString>

namespace oravel {

// The block form of a sentence's line in the transcript. `level` belongs to a
// heading and `marker` to a numbered item; the other cases carry no value.
struct TranscriptBlock {
    enum class Kind { heading, bullet, numbered, quote };

    Kind kind = Kind::bullet;
    qint64 level = 0;
    QString marker {};

    [[nodiscard]] static TranscriptBlock heading(qint64 level) { return { Kind::heading, level, {} }; }
    [[nodiscard]] static TranscriptBlock bullet() { return { Kind::bullet, 0, {} }; }
    [[nodiscard]] static TranscriptBlock numbered(QString marker)
    {
        return { Kind::numbered, 0, std::move(marker) };
    }
    [[nodiscard]] static TranscriptBlock quote() { return { Kind::quote, 0, {} }; }
};

[[nodiscard]] bool operator==(const TranscriptBlock &a, const TranscriptBlock &b);
[[nodiscard]] size_t qHash(const TranscriptBlock &block, size_t seed = 0);

// {"heading": {"_0": 2}}, {"numbered": {"_0": "3."}}, {"bullet": {}}, {"quote": {}}.
[[nodiscard]] QJsonObject toJson(const TranscriptBlock &block);
void writeJson(json::Writer &writer, const TranscriptBlock &block);
template <>
Decoded<TranscriptBlock> fromJson<TranscriptBlock>(
    const QJsonValue &value, const json::CodingPath &codingPath);
template <>
Decoded<TranscriptBlock> readJson<TranscriptBlock>(json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel
