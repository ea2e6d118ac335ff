#include "ui/RecentReadingsModel.h"

#include "ui/SourceGlyph.h"

namespace oravel {

void RecentReadingsModel::setSessions(QList<ListeningSession> sessions)
{
    const bool wasEmpty = isEmpty();
    beginResetModel();
    m_sessions = std::move(sessions);
    endResetModel();
    if (wasEmpty != isEmpty())
        Q_EMIT isEmptyChanged();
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
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentReadingsModel::roleNames() const
{
    return {{sessionIDRole, "sessionID"}, {titleRole, "title"}, {glyphRole, "glyph"}};
}

} // namespace oravel
