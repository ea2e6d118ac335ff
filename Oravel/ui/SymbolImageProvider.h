#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QUrl>

namespace oravel {

// Draws the program's symbol icons (SVG files named like "play.fill") in one
// colour, so a view can tint them with a theme colour:
// image://symbol/<name>/<rrggbbaa>.
class SymbolImageProvider : public QQuickImageProvider {
public:
    static constexpr auto providerID = "symbol";

    SymbolImageProvider();

    [[nodiscard]] static QUrl address(const QString &name, const QColor &color);
    // The resource file of a symbol; empty for a name that is not a plain
    // symbol name (letters, digits, dots).
    [[nodiscard]] static QString resourcePath(const QString &name);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace oravel
