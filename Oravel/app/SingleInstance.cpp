#include "app/SingleInstance.h"

#include "app/ServiceSelection.h"
#include "platform/Logging.h"
#include "shared/handoff/ActivationData.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>

namespace oravel {

namespace {

constexpr int callTimeoutMs = 10'000;

std::optional<QString> call(
    const QDBusConnection &bus, const char *interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(SingleInstance::serviceName),
        QLatin1String(SingleInstance::objectPath), QLatin1String(interface), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    return std::nullopt;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<SelectionItem>();
    qDBusRegisterMetaType<SelectionItems>();
    new ApplicationAdaptor(this);
    new ServicesAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(QLatin1String(serviceName));
    m_bus.unregisterObject(QLatin1String(objectPath));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return Claim::noBus;
    if (!m_bus.registerObject(QLatin1String(objectPath), this))
        return Claim::elsewhere;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = m_bus.interface()->registerService(QLatin1String(serviceName),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(QLatin1String(objectPath));
        return Claim::elsewhere;
    }
    m_registered = true;
    return Claim::owned;
}

bool SingleInstance::isRunning(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QLatin1String(serviceName));
    return reply.isValid() && reply.value();
}

std::optional<QString> SingleInstance::callOpen(
    const QDBusConnection &bus, const QStringList &uris, const QVariantMap &platformData)
{
    return call(bus, applicationInterface, QStringLiteral("Open"), { uris, platformData });
}

std::optional<QString> SingleInstance::callActivate(
    const QDBusConnection &bus, const QVariantMap &platformData)
{
    return call(bus, applicationInterface, QStringLiteral("Activate"), { platformData });
}

std::optional<QString> SingleInstance::callActivateAction(
    const QDBusConnection &bus, const QString &name, const QVariantMap &platformData)
{
    return call(bus, applicationInterface, QStringLiteral("ActivateAction"),
        { name, QVariant::fromValue(QVariantList {}), platformData });
}

std::optional<QString> SingleInstance::callReadSelection(
    const QDBusConnection &bus, const SelectionItems &items)
{
    qDBusRegisterMetaType<SelectionItem>();
    qDBusRegisterMetaType<SelectionItems>();
    return call(bus, servicesInterface, QStringLiteral("ReadSelection"), { QVariant::fromValue(items) });
}

QStringList SingleInstance::cappedURIs(const QStringList &uris)
{
    QStringList kept;
    for (const QString &uri : uris) {
        if (kept.size() == uriCountLimit)
            break;
        if (uri.size() > uriLengthLimit) {
            qCInfo(lcApp) << "Dropped a handed-over URL of" << uri.size() << "characters";
            continue;
        }
        kept.append(uri);
    }
    return kept;
}

void SingleInstance::activate(const QVariantMap &platformData)
{
    Q_EMIT activationRequested(ActivationData::tokenOf(platformData));
}

void SingleInstance::open(const QStringList &uris, const QVariantMap &platformData)
{
    Q_EMIT activationRequested(ActivationData::tokenOf(platformData));
    Q_EMIT openRequested(cappedURIs(uris));
}

void SingleInstance::activateAction(const QString &name, const QVariantMap &platformData)
{
    if (name.size() > uriLengthLimit)
        return;
    Q_EMIT activationRequested(ActivationData::tokenOf(platformData));
    Q_EMIT actionRequested(name);
}

void SingleInstance::readSelection(const SelectionItems &items, const QDBusMessage &message)
{
    const std::optional<QString> refusal = m_selectionHandler
        ? m_selectionHandler(items)
        : std::optional(QString::fromLatin1(ServiceSelection::nothingReadable));
    if (!refusal)
        return;
    message.setDelayedReply(true);
    m_bus.send(message.createErrorReply(QLatin1String(nothingReadableError), *refusal));
}

ApplicationAdaptor::ApplicationAdaptor(SingleInstance *instance)
    : QDBusAbstractAdaptor(instance)
    , m_instance(instance)
{
}

void ApplicationAdaptor::Activate(const QVariantMap &platform_data)
{
    m_instance->activate(platform_data);
}

void ApplicationAdaptor::Open(const QStringList &uris, const QVariantMap &platform_data)
{
    m_instance->open(uris, platform_data);
}

void ApplicationAdaptor::ActivateAction(
    const QString &action_name, const QVariantList &, const QVariantMap &platform_data)
{
    m_instance->activateAction(action_name, platform_data);
}

ServicesAdaptor::ServicesAdaptor(SingleInstance *instance)
    : QDBusAbstractAdaptor(instance)
    , m_instance(instance)
{
}

void ServicesAdaptor::ReadSelection(
    const QList<oravel::SelectionItem> &selection, const QDBusMessage &message)
{
    m_instance->readSelection(selection, message);
}

} // namespace oravel
