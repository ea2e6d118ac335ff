#pragma once

#include "platform/dnd/SystemDrag.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

class TrayIcon;

// While a file is dragged anywhere on the desktop, the tray icon becomes the
// drop hint; when the drag ends the icon it had returns.
class DockDragHintController : public QObject {
    Q_OBJECT

public:
    static constexpr int releaseCheckMilliseconds = 160;

    // The drag may be missing (not on X11): then nothing ever shows.
    DockDragHintController(std::unique_ptr<SystemDrag> drag, TrayIcon &tray, QStringList documentTypes,
        QObject *parent = nullptr);
    ~DockDragHintController() override;

    void start();
    void stop();
    [[nodiscard]] bool isShowingHint() const { return m_hint.has_value(); }

    // The MIME types the installed desktop entry declares, without EPUB and URL schemes.
    [[nodiscard]] static QStringList installedDocumentTypes();
    // The types of a desktop entry's MimeType= line, by the same rules.
    [[nodiscard]] static QStringList documentTypes(const QString &mimeTypeLine);

private:
    void handleDragChange();
    void checkRelease();
    void showHint();
    void hideHint();
    [[nodiscard]] bool dragOffersDocument() const;

    std::unique_ptr<SystemDrag> m_drag;
    TrayIcon &m_tray;
    QStringList m_documentTypes;
    std::optional<quint64> m_lastChangeCount;
    QTimer m_releaseTimer;
    std::optional<QIcon> m_hint;
    QIcon m_previousIcon;
    bool m_started = false;
};

} // namespace oravel
