#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace oravel::test {

// org.freedesktop.Application as freedesktop.org's desktop entry standard defines it,
// on a connection of its own so the code under test calls it as another
// process would.
class FakeApplicationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit FakeApplicationService(bool refuses = false);
    ~FakeApplicationService() override;
    [[nodiscard]] bool isRegistered() const { return m_registered; }

    QList<QStringList> openedURIs;
    QList<QVariantMap> platformData;

public Q_SLOTS:
    void Activate(const QVariantMap &data);
    void Open(const QStringList &uris, const QVariantMap &data);
    void ActivateAction(const QString &name, const QVariantList &parameters, const QVariantMap &data);

private:
    QDBusConnection m_connection;
    bool m_refuses;
    bool m_registered = false;
};

} // namespace oravel::test
