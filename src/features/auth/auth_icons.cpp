/*
 * Draws the sign-in icons as vector strokes. authIcon goes through authIconPixmap, which hands
 * lineIconPixmap a callback that picks the drawing for the icon; size, colour and pixel ratio are
 * left to that helper, so the drawings use only grid coordinates.
 */
#include "features/auth/auth_icons.h"

#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawPerson(QPainter &p)
{
    p.drawEllipse(QPointF(12, 8), 4, 4);
    QPainterPath shoulders;
    shoulders.moveTo(4, 20);
    // The curve peaks halfway, at y = (20 + 3 × 14.5 + 3 × 14.5 + 20) / 8 = 15.875, clear of the
    // head, whose circle ends at y = 12.
    shoulders.cubicTo(4, 14.5, 20, 14.5, 20, 20);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

void drawLock(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    // Starts at the left point (8, 7.5), where the line ended, and a negative sweep runs clockwise
    // over the top to (16, 7.5).
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    p.drawPath(shackle);
    p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
}

void drawDevices(QPainter &p)
{
    p.drawRoundedRect(QRectF(2, 5, 14, 10), 1.5, 1.5); // this machine
    p.drawLine(QPointF(6, 19), QPointF(12, 19));
    p.drawLine(QPointF(9, 15), QPointF(9, 19));
    p.drawRoundedRect(QRectF(17.5, 9, 4.5, 10), 1.2, 1.2); // the host across the room
}

void draw(QPainter &p, AuthIcon icon)
{
    switch (icon) {
    case AuthIcon::person:
        drawPerson(p);
        break;
    case AuthIcon::lock:
        drawLock(p);
        break;
    case AuthIcon::devices:
        drawDevices(p);
        break;
    }
}

} // namespace

QPixmap authIconPixmap(AuthIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) { draw(p, icon); });
}

QIcon authIcon(AuthIcon icon, const QColor &colour, int size)
{
    return QIcon(authIconPixmap(icon, size, colour));
}
