#pragma once

#include <QObject>
#include <QVariantMap>

namespace oravel {

class ReadingIntake;

// The drop handler as the views reach it: a drop's data by MIME type, as
// the QML drop event hands it over.
class ReadingDropHandler : public QObject {
    Q_OBJECT

public:
    explicit ReadingDropHandler(ReadingIntake &intake, QObject *parent = nullptr);

    Q_INVOKABLE bool handleDrop(const QVariantMap &formats, const QString &origin);

private:
    ReadingIntake &m_intake;
};

} // namespace oravel
