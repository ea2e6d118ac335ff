#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/PlaybackSlot.h"
#include "model/Sentence.h"
#include "model/StreamDecoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

namespace oravel {

// One saved reading; its JSON form is the store's "session.json".
struct ListeningSession {
    QString id {}; // a new reading gets an upper-case UUID without braces
    QString title {};
    QString sourceDescription {};
    QDateTime createdAt {};
    QDateTime lastPlayedAt {};
    QList<Sentence> sentences {};
    std::optional<QList<PlaybackSlot>> slots {};
    std::optional<QList<QString>> expandedAcronyms {};
    qint64 resumeSentenceIndex = 0;
    double resumeOffsetSeconds = 0;
    std::optional<bool> isCompleted {};

    [[nodiscard]] auto tied() const
    {
        return std::tie(id, title, sourceDescription, createdAt, lastPlayedAt, sentences, slots,
            expandedAcronyms, resumeSentenceIndex, resumeOffsetSeconds, isCompleted);
    }
};

[[nodiscard]] bool operator==(const ListeningSession &a, const ListeningSession &b);
[[nodiscard]] size_t qHash(const ListeningSession &session, size_t seed = 0);

// Dates are written in whole seconds (yyyy-MM-ddTHH:mm:ssZ). None when the
// reading holds what JSON cannot carry: an invalid date or a non-finite number.
[[nodiscard]] std::optional<QJsonObject> toJson(const ListeningSession &session);
// The bytes QJsonDocument::Compact gives for toJson(session), written without
// the tree; none where toJson gives none.
[[nodiscard]] std::optional<QByteArray> toCompactJson(const ListeningSession &session);
template <>
Decoded<ListeningSession> fromJson<ListeningSession>(
    const QJsonValue &value, const json::CodingPath &codingPath);
template <>
Decoded<ListeningSession> readJson<ListeningSession>(
    json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel
