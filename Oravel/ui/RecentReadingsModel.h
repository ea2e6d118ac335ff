#pragma once

#include "model/ListeningSession.h"

#include <QAbstractListModel>
#include <QList>

namespace oravel {

// The readings of the Recent list, in the order of the state's list: each
// row's id, title and source glyph.
class RecentReadingsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    enum Role { sessionIDRole = Qt::UserRole + 1, titleRole, glyphRole };

    using QAbstractListModel::QAbstractListModel;

    void setSessions(QList<ListeningSession> sessions);
    [[nodiscard]] const QList<ListeningSession> &sessions() const { return m_sessions; }
    [[nodiscard]] bool isEmpty() const { return m_sessions.isEmpty(); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void isEmptyChanged();

private:
    QList<ListeningSession> m_sessions;
};

} // namespace oravel
