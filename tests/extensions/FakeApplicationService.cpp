#include "FakeApplicationService.h"

#include "extensions/common/ApplicationWake.h"

#include <QDBusError>
#include <QUuid>

namespace oravel::test {

FakeApplicationService::FakeApplicationService(bool refuses)
    : m_connection(QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("fake-") + QUuid::createUuid().toString()))
    , m_refuses(refuses)
{
    m_registered = m_connection.registerObject(
                       QLatin1String(ApplicationWake::objectPath), this, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(QLatin1String(ApplicationWake::busName));
}

FakeApplicationService::~FakeApplicationService()
{
    m_connection.unregisterService(QLatin1String(ApplicationWake::busName));
    m_connection.unregisterObject(QLatin1String(ApplicationWake::objectPath));
    QDBusConnection::disconnectFromBus(m_connection.name());
}

void FakeApplicationService::Activate(const QVariantMap &data)
{
    platformData.append(data);
}

void FakeApplicationService::Open(const QStringList &uris, const QVariantMap &data)
{
    if (m_refuses) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
        return;
    }
    openedURIs.append(uris);
    platformData.append(data);
}

void FakeApplicationService::ActivateAction(const QString &, const QVariantList &, const QVariantMap &data)
{
    platformData.append(data);
}

} // namespace oravel::test
