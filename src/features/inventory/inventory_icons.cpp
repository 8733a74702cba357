/*
 * Draws the pictograms of the stock screens with QPainter and hands them out as pixmaps or icons.
 * A request goes through stockIconPixmap, which passes a few values on to the admin and app icon
 * sets and gives the rest to lineIconPixmap with a callback that picks one of the small drawing
 * functions. Their coordinates lie between 3 and 21 on both axes, and none of them sets a pen or
 * brush, so the look of the strokes depends on the painter they receive.
 */
#include "features/inventory/inventory_icons.h"

#include "app/app_icons.h"
#include "features/settings/admin_icons.h"
#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using P = QPointF;

void drawAddBox(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.drawLine(P(12, 7.5), P(12, 16.5));
    p.drawLine(P(7.5, 12), P(16.5, 12));
}

void drawSweep(QPainter &p)
{
    p.drawLine(P(14, 3), P(10.5, 11));
    // The shape widens downwards, from 9 units at the top (6 to 15) to 13 at the bottom (4 to 17).
    p.drawPolygon(QPolygonF({P(6, 11), P(15, 11), P(17, 21), P(4, 21)}));
    p.drawLine(P(8.5, 15), P(8, 21));
    p.drawLine(P(12.5, 15), P(13, 21));
}

void drawPlus(QPainter &p)
{
    p.drawLine(P(12, 5), P(12, 19));
    p.drawLine(P(5, 12), P(19, 12));
}

void drawBox(QPainter &p)
{
    p.drawPolygon(QPolygonF({P(12, 3), P(21, 7.5), P(21, 16.5), P(12, 21), P(3, 16.5), P(3, 7.5)}));
    // These three edges meet at (12, 12), which turns the flat hexagon into a box seen from a
    // corner.
    p.drawPolyline(QPolygonF({P(3, 7.5), P(12, 12), P(21, 7.5)}));
    p.drawLine(P(12, 12), P(12, 21));
}

void drawSearch(QPainter &p)
{
    p.drawEllipse(P(10, 10), 6, 6);
    // The handle starts about 6.4 units from the centre (4.5 across and 4.5 down), just outside
    // the radius of 6, so it does not run into the circle.
    p.drawLine(P(14.5, 14.5), P(20, 20));
}

void drawChecklist(QPainter &p)
{
    p.drawPolyline(QPolygonF({P(3, 7), P(5, 9), P(8.5, 5)}));
    p.drawPolyline(QPolygonF({P(3, 16), P(5, 18), P(8.5, 14)}));
    p.drawLine(P(12, 7), P(21, 7));
    p.drawLine(P(12, 16), P(21, 16));
}

void drawUndo(QPainter &p)
{
    p.drawPolyline(QPolygonF({P(8, 5), P(4, 9), P(8, 13)}));
    // A path is needed here because a polyline cannot bend. It starts at the arrow's tip (4, 9),
    // and the two curves meet at (20, 14.5) before the line runs back left.
    QPainterPath path;
    path.moveTo(4, 9);
    path.lineTo(14, 9);
    path.cubicTo(18, 9, 20, 12, 20, 14.5);
    path.cubicTo(20, 17, 18, 20, 14, 20);
    path.lineTo(9, 20);
    p.drawPath(path);
}

void drawCalendar(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
    p.drawLine(P(3, 10), P(21, 10));
    p.drawLine(P(8, 3), P(8, 7));
    p.drawLine(P(16, 3), P(16, 7));
}

void drawTrash(QPainter &p)
{
    p.drawLine(P(4, 6), P(20, 6));
    // Both ends of the handle sit at y = 6, on the line of the lid.
    p.drawPolyline(QPolygonF({P(9, 6), P(9.5, 3.5), P(14.5, 3.5), P(15, 6)}));
    p.drawPolygon(QPolygonF({P(6, 6), P(18, 6), P(17, 21), P(7, 21)}));
    p.drawLine(P(10, 10), P(10, 17));
    p.drawLine(P(14, 10), P(14, 17));
}

} // namespace

QPixmap stockIconPixmap(StockIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    // These values reuse drawings of the other icon sets and return early; the others fall through
    // to the shapes above.
    switch (icon) {
    case StockIcon::checkCircle:
        return adminIconPixmap(AdminIcon::checkCircle, size, colour, pixelRatio);
    case StockIcon::warning:
        return appIconPixmap(AppIcon::warning, size, colour, pixelRatio);
    case StockIcon::info:
        return appIconPixmap(AppIcon::info, size, colour, pixelRatio);
    case StockIcon::more:
        return adminIconPixmap(AdminIcon::moreVertical, size, colour, pixelRatio);
    default:
        break;
    }
    // A value that the first switch lets through needs a case here as well, or the callback
    // returns without drawing a stroke.
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) {
        switch (icon) {
        case StockIcon::addBox:
            return drawAddBox(p);
        case StockIcon::sweep:
            return drawSweep(p);
        case StockIcon::plus:
            return drawPlus(p);
        case StockIcon::box:
            return drawBox(p);
        case StockIcon::search:
            return drawSearch(p);
        case StockIcon::checklist:
            return drawChecklist(p);
        case StockIcon::undo:
            return drawUndo(p);
        case StockIcon::calendar:
            return drawCalendar(p);
        case StockIcon::trash:
            return drawTrash(p);
        default:
            return;
        }
    });
}

QIcon stockIcon(StockIcon icon, const QColor &colour, int size)
{
    // No pixel ratio is passed, so the default of 2.0 from the header applies.
    return QIcon(stockIconPixmap(icon, size, colour));
}
