#pragma once

#include "model/ListeningSession.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

namespace oravel {

// The readings of the Recent list, in the order of the state's list: each
// row's id, title, source glyph, and whether it is playing and has audio to
// save. A new list with the same readings in the same order updates the rows
// in place, so the list keeps its scroll position.
class RecentReadingsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    enum Role { sessionIDRole = Qt::UserRole + 1, titleRole, glyphRole, activeRole, downloadableRole };
    using Status = std::function<bool(const ListeningSession &)>;

    using QAbstractListModel::QAbstractListModel;

    void setSessions(QList<ListeningSession> sessions);
    [[nodiscard]] const QList<ListeningSession> &sessions() const { return m_sessions; }
    [[nodiscard]] bool isEmpty() const { return m_sessions.isEmpty(); }

    // Where the two status roles come from; none answers false.
    void setStatus(Status isActive, Status hasDownloadableAudio);
    // The answers of the status functions may have changed.
    void statusChanged();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void isEmptyChanged();

private:
    [[nodiscard]] bool sameReadings(const QList<ListeningSession> &sessions) const;
    void rowsChanged(const QList<int> &roles);

    QList<ListeningSession> m_sessions;
    Status m_isActive;
    Status m_hasDownloadableAudio;
};

} // namespace oravel
