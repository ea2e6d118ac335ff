/*
 * Holds one piece of inline text with its presentation bits and an optional link, and declares its
 * comparison, hashing and JSON conversions.
 */
#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/StreamDecoding.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <tuple>

namespace oravel {

// One inline run of a sentence's transcript text.
struct TranscriptRun {
    // Presentation bits of `intent`; 0 is plain text.
    enum Intent : quint64 {
        // The values are flags joined with OR: strong emphasis within emphasis is 1 | 2 = 3. They
        // are written to JSON as a plain number, so renumbering one changes the meaning of
        // existing data.
        emphasized = 1,
        stronglyEmphasized = 2,
        code = 4,
        strikethrough = 32,
        softBreak = 64,
        lineBreak = 128,
        inlineHTML = 256,
        blockHTML = 512,
    };

    QString text {};
    quint64 intent = 0;
    std::optional<QUrl> link {};

    // A field left out here is ignored by equality and hashing alike.
    [[nodiscard]] auto tied() const { return std::tie(text, intent, link); }
};

[[nodiscard]] bool operator==(const TranscriptRun &a, const TranscriptRun &b);
[[nodiscard]] size_t qHash(const TranscriptRun &run, size_t seed = 0);

[[nodiscard]] QJsonObject toJson(const TranscriptRun &run);
void writeJson(json::Writer &writer, const TranscriptRun &run);
template <>
Decoded<TranscriptRun> fromJson<TranscriptRun>(const QJsonValue &value, const json::CodingPath &codingPath);
template <>
Decoded<TranscriptRun> readJson<TranscriptRun>(json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel
