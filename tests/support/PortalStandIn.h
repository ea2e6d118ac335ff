#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

namespace oravel::test {

// The desktop portal's Settings interface with one setting, the colour scheme
// (0 no preference, 1 dark, 2 light), on a bus connection of its own.
class PortalStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PortalStandIn(uint scheme);
    ~PortalStandIn() override;

    bool publish();
    void changeScheme(uint scheme);

public Q_SLOTS:
    // Like the portal's Read, the value comes wrapped in a second variant.
    QDBusVariant Read(const QString &group, const QString &key);

private:
    QDBusConnection m_bus;
    uint m_scheme;
};

} // namespace oravel::test
