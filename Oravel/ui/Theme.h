#pragma once

#include "ui/DesktopAppearance.h"
#include "ui/ThemeColors.h"

#include <QColor>
#include <QObject>
#include <QUrl>

namespace oravel {

// The palette every view draws with: ten colours that follow the desktop's
// light or dark scheme, and whether animations are to be left out. The
// scheme comes from the desktop portal; where it states no preference the
// lightness of the application palette decides.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor highlightFill READ highlightFill NOTIFY changed)
    Q_PROPERTY(QColor highlightText READ highlightText NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor hoverFill READ hoverFill NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)

public:
    explicit Theme(DesktopAppearance &appearance, QObject *parent = nullptr);

    [[nodiscard]] const ThemeColors &colors() const { return m_colors; }
    [[nodiscard]] QColor background() const { return m_colors.background; }
    [[nodiscard]] QColor surface() const { return m_colors.surface; }
    [[nodiscard]] QColor border() const { return m_colors.border; }
    [[nodiscard]] QColor primaryText() const { return m_colors.primaryText; }
    [[nodiscard]] QColor secondaryText() const { return m_colors.secondaryText; }
    [[nodiscard]] QColor accent() const { return m_colors.accent; }
    [[nodiscard]] QColor highlightFill() const { return m_colors.highlightFill; }
    [[nodiscard]] QColor highlightText() const { return m_colors.highlightText; }
    [[nodiscard]] QColor destructive() const { return m_colors.destructive; }
    [[nodiscard]] QColor hoverFill() const { return m_colors.hoverFill; }
    [[nodiscard]] bool isDark() const { return m_isDark; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }

    // The address of a symbol icon drawn in one colour ("play.fill", ...).
    Q_INVOKABLE [[nodiscard]] QUrl symbol(const QString &name, const QColor &color) const;

    // Dark when the desktop asks for it; with no preference, when the
    // palette's window colour is dark.
    [[nodiscard]] static bool resolvesDark(
        DesktopAppearance::ColorScheme scheme, const QColor &paletteWindow);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    DesktopAppearance &m_appearance;
    ThemeColors m_colors;
    bool m_isDark = false;
    bool m_reduceMotion = false;
};

} // namespace oravel
