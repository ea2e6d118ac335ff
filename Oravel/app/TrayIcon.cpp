#include "app/TrayIcon.h"

#include <QGuiApplication>
#include <QIcon>

namespace oravel {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(QIcon(QStringLiteral(":/qt/qml/Oravel/Ui/ui/assets/images/MenuBarMark.svg")))
{
    m_icon.setToolTip(QStringLiteral("Oravel"));
    rebuildMenu();
    connect(&m_menu, &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT triggered(m_icon.geometry());
    });
}

void TrayIcon::rebuildMenu()
{
    m_menu.clear();
    if (m_builder) {
        m_builder(m_menu);
        m_menu.addSeparator();
    }
    m_menu.addAction(QStringLiteral("About Oravel"), this, &TrayIcon::aboutRequested);
}

QIcon TrayIcon::applicationIcon()
{
    return QIcon::fromTheme(QStringLiteral("app.oravel.mac"), QGuiApplication::windowIcon());
}

void TrayIcon::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
}

} // namespace oravel
