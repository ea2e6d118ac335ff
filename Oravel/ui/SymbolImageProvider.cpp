#include "ui/SymbolImageProvider.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace oravel {

namespace {

constexpr int defaultSide = 32;

QString colorText(const QColor &color)
{
    return QStringLiteral("%1%2%3%4")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .arg(color.alpha(), 2, 16, QLatin1Char('0'));
}

QColor parsedColor(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.size() != 8)
        return Qt::black;
    return QColor::fromRgb(
        int(value >> 24) & 0xff, int(value >> 16) & 0xff, int(value >> 8) & 0xff, int(value) & 0xff);
}

} // namespace

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QUrl SymbolImageProvider::address(const QString &name, const QColor &color)
{
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(QLatin1String(providerID), name, colorText(color)));
}

QString SymbolImageProvider::resourcePath(const QString &name)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9]+(\\.[A-Za-z0-9]+)*$"));
    if (!plainName.match(name).hasMatch())
        return {};
    return QStringLiteral(":/qt/qml/Oravel/Ui/ui/assets/icons/") + name + QStringLiteral(".svg");
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor color = slash < 0 ? QColor(Qt::black) : parsedColor(id.mid(slash + 1));

    QSvgRenderer renderer(resourcePath(name));
    QSize side = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize
                                                                     : QSize(defaultSide, defaultSide);
    if (renderer.isValid() && !requestedSize.isValid())
        side = renderer.defaultSize().scaled(side, Qt::KeepAspectRatio);
    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace oravel
