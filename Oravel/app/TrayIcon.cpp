#include "app/TrayIcon.h"

#include <QIcon>

namespace oravel {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(QIcon(QStringLiteral(":/qt/qml/Oravel/Ui/ui/assets/images/MenuBarMark.svg")))
{
    m_icon.setToolTip(QStringLiteral("Oravel"));
    m_menu.addAction(QStringLiteral("About Oravel"), this, &TrayIcon::aboutRequested);
    m_icon.setContextMenu(&m_menu);
}

void TrayIcon::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
}

} // namespace oravel
