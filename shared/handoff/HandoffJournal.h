#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace oravel {

// One entry of a hand-off's trail in the systemd journal, under the program's
// name (journalctl --user -t oravel-share); written to standard error where
// no journal listens. Entries carry phases, ids and sizes only: never a path
// or shared text.
struct HandoffJournalEntry {
    enum class Level { normal, error };

    QByteArray message;
    Level level = Level::normal;
    // The inbox item the entry is about (ORAVEL_HANDOFF_ITEM); empty: none.
    QByteArray itemID;
    // Further journal fields (upper-case names), e.g. {"ORAVEL_HANDOFF_PHASE", "depositStarted"}.
    QList<QPair<QByteArray, QByteArray>> fields;
};

namespace HandoffJournal {

// SYSLOG_IDENTIFIER is the application name of the process.
void write(const HandoffJournalEntry &entry);

} // namespace HandoffJournal

} // namespace oravel
