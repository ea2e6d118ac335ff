#include "shared/handoff/HandoffJournal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <vector>

namespace oravel::HandoffJournal {

namespace {

QByteArray identifier()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QByteArrayLiteral("oravel") : name.toUtf8();
}

// sd_journal_send reports success where no journal listens, so the socket is
// looked for once per process.
bool journalListens()
{
    static const bool listens = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    return listens;
}

bool sendToJournal(const HandoffJournalEntry &entry, const QByteArray &ident)
{
    if (!journalListens())
        return false;
    QList<QByteArray> lines {
        "MESSAGE=" + entry.message,
        "PRIORITY="
            + QByteArray::number(entry.level == HandoffJournalEntry::Level::error ? LOG_ERR : LOG_NOTICE),
        "SYSLOG_IDENTIFIER=" + ident,
    };
    if (!entry.itemID.isEmpty())
        lines.append("ORAVEL_HANDOFF_ITEM=" + entry.itemID);
    for (const auto &[key, value] : entry.fields)
        lines.append(key + '=' + value);
    std::vector<iovec> vectors;
    vectors.reserve(static_cast<std::size_t>(lines.size()));
    for (QByteArray &line : lines)
        vectors.push_back(iovec { line.data(), static_cast<std::size_t>(line.size()) });
    return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0;
}

} // namespace

void write(const HandoffJournalEntry &entry)
{
    const QByteArray ident = identifier();
    if (sendToJournal(entry, ident))
        return;
    QByteArray line = ident + ": " + entry.message;
    if (!entry.itemID.isEmpty())
        line += " item=" + entry.itemID;
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

} // namespace oravel::HandoffJournal
