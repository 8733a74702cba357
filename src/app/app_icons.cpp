/*
 * Draws the program's line icons from plain QPainter shapes, in coordinates laid out around the
 * point (12, 12) and kept within 0 to 24. An icon value picks its drawing routine, and the pixmap
 * function hands that choice to lineIconPixmap as a callback together with the size, colour and
 * pixel ratio. The routines set no pen, brush or scale themselves, so their look depends on the
 * painter they are given.
 */
#include "app/app_icons.h"

#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

void drawBack(QPainter &p)
{
    p.drawLine(QPointF(20, 12), QPointF(5, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
}

void drawPointOfSale(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 11, 18, 10), 2, 2); // the counter
    p.drawRect(QRectF(6, 3, 12, 5)); // the display
    p.drawLine(QPointF(12, 8), QPointF(12, 11)); // its stand
    // A point has no size of its own: the pen's width decides how large each key appears.
    for (qreal x : {7.5, 12.0, 16.5}) // keys
        p.drawPoint(QPointF(x, 15));
    p.drawLine(QPointF(7, 18), QPointF(17, 18)); // the drawer
}

void drawMenuBook(QPainter &p)
{
    // One continuous path: from the top of the spine around the left page to the bottom centre,
    // around the right page back to the top, and then down the spine. The last lineTo is therefore
    // the fold between the pages, not a closing edge.
    QPainterPath book;
    book.moveTo(12, 6);
    book.cubicTo(9, 4, 6, 4, 3, 5);
    book.lineTo(3, 19);
    book.cubicTo(6, 18, 9, 18, 12, 20);
    book.cubicTo(15, 18, 18, 18, 21, 19);
    book.lineTo(21, 5);
    book.cubicTo(18, 4, 15, 4, 12, 6);
    book.lineTo(12, 20);
    p.drawPath(book);
    p.drawLine(QPointF(6, 9), QPointF(9.5, 9.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(18, 9));
    p.drawLine(QPointF(6, 12.5), QPointF(9.5, 13));
    p.drawLine(QPointF(14.5, 13), QPointF(18, 12.5));
}

void drawSchedule(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14.5)}));
}

void drawInventory(QPainter &p)
{
    p.drawRect(QRectF(3, 4, 18, 5));
    p.drawRect(QRectF(4.5, 9, 15, 11));
    p.drawLine(QPointF(9.5, 13), QPointF(14.5, 13));
}

void drawWallet(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
    p.drawLine(QPointF(5, 6), QPointF(16, 3.5));
    p.drawRoundedRect(QRectF(14, 10.5, 7, 5), 1.5, 1.5);
    p.drawPoint(QPointF(17, 13));
}

void drawReceipt(QPainter &p)
{
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21);
    // Cuts the torn lower edge from right to left, each turn going up to 19.5 and back down to 21.
    // The first tooth runs through x 17.25 to 15.5 and the fourth through 6.75 to 5. Four teeth of
    // 3.5 make up the paper's width of 14, so closing the path draws a straight left edge; another
    // count needs another tooth width.
    for (int i = 0; i < 4; ++i) {
        paper.lineTo(19 - 1.75 - i * 3.5, 19.5);
        paper.lineTo(19 - 3.5 - i * 3.5, 21);
    }
    paper.closeSubpath();
    p.drawPath(paper);
    for (qreal y : {8.0, 12.0, 16.0})
        p.drawLine(QPointF(8, y), QPointF(16, y));
}

void drawBarChart(QPainter &p)
{
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.drawRect(QRectF(5, 12, 3, 9));
    p.drawRect(QRectF(10.5, 5, 3, 16));
    p.drawRect(QRectF(16, 9, 3, 12));
}

void drawSettings(QPainter &p)
{
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between tooth tops at radius 9.5 and gaps at 7.2.
    // The offset of 11.25 centres the first tooth on angle 0: step 0 spans -11.25 to 11.25, step 1
    // spans 11.25 to 33.75. Both meet at the same angle but different radii, so the line to the
    // next start forms the tooth's side.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = (i * 180.0 / teeth - 11.25) * M_PI / 180.0;
        const qreal r1 = (i % 2 == 0) ? 9.5 : 7.2;
        const qreal a2 = angle + 22.5 * M_PI / 180.0;
        const QPointF from(12 + r1 * qCos(angle), 12 + r1 * qSin(angle));
        const QPointF to(12 + r1 * qCos(a2), 12 + r1 * qSin(a2));
        if (i == 0)
            gear.moveTo(from);
        else
            gear.lineTo(from);
        gear.lineTo(to);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void drawWarning(QPainter &p)
{
    p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20.5), QPointF(2, 20.5)}));
    p.drawLine(QPointF(12, 9.5), QPointF(12, 14.5));
    p.drawPoint(QPointF(12, 17.5));
}

void drawError(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7), QPointF(12, 13));
    p.drawPoint(QPointF(12, 16.5));
}

void drawInfo(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.drawPoint(QPointF(12, 7.5));
}

void drawDocument(QPainter &p)
{
    p.drawPolygon(QPolygonF(
        {QPointF(5, 3), QPointF(14, 3), QPointF(19, 8), QPointF(19, 21), QPointF(5, 21)}));
    // The fold reuses both ends of the cut corner, (14, 3) and (19, 8), so it has to move with the
    // outline.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    p.drawLine(QPointF(8, 13), QPointF(16, 13));
    p.drawLine(QPointF(8, 17), QPointF(16, 17));
}

} // namespace

// There is no default case, so the compiler can warn when a new icon has no drawing; a value
// without a case draws nothing.
void drawAppIcon(QPainter &p, AppIcon icon)
{
    switch (icon) {
    case AppIcon::back:
        return drawBack(p);
    case AppIcon::pointOfSale:
        return drawPointOfSale(p);
    case AppIcon::menuBook:
        return drawMenuBook(p);
    case AppIcon::schedule:
        return drawSchedule(p);
    case AppIcon::inventory:
        return drawInventory(p);
    case AppIcon::wallet:
        return drawWallet(p);
    case AppIcon::receipt:
        return drawReceipt(p);
    case AppIcon::barChart:
        return drawBarChart(p);
    case AppIcon::settings:
        return drawSettings(p);
    case AppIcon::warning:
        return drawWarning(p);
    case AppIcon::error:
        return drawError(p);
    case AppIcon::info:
        return drawInfo(p);
    case AppIcon::document:
        return drawDocument(p);
    }
}

QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) { drawAppIcon(p, icon); });
}

// The icon holds a single pixmap, and QIcon does not enlarge it beyond its own size, so ask for
// the largest size needed.
QIcon appIcon(AppIcon icon, const QColor &colour, int size)
{
    return QIcon(appIconPixmap(icon, size, colour));
}
