#pragma once

#include "model/ListeningSession.h"
#include "model/PlaybackSlot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace oravel {

// A reading's effective slots with the slot of each sentence and of each id.
// Derived once and kept while nothing the slots are made of changes, so the
// player's queries cost no more than a look-up however long the reading.
class SlotTable {
public:
    // Derives the slots of `session` afresh, unless they are the ones held.
    void follow(const ListeningSession &session);

    [[nodiscard]] const QList<PlaybackSlot> &slots() const { return m_slots; }
    // Positions in slots(): the first slot that holds the sentence, the first with the id.
    [[nodiscard]] std::optional<qsizetype> positionContaining(qint64 sentence) const;
    [[nodiscard]] std::optional<qsizetype> positionOf(const QString &id) const;

private:
    // The sentences and stored slots derived from, shared with the reading.
    ListeningSession m_source;
    QList<PlaybackSlot> m_slots;
    std::vector<qsizetype> m_slotOfSentence; // -1: in no slot
    QHash<QString, qsizetype> m_positionOfID;
};

} // namespace oravel
