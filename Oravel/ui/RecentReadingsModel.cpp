#include "ui/RecentReadingsModel.h"

#include "ui/SourceGlyph.h"

#include <algorithm>

namespace oravel {

void RecentReadingsModel::setSessions(QList<ListeningSession> sessions)
{
    if (sameReadings(sessions)) {
        m_sessions = std::move(sessions);
        rowsChanged({});
        return;
    }
    const bool wasEmpty = isEmpty();
    beginResetModel();
    m_sessions = std::move(sessions);
    endResetModel();
    if (wasEmpty != isEmpty())
        Q_EMIT isEmptyChanged();
}

bool RecentReadingsModel::sameReadings(const QList<ListeningSession> &sessions) const
{
    return std::ranges::equal(m_sessions, sessions,
        [](const ListeningSession &a, const ListeningSession &b) { return a.id == b.id; });
}

void RecentReadingsModel::setStatus(Status isActive, Status hasDownloadableAudio)
{
    m_isActive = std::move(isActive);
    m_hasDownloadableAudio = std::move(hasDownloadableAudio);
    statusChanged();
}

void RecentReadingsModel::statusChanged()
{
    rowsChanged({ activeRole, downloadableRole });
}

void RecentReadingsModel::rowsChanged(const QList<int> &roles)
{
    if (!isEmpty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
}

int RecentReadingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant RecentReadingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ListeningSession &session = m_sessions.at(index.row());
    switch (role) {
    case sessionIDRole:
        return session.id;
    case titleRole:
    case Qt::DisplayRole:
        return session.title;
    case glyphRole:
        return sourceGlyph(session);
    case activeRole:
        return m_isActive && m_isActive(session);
    case downloadableRole:
        return m_hasDownloadableAudio && m_hasDownloadableAudio(session);
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentReadingsModel::roleNames() const
{
    return { { sessionIDRole, "sessionID" }, { titleRole, "title" }, { glyphRole, "glyph" },
        { activeRole, "active" }, { downloadableRole, "downloadable" } };
}

} // namespace oravel
