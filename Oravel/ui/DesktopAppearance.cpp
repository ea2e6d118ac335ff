#include "ui/DesktopAppearance.h"

#include "platform/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace oravel {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";
constexpr auto gnomeInterfaceGroup = "org.gnome.desktop.interface";
constexpr auto gnomeAnimationsKey = "enable-animations";
constexpr auto kdeGroup = "org.kde.kdeglobals.KDE";
constexpr auto kdeAnimationFactorKey = "AnimationDurationFactor";

// The portal wraps its values in one or more variants.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject *parent)
    : QObject(parent)
{
}

bool DesktopAppearance::reduceMotion() const
{
    return m_gnomeAnimations == false || m_kdeAnimationFactor == 0.0;
}

void DesktopAppearance::connectToPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QtDBus does not connect this signal to a (QString, QString, QDBusVariant)
    // slot; the message form takes its arguments as they were sent.
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
    readSetting(QString::fromLatin1(appearanceGroup), QString::fromLatin1(colorSchemeKey));
    readSetting(QString::fromLatin1(gnomeInterfaceGroup), QString::fromLatin1(gnomeAnimationsKey));
    readSetting(QString::fromLatin1(kdeGroup), QString::fromLatin1(kdeAnimationFactorKey));
}

void DesktopAppearance::readSetting(const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService),
        QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *done;
            if (reply.isError()) {
                qCDebug(lcUi) << "desktop setting unavailable" << group << key << reply.error().name();
                return;
            }
            applySetting(group, key, reply.value().variant());
        });
}

void DesktopAppearance::settingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3)
        applySetting(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void DesktopAppearance::applySetting(const QString &group, const QString &key, const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    const ColorScheme oldScheme = m_colorScheme;
    const bool oldReduce = reduceMotion();
    if (group == QLatin1String(appearanceGroup) && key == QLatin1String(colorSchemeKey)) {
        bool ok = false;
        const uint scheme = plain.toUInt(&ok);
        m_colorScheme = !ok ? ColorScheme::noPreference
            : scheme == 1   ? ColorScheme::dark
            : scheme == 2   ? ColorScheme::light
                            : ColorScheme::noPreference;
    } else if (group == QLatin1String(gnomeInterfaceGroup) && key == QLatin1String(gnomeAnimationsKey)) {
        if (plain.metaType() == QMetaType::fromType<bool>())
            m_gnomeAnimations = plain.toBool();
        else
            m_gnomeAnimations.reset();
    } else if (group == QLatin1String(kdeGroup) && key == QLatin1String(kdeAnimationFactorKey)) {
        bool ok = false;
        const double factor = plain.toDouble(&ok);
        m_kdeAnimationFactor = ok ? std::optional(factor) : std::nullopt;
    } else {
        return;
    }
    if (m_colorScheme != oldScheme || reduceMotion() != oldReduce)
        Q_EMIT changed();
}

} // namespace oravel
