#pragma once

#include <QColor>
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
    // Whether the icon is in a tray now, so that the program can be reached with no window.
    [[nodiscard]] bool isPresent() const;
    // Fills the menu's reading items each time it opens; "Open Oravel",
    // "About Oravel" and "Quit Oravel" follow them.
    void setMenuBuilder(std::function<void(QMenu &)> builder) { m_builder = std::move(builder); }
    [[nodiscard]] QMenu &menu() { return m_menu; }
    [[nodiscard]] QIcon icon() const { return m_icon.icon(); }
    void setIcon(const QIcon &icon) { m_icon.setIcon(icon); }
    // The mark drawn in the panel's foreground colour: a panel follows the
    // desktop's colour scheme, and the mark on its own is a single colour.
    void setMarkColor(const QColor &color) { setIcon(mark(color)); }
    // The mark at the sizes trays ask for, in one colour.
    [[nodiscard]] static QIcon mark(const QColor &color);
    // The program's own icon from the desktop's icon theme (the window icon where not installed).
    [[nodiscard]] static QIcon applicationIcon();

Q_SIGNALS:
    void openRequested();
    void aboutRequested();
    void quitRequested();
    // A primary click on the icon, with the icon's geometry (empty where the tray keeps it to itself).
    void triggered(const QRect &geometry);

private:
    void rebuildMenu();

    std::function<void(QMenu &)> m_builder;
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace oravel
