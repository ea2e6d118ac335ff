#pragma once

#include "model/JsonCoding.h"
#include "model/JsonWriter.h"
#include "model/SlotKind.h"
#include "model/StreamDecoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

namespace oravel {

// The unit of synthesis, Enhance and playback: one or more sentences.
struct PlaybackSlot {
    QString id {};
    SlotKind kind = SlotKind::sentence;
    QString text {};
    QList<qint64> sentenceIndices {}; // positions in ListeningSession::sentences
    std::optional<qint64> paragraphIndex {};
    bool isParagraphStart = false;
    bool isHeading = false;

    [[nodiscard]] auto tied() const
    {
        return std::tie(id, kind, text, sentenceIndices, paragraphIndex, isParagraphStart, isHeading);
    }
};

[[nodiscard]] bool operator==(const PlaybackSlot &a, const PlaybackSlot &b);
[[nodiscard]] size_t qHash(const PlaybackSlot &slot, size_t seed = 0);

[[nodiscard]] QJsonObject toJson(const PlaybackSlot &slot);
void writeJson(json::Writer &writer, const PlaybackSlot &slot);
template <>
Decoded<PlaybackSlot> fromJson<PlaybackSlot>(const QJsonValue &value, const json::CodingPath &codingPath);
template <>
Decoded<PlaybackSlot> readJson<PlaybackSlot>(json::Reader &reader, const json::CodingPath &codingPath);

} // namespace oravel

// Its members hold no pointers into themselves, so a growing list may move it
// with realloc.
Q_DECLARE_TYPEINFO(oravel::PlaybackSlot, Q_RELOCATABLE_TYPE);
