/*
 * Answers which slot holds a sentence and where a slot id stands, from indexes that follow
 * rebuilds when the session's slots change. Lookups describe the session last followed, so follow
 * must run after each change.
 */
#include "model/SlotTable.h"

#include "model/ListeningSessionRules.h"

namespace oravel {

void SlotTable::follow(const ListeningSession &session)
{
    // Compared before m_source is overwritten, or the old lists would be gone.
    const bool same = makeSameSlots(m_source, session);
    // Shared, not copied: holding the new lists frees the old ones.
    m_source.sentences = session.sentences;
    m_source.slots = session.slots;
    if (same)
        return;
    m_slots = effectiveSlots(session);
    // -1 marks a sentence that no slot holds.
    m_slotOfSentence.assign(static_cast<std::size_t>(session.sentences.size()), -1);
    m_positionOfID.clear();
    m_positionOfID.reserve(m_slots.size());
    for (qsizetype position = 0; position < m_slots.size(); ++position) {
        const PlaybackSlot &slot = m_slots.at(position);
        // The first slot with a repeated id wins.
        if (!m_positionOfID.contains(slot.id))
            m_positionOfID.insert(slot.id, position);
        for (const qint64 sentence : slot.sentenceIndices) {
            // The index is unchecked, so effectiveSlots must give indices within the sentence
            // list. With slots {0, 1} and {1, 2}, sentence 1 stays with position 0.
            qsizetype &owner = m_slotOfSentence[static_cast<std::size_t>(sentence)];
            if (owner < 0)
                owner = position;
        }
    }
}

std::optional<qsizetype> SlotTable::positionContaining(qint64 sentence) const
{
    if (sentence < 0 || static_cast<std::size_t>(sentence) >= m_slotOfSentence.size())
        return std::nullopt;
    const qsizetype position = m_slotOfSentence[static_cast<std::size_t>(sentence)];
    return position < 0 ? std::nullopt : std::optional(position);
}

std::optional<qsizetype> SlotTable::positionOf(const QString &id) const
{
    const auto found = m_positionOfID.constFind(id);
    return found == m_positionOfID.cend() ? std::nullopt : std::optional(*found);
}

} // namespace oravel
