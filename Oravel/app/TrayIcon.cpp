#include "app/TrayIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace oravel {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(mark(Qt::black))
{
    m_icon.setToolTip(QStringLiteral("Oravel"));
    rebuildMenu();
    connect(&m_menu, &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT triggered(m_icon.geometry());
        else if (reason == QSystemTrayIcon::MiddleClick)
            Q_EMIT openRequested();
    });
}

void TrayIcon::rebuildMenu()
{
    m_menu.clear();
    if (m_builder) {
        m_builder(m_menu);
        m_menu.addSeparator();
    }
    m_menu.addAction(QStringLiteral("Open Oravel"), this, &TrayIcon::openRequested);
    m_menu.addAction(QStringLiteral("About Oravel"), this, &TrayIcon::aboutRequested);
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Quit Oravel"), this, &TrayIcon::quitRequested);
}

QIcon TrayIcon::mark(const QColor &color)
{
    QSvgRenderer renderer(QStringLiteral(":/qt/qml/Oravel/Ui/ui/assets/images/MenuBarMark.svg"));
    QIcon icon;
    for (const int side : { 16, 22, 24, 32, 48, 64 }) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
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

bool TrayIcon::isPresent() const
{
    return m_icon.isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace oravel
