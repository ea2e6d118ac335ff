#include "shared/handoff/ShareHandoffLog.h"

#include "shared/handoff/HandoffJournal.h"

#include <QLoggingCategory>
#include <QMutex>

namespace oravel {

Q_LOGGING_CATEGORY(lcShareHandoff, "app.oravel.mac.ShareHandoff", QtInfoMsg)

namespace ShareHandoffLog {

namespace {

QMutex observerLock;
Observer &currentObserver()
{
    static Observer observer;
    return observer;
}

} // namespace

void log(ShareHandoffPhase phase, const QString &itemID)
{
    {
        const QMutexLocker locker(&observerLock);
        if (currentObserver())
            currentObserver()(phase, itemID);
    }
    if (!lcShareHandoff().isInfoEnabled())
        return;
    const std::string_view phaseName = name(phase);
    const QByteArray phaseText(phaseName.data(), static_cast<qsizetype>(phaseName.size()));
    HandoffJournal::write({ "phase=" + phaseText, HandoffJournalEntry::Level::normal, itemID.toLatin1(),
        { { "ORAVEL_HANDOFF_PHASE", phaseText }, { "ORAVEL_LOG_SUBSYSTEM", "app.oravel.mac" },
            { "ORAVEL_LOG_CATEGORY", "ShareHandoff" } } });
}

void setObserver(Observer observer)
{
    const QMutexLocker locker(&observerLock);
    currentObserver() = std::move(observer);
}

} // namespace ShareHandoffLog
} // namespace oravel
