#include "ui/ReadingDropHandler.h"

#include "ui/ReadingDrop.h"

#include <QMimeData>

namespace oravel {

ReadingDropHandler::ReadingDropHandler(ReadingIntake &intake, QObject *parent)
    : QObject(parent)
    , m_intake(intake)
{
}

bool ReadingDropHandler::handleDrop(const QVariantMap &formats, const QString &origin)
{
    QMimeData data;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        data.setData(it.key(), it.value().toByteArray());
    return handleReadingDrop(data, m_intake, origin);
}

} // namespace oravel
