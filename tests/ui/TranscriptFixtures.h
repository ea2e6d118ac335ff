/*
 * Builds readings for tests by value: a sentence is made, optionally wrapped by helpers that take
 * and return a copy, then numbered when reading() collects it.
 */
#pragma once

#include "model/ListeningSession.h"

#include <initializer_list>

namespace oravel::test {

// A sentence of a fixture reading; the reading numbers its sentences.
inline Sentence sentence(QString text)
{
    Sentence s;
    s.text = std::move(text);
    return s;
}

inline Sentence inSlot(Sentence s, QString slotID, std::optional<SlotKind> kind)
{
    s.slotID = std::move(slotID);
    s.slotKind = kind;
    return s;
}

inline Sentence withBlock(Sentence s, TranscriptBlock block, qint64 paragraph)
{
    s.transcriptBlock = std::move(block);
    s.paragraphIndex = paragraph;
    return s;
}

inline ListeningSession reading(std::initializer_list<Sentence> sentences)
{
    ListeningSession session;
    session.id = QStringLiteral("R1");
    qint64 id = 0;
    // Copies, because initializer_list elements are const; ids count from 0 in argument order and
    // overwrite whatever the sentence carried.
    for (Sentence s : sentences) {
        s.id = id++;
        session.sentences.append(std::move(s));
    }
    return session;
}

} // namespace oravel::test
