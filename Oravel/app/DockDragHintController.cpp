#include "app/DockDragHintController.h"

#include "app/DockDropHintView.h"
#include "app/TrayIcon.h"

#include <QFile>
#include <QStandardPaths>

namespace oravel {

DockDragHintController::DockDragHintController(
    std::unique_ptr<SystemDrag> drag, TrayIcon &tray, QStringList documentTypes, QObject *parent)
    : QObject(parent)
    , m_drag(std::move(drag))
    , m_tray(tray)
    , m_documentTypes(std::move(documentTypes))
{
    m_releaseTimer.setInterval(releaseCheckMilliseconds);
    connect(&m_releaseTimer, &QTimer::timeout, this, &DockDragHintController::checkRelease);
}

DockDragHintController::~DockDragHintController()
{
    stop();
}

void DockDragHintController::start()
{
    if (!m_drag || m_started)
        return;
    m_started = true;
    m_lastChangeCount = m_drag->changeCount();
    connect(m_drag.get(), &SystemDrag::changed, this, &DockDragHintController::handleDragChange);
}

void DockDragHintController::stop()
{
    if (m_drag && m_started)
        disconnect(m_drag.get(), &SystemDrag::changed, this, &DockDragHintController::handleDragChange);
    m_started = false;
    hideHint();
}

void DockDragHintController::handleDragChange()
{
    const quint64 count = m_drag->changeCount();
    // Nothing has changed: a hint that shows keeps showing.
    if (m_lastChangeCount == count)
        return;
    m_lastChangeCount = count;
    if (m_drag->leftButtonDown() && dragOffersDocument())
        showHint();
    else
        hideHint();
}

void DockDragHintController::checkRelease()
{
    if (!m_drag->leftButtonDown() || m_lastChangeCount != m_drag->changeCount())
        hideHint();
}

bool DockDragHintController::dragOffersDocument() const
{
    return !m_documentTypes.isEmpty() && m_drag->offersFileList();
}

void DockDragHintController::showHint()
{
    if (m_hint)
        return;
    const QIcon icon = TrayIcon::applicationIcon();
    if (icon.isNull())
        return;
    m_previousIcon = m_tray.icon();
    m_hint = dockDropHintIcon(icon);
    m_tray.setIcon(*m_hint);
    m_releaseTimer.start();
}

void DockDragHintController::hideHint()
{
    m_releaseTimer.stop();
    if (!m_hint)
        return;
    // Something else may have set the icon meanwhile: that one stays.
    if (m_tray.icon().cacheKey() == m_hint->cacheKey())
        m_tray.setIcon(m_previousIcon);
    m_hint.reset();
    m_previousIcon = QIcon();
}

QStringList DockDragHintController::installedDocumentTypes()
{
    const QString path = QStandardPaths::locate(
        QStandardPaths::ApplicationsLocation, QStringLiteral("app.oravel.mac.desktop"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("MimeType=")))
            return documentTypes(line.mid(9));
    }
    return {};
}

QStringList DockDragHintController::documentTypes(const QString &mimeTypeLine)
{
    QStringList types;
    for (const QString &type : mimeTypeLine.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (type != QLatin1String("application/epub+zip")
            && !type.startsWith(QLatin1String("x-scheme-handler/")))
            types.append(type);
    }
    return types;
}

} // namespace oravel
