#include "support/QmlViews.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>

// The desktop portal's appearance settings reaching the theme, against a
// stand-in portal on a private session bus (tests/scripts/desktop-portal).

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

// The portal's Settings interface with one setting, the colour scheme
// (0 no preference, 1 dark, 2 light), on a bus connection of its own.
class PortalStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit PortalStandIn(uint scheme)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal-stand-in"_s))
        , m_scheme(scheme)
    {
    }
    ~PortalStandIn() override { QDBusConnection::disconnectFromBus(u"portal-stand-in"_s); }

    bool publish()
    {
        return m_bus.registerObject(QString::fromLatin1(portalPath), this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(QString::fromLatin1(portalService));
    }

    void changeScheme(uint scheme)
    {
        m_scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(portalPath),
                                                         QString::fromLatin1(settingsInterface), u"SettingChanged"_s);
        signal << u"org.freedesktop.appearance"_s << u"color-scheme"_s << QVariant::fromValue(QDBusVariant(scheme));
        m_bus.send(signal);
    }

public Q_SLOTS:
    // Like the portal's Read, the value comes wrapped in a second variant.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != u"org.freedesktop.appearance"_s || key != u"color-scheme"_s) {
            sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such setting"_s);
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
    }

private:
    QDBusConnection m_bus;
    uint m_scheme;
};

class DesktopPortal : public test::QmlViews {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ORAVEL_PORTAL_BUS") != u"1"_s)
            GTEST_SKIP() << "needs a private session bus; run tests/scripts/desktop-portal";
    }
};

TEST_F(DesktopPortal, TheSchemeIsReadAtStartAndFollowedWhenItChanges)
{
    PortalStandIn portal(1);
    ASSERT_TRUE(portal.publish());
    desktop.connectToPortal();
    QTRY_VERIFY(theme.isDark());
    auto swatch = make("Rectangle { color: Theme.background }");
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->property("color").value<QColor>(), ThemeColors::dark().background);

    portal.changeScheme(2);
    QTRY_VERIFY(!theme.isDark());
    EXPECT_EQ(swatch->property("color").value<QColor>(), ThemeColors::light().background) << "open views recolour";

    portal.changeScheme(1);
    QTRY_VERIFY(theme.isDark());
}

} // namespace
} // namespace oravel

#include "DesktopPortalTest.moc"
