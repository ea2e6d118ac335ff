#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace oravel {

// The program's icon in the desktop's tray, where one exists, with its menu.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject *parent = nullptr);

    // Shows the icon when the desktop has a tray; without one the main window does everything.
    void show();
    // Fills the menu's reading items each time it opens; "About Oravel" follows them.
    void setMenuBuilder(std::function<void(QMenu &)> builder) { m_builder = std::move(builder); }
    [[nodiscard]] QMenu &menu() { return m_menu; }
    [[nodiscard]] QIcon icon() const { return m_icon.icon(); }
    void setIcon(const QIcon &icon) { m_icon.setIcon(icon); }
    // The program's own icon from the desktop's icon theme (the window icon where not installed).
    [[nodiscard]] static QIcon applicationIcon();

Q_SIGNALS:
    void aboutRequested();
    // A primary click on the icon, with the icon's geometry (empty where the tray keeps it to itself).
    void triggered(const QRect &geometry);

private:
    void rebuildMenu();

    std::function<void(QMenu &)> m_builder;
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace oravel
