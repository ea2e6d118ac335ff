#include "app/DockDropHintView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace oravel {

namespace {

const QColor orange = QColor::fromRgbF(1.0f, 0.56f, 0.12f);
const QColor gold = QColor::fromRgbF(1.0f, 0.87f, 0.52f);
const QColor highlight = QColor::fromRgbF(1.0f, 0.96f, 0.78f);
const QColor dark = QColor::fromRgbF(0.43f, 0.21f, 0.04f, 0.8f);

// The drawing's unit square, y upwards, mapped onto the centred square of side s.
struct Square {
    QPointF origin; // bottom left
    qreal s;
    [[nodiscard]] QPointF at(qreal a, qreal b) const { return { origin.x() + a * s, origin.y() - b * s }; }
    [[nodiscard]] QRectF rect(qreal a, qreal b, qreal width, qreal height) const
    {
        return { at(a, b + height), QSizeF(width * s, height * s) };
    }
};

QPainterPath arrowPath(const Square &q)
{
    QPainterPath path(q.at(0.25, 0.89));
    path.cubicTo(q.at(0.37, 0.97), q.at(0.63, 0.97), q.at(0.75, 0.89));
    path.lineTo(q.at(0.565, 0.705));
    path.lineTo(q.at(0.565, 0.645));
    path.lineTo(q.at(0.435, 0.645));
    path.lineTo(q.at(0.435, 0.705));
    path.closeSubpath();
    return path;
}

// One box-blur pass along rows (or columns) of a premultiplied image.
void boxBlur(QImage &image, int radius, bool rows)
{
    const int lines = rows ? image.height() : image.width();
    const int length = rows ? image.width() : image.height();
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb & {
            return reinterpret_cast<QRgb *>(image.scanLine(rows ? l : i))[rows ? i : l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = pixel(i);
        for (int i = 0; i < length; ++i) {
            int sum[4] = { 0, 0, 0, 0 };
            for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                const QRgb c = line[static_cast<size_t>(k)];
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
                sum[3] += qAlpha(c);
            }
            const int n = 2 * radius + 1;
            pixel(i) = qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
        }
    }
}

// Fills the path with gold over a glow of orange at the given strength and blur.
void fillWithGlow(QPainter &painter, const QPainterPath &path, QSize size, qreal alpha, qreal blur)
{
    QImage glow(size, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter shadow(&glow);
        shadow.setRenderHint(QPainter::Antialiasing);
        QColor colour = orange;
        colour.setAlphaF(static_cast<float>(alpha));
        shadow.fillPath(path, colour);
    }
    // Three box passes come close to a Gaussian of half the blur radius.
    const int radius = std::max(1, static_cast<int>(std::lround(blur / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(glow, radius, true);
        boxBlur(glow, radius, false);
    }
    painter.drawImage(0, 0, glow);
    painter.fillPath(path, gold);
}

} // namespace

QImage drawDockDropHint(const QIcon &icon, QSize size)
{
    const qreal s = std::min(size.width(), size.height());
    if (s <= 0)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Square q { QPointF(size.width() / 2.0 - s / 2, size.height() / 2.0 + s / 2), s };

    const QRectF iconRect = q.rect(0.07, -0.015, 0.86, 0.86);
    painter.drawPixmap(iconRect.toAlignedRect(), icon.pixmap(iconRect.size().toSize()));

    const QPainterPath arrow = arrowPath(q);
    fillWithGlow(painter, arrow, size, 0.8, 0.075 * s);
    fillWithGlow(painter, arrow, size, 1.0, 0.028 * s);
    const QRectF bounds = arrow.boundingRect();
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topLeft());
    gradient.setColorAt(0, orange);
    gradient.setColorAt(1, gold);
    painter.fillPath(arrow, gradient);
    painter.strokePath(
        arrow, QPen(highlight, std::max(0.018 * s, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    const QRectF opening = q.rect(0.25, 0.865, 0.5, 0.09);
    painter.setPen(QPen(gold, std::max(0.023 * s, 1.0)));
    painter.setBrush(dark);
    painter.drawEllipse(opening);
    return image;
}

QIcon dockDropHintIcon(const QIcon &icon)
{
    QIcon hint;
    for (const int side : { 22, 32, 48, 64, 128 })
        hint.addPixmap(QPixmap::fromImage(drawDockDropHint(icon, QSize(side, side))));
    return hint;
}

} // namespace oravel
