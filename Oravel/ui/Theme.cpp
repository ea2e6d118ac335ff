#include "ui/Theme.h"

#include "ui/SymbolImageProvider.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace oravel {

Theme::Theme(DesktopAppearance &appearance, QObject *parent)
    : QObject(parent)
    , m_appearance(appearance)
    , m_colors(ThemeColors::light())
{
    connect(&m_appearance, &DesktopAppearance::changed, this, &Theme::update);
    if (qApp)
        qApp->installEventFilter(this);
    m_isDark = resolvesDark(m_appearance.colorScheme(), QGuiApplication::palette().color(QPalette::Window));
    m_colors = ThemeColors::forDark(m_isDark);
    m_reduceMotion = m_appearance.reduceMotion();
}

bool Theme::resolvesDark(DesktopAppearance::ColorScheme scheme, const QColor &paletteWindow)
{
    switch (scheme) {
    case DesktopAppearance::ColorScheme::dark:
        return true;
    case DesktopAppearance::ColorScheme::light:
        return false;
    case DesktopAppearance::ColorScheme::noPreference:
        break;
    }
    return paletteWindow.lightnessF() < 0.5;
}

QUrl Theme::symbol(const QString &name, const QColor &color) const
{
    return SymbolImageProvider::address(name, color);
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Theme::update()
{
    const bool dark
        = resolvesDark(m_appearance.colorScheme(), QGuiApplication::palette().color(QPalette::Window));
    const bool reduce = m_appearance.reduceMotion();
    if (dark == m_isDark && reduce == m_reduceMotion)
        return;
    m_isDark = dark;
    m_reduceMotion = reduce;
    m_colors = ThemeColors::forDark(dark);
    Q_EMIT changed();
}

} // namespace oravel
