#include "support/PortalStandIn.h"

#include <QDBusMessage>

namespace oravel::test {

namespace {

using namespace Qt::StringLiterals;

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

} // namespace

PortalStandIn::PortalStandIn(uint scheme)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal-stand-in"_s))
    , m_scheme(scheme)
{
}

PortalStandIn::~PortalStandIn()
{
    QDBusConnection::disconnectFromBus(u"portal-stand-in"_s);
}

bool PortalStandIn::publish()
{
    return m_bus.registerObject(QString::fromLatin1(portalPath), this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(QString::fromLatin1(portalService));
}

void PortalStandIn::changeScheme(uint scheme)
{
    m_scheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface), u"SettingChanged"_s);
    signal << u"org.freedesktop.appearance"_s << u"color-scheme"_s
           << QVariant::fromValue(QDBusVariant(scheme));
    m_bus.send(signal);
}

QDBusVariant PortalStandIn::Read(const QString &group, const QString &key)
{
    if (group != u"org.freedesktop.appearance"_s || key != u"color-scheme"_s) {
        sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such setting"_s);
        return {};
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
}

} // namespace oravel::test
