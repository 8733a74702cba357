/*
 * Prepares a transparent pixmap and a scaled painter, then hands the painter to the caller's
 * function, which draws the icon.
 */
#include "ui/line_icon.h"

#include <QPainter>

QPixmap lineIconPixmap(
    int size, const QColor &colour, qreal pixelRatio, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 48 the scale is 2, so the 1.8 pen draws 3.6 wide.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return pixmap;
}
