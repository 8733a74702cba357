/*
 * Draws the money pictograms from plain painter calls and wraps them as pixmaps or icons.
 * moneyIcon goes through moneyIconPixmap, which hands draw to lineIconPixmap as a callback.
 */
#include "features/money/money_icons.h"

#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Coordinates are grid units with y growing downwards and (12, 12) as the centre. Neither pen,
// brush nor scale is set here, so line width and colour come from the painter passed in. Without a
// default label, compilers can warn about an enumerator that lacks a case; such an icon would draw
// nothing.
void draw(QPainter &p, MoneyIcon icon)
{
    switch (icon) {
    case MoneyIcon::incomeArrow:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        // The tip lies at y 17, below its wings at 13, so the arrow points down; the expense arrow
        // has its tip at 7 and wings at 11.
        p.drawPolyline(QPolygonF({{8, 13}, {12, 17}, {16, 13}}));
        break;
    case MoneyIcon::expenseArrow:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        p.drawPolyline(QPolygonF({{8, 11}, {12, 7}, {16, 11}}));
        break;
    case MoneyIcon::minusCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    case MoneyIcon::plusCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        break;
    case MoneyIcon::plus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case MoneyIcon::calendar:
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 7));
        p.drawLine(QPointF(15.5, 3.5), QPointF(15.5, 7));
        break;
    case MoneyIcon::addPhoto:
        p.drawRoundedRect(QRectF(3, 7, 15, 13), 2, 2);
        p.drawEllipse(QPointF(10.5, 13.5), 3, 3);
        p.drawLine(QPointF(20, 2.5), QPointF(20, 8.5));
        p.drawLine(QPointF(17, 5.5), QPointF(23, 5.5));
        break;
    case MoneyIcon::cancel:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(8.8, 8.8), QPointF(15.2, 15.2));
        p.drawLine(QPointF(15.2, 8.8), QPointF(8.8, 15.2));
        break;
    case MoneyIcon::edit:
        p.drawPolygon(QPolygonF({{4, 20}, {4.8, 15.8}, {15.5, 5.1}, {18.9, 8.5}, {8.2, 19.2}}));
        p.drawLine(QPointF(13.3, 7.3), QPointF(16.7, 10.7));
        break;
    case MoneyIcon::eye:
    case MoneyIcon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve reaches only halfway to its control point: from y 12 with control 2.5
        // the lid peaks at 7.25, and the lower one at 16.75. The pupil, spanning 9 to 15, fits
        // between them.
        eye.quadTo(12, 2.5, 21.5, 12);
        eye.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == MoneyIcon::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case MoneyIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.8));
        break;
    case MoneyIcon::brokenImage:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawPolyline(QPolygonF({{3.5, 15}, {8, 11}, {11, 14}, {14, 10.5}, {20.5, 16}}));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
}

} // namespace

QPixmap moneyIconPixmap(MoneyIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) { draw(p, icon); });
}

QIcon moneyIcon(MoneyIcon icon, const QColor &colour, int size)
{
    // No pixel ratio is passed, so the default of 2.0 from the header applies.
    return QIcon(moneyIconPixmap(icon, size, colour));
}
