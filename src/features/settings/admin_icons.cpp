/*
 * Draws a set of small line icons as vector strokes and hands them out as pixmaps or as QIcon
 * objects. adminIcon goes through adminIconPixmap, which passes lineIconPixmap a callback; that
 * callback runs draw, which picks one drawing function for the icon. The coordinates lie on a grid
 * from 0 to 24 whatever pixel size is asked for. The drawing functions here set no pen, brush or
 * scale, so they depend on the state in which the painter reaches them.
 */
#include "features/settings/admin_icons.h"

#include "app/app_icons.h"
#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using P = QPointF;

void drawClockHands(QPainter &p, P centre, qreal radius)
{
    p.drawEllipse(centre, radius, radius);
    // The hands scale with the radius: for centre (16.5, 16.5) and radius 4.5 they run from (16.5,
    // 13.8) through the centre to about (18.5, 17.9).
    p.drawPolyline(QPolygonF({P(centre.x(), centre.y() - radius * 0.6), centre,
        P(centre.x() + radius * 0.45, centre.y() + radius * 0.3)}));
}

void drawHistoryDocument(QPainter &p)
{
    // The outline stays open at the lower right, between (13, 21) and (17, 10), where the clock
    // stands.
    p.drawPolyline(QPolygonF({P(13, 21), P(4, 21), P(4, 3), P(13, 3), P(17, 7), P(17, 10)}));
    p.drawLine(P(7, 9), P(12, 9));
    p.drawLine(P(7, 13), P(10, 13));
    drawClockHands(p, P(16.5, 16.5), 4.5);
}

void drawBadge(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 7, 18, 14), 2, 2);
    p.drawRoundedRect(QRectF(9.5, 3, 5, 5), 1, 1);
    p.drawEllipse(P(8.5, 13), 2, 2);
    // drawArc counts in sixteenths of a degree, hence the factor 16, while QPainterPath::arcTo in
    // the other icons takes whole degrees. A positive span runs counter-clockwise, so this is the
    // upper half of the ellipse.
    p.drawArc(QRectF(5, 15.5, 7, 5), 0, 180 * 16);
    p.drawLine(P(14, 12), P(18, 12));
    p.drawLine(P(14, 15.5), P(18, 15.5));
}

void drawStorefront(QPainter &p)
{
    QPainterPath awning;
    awning.moveTo(3, 9);
    awning.lineTo(4.5, 3.5);
    awning.lineTo(19.5, 3.5);
    awning.lineTo(21, 9);
    // The scallops run from right to left because the path has reached (21, 9). Each negative
    // sweep passes through the bottom of its box, and arcTo joins the gaps with straight lines:
    // the first arc ends at (17, 9) and the next starts at (16, 9).
    for (qreal x : {17.0, 12.0, 7.0})
        awning.arcTo(QRectF(x - 0.0, 7, 4, 4), 0, -180);
    // The last scallop ends at (3, 9), where the path began, so the awning needs no closeSubpath.
    awning.arcTo(QRectF(3, 7, 4, 4), 0, -180);
    p.drawPath(awning);
    p.drawPolyline(QPolygonF({P(5, 11), P(5, 21), P(19, 21), P(19, 11)}));
    p.drawRect(QRectF(8, 14, 4, 7));
    p.drawRect(QRectF(14, 14, 3, 3));
}

void drawLongReceipt(QPainter &p)
{
    QPainterPath paper;
    paper.moveTo(6, 2);
    paper.lineTo(18, 2);
    paper.lineTo(18, 22);
    // Four teeth, each 3 wide, cover the paper's width of 12: the first ends at (15, 22) and the
    // last at (6, 22), right below the starting corner. Changing the width means changing the
    // count or the step too.
    for (int i = 0; i < 4; ++i) {
        paper.lineTo(18 - 1.5 - i * 3, 20.5);
        paper.lineTo(18 - 3 - i * 3, 22);
    }
    paper.closeSubpath();
    p.drawPath(paper);
    for (qreal y : {6.0, 9.5, 13.0, 16.5})
        p.drawLine(P(9, y), P(15, y));
}

void drawCategories(QPainter &p)
{
    p.drawPolygon(QPolygonF({P(12, 2.5), P(17, 10.5), P(7, 10.5)}));
    p.drawEllipse(P(17, 17), 4, 4);
    p.drawRect(QRectF(3, 13, 8, 8));
}

void drawPrinter(QPainter &p)
{
    p.drawPolyline(QPolygonF({P(7, 8), P(7, 3), P(17, 3), P(17, 8)}));
    p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
    p.drawRect(QRectF(7, 14, 10, 7));
    p.drawPoint(P(17.5, 11));
}

void drawBackupCloud(QPainter &p)
{
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    // The three arcs go clockwise over the left, top and right bulges. arcTo links each to the one
    // before with a straight line, and closing the path draws the flat base from (18, 19) back to
    // (7, 19).
    cloud.arcTo(QRectF(2, 11, 8, 8), 270, -180);
    cloud.arcTo(QRectF(5, 5, 11, 11), 160, -140);
    cloud.arcTo(QRectF(14, 10, 8, 9), 90, -180);
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(P(12, 16.5), P(12, 11));
    p.drawPolyline(QPolygonF({P(9.5, 13.5), P(12, 11), P(14.5, 13.5)}));
}

void drawNetwork(QPainter &p)
{
    p.drawRect(QRectF(9, 3, 6, 5));
    p.drawRect(QRectF(2.5, 16, 6, 5));
    p.drawRect(QRectF(15.5, 16, 6, 5));
    p.drawLine(P(12, 8), P(12, 12));
    p.drawPolyline(QPolygonF({P(5.5, 16), P(5.5, 12), P(18.5, 12), P(18.5, 16)}));
}

void drawLabel(QPainter &p)
{
    p.drawPolygon(QPolygonF({P(3, 6), P(15, 6), P(21, 12), P(15, 18), P(3, 18)}));
    p.drawEllipse(P(14.5, 12), 1.2, 1.2);
}

void drawGavel(QPainter &p)
{
    // Only the head is drawn in the shifted and turned system; restore has to come before the
    // handle and the base, whose points are plain grid coordinates.
    p.save();
    p.translate(11, 9);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-6, -3, 12, 6), 1, 1);
    p.drawLine(P(-6, -4.5), P(-6, 4.5));
    p.drawLine(P(6, -4.5), P(6, 4.5));
    p.restore();
    p.drawLine(P(13.5, 11.5), P(20.5, 18.5));
    p.drawLine(P(3, 21), P(13, 21));
}

void drawPersonShape(QPainter &p)
{
    p.drawEllipse(P(12, 8), 4, 4);
    QPainterPath body;
    body.moveTo(4, 20);
    body.cubicTo(4, 15, 8, 14, 12, 14);
    body.cubicTo(16, 14, 20, 15, 20, 20);
    body.closeSubpath();
    p.drawPath(body);
}

void drawPersonOff(QPainter &p)
{
    drawPersonShape(p);
    p.drawLine(P(3, 3), P(21, 21));
}

void drawPersonAdd(QPainter &p)
{
    // The figure is centred on x = 9 instead of 12, with shoulders 15 wide instead of 16, which
    // leaves room for the plus sign around (19.5, 9).
    p.drawEllipse(P(9, 8), 4, 4);
    QPainterPath body;
    body.moveTo(1.5, 20);
    body.cubicTo(1.5, 15, 5, 14, 9, 14);
    body.cubicTo(13, 14, 16.5, 15, 16.5, 20);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(P(19.5, 6), P(19.5, 12));
    p.drawLine(P(16.5, 9), P(22.5, 9));
}

void drawTimer(QPainter &p)
{
    p.drawLine(P(9, 2.5), P(15, 2.5));
    p.drawEllipse(P(12, 13.5), 8, 8);
    p.drawLine(P(12, 13.5), P(12, 8.5));
    p.drawLine(P(18, 6), P(19.5, 4.5));
}

void drawPercent(QPainter &p)
{
    p.drawEllipse(P(7, 7), 3, 3);
    p.drawEllipse(P(17, 17), 3, 3);
    p.drawLine(P(19, 4), P(5, 20));
}

void drawKey(QPainter &p)
{
    p.drawEllipse(P(7.5, 12), 4.5, 4.5);
    p.drawPolyline(QPolygonF({P(12, 12), P(21, 12), P(21, 15.5)}));
    p.drawLine(P(17.5, 12), P(17.5, 15));
}

void drawCheckCircle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 9, 9);
    p.drawPolyline(QPolygonF({P(8, 12.5), P(11, 15.5), P(16.5, 9)}));
}

void drawErrorCircle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 9, 9);
    p.drawLine(P(12, 7), P(12, 13));
    // The dot's size comes from the pen's width and cap, as a point has no extent of its own.
    p.drawPoint(P(12, 16.5));
}

void drawRestore(QPainter &p)
{
    // Starts at 150 degrees and runs 300 degrees clockwise, leaving a gap of 60 degrees on the
    // left. The start lies at about (5.1, 8), which is the middle point of the arrowhead below, so
    // the two must move together.
    p.drawArc(QRectF(4, 4, 16, 16), 150 * 16, -300 * 16);
    p.drawPolyline(QPolygonF({P(3, 6), P(5.1, 8), P(8, 6.2)}));
    p.drawPolyline(QPolygonF({P(12, 8), P(12, 12), P(14.5, 14)}));
}

void drawMoreVertical(QPainter &p)
{
    for (qreal y : {5.5, 12.0, 18.5})
        p.drawEllipse(P(12, y), 0.9, 0.9);
}

void draw(QPainter &p, AdminIcon icon)
{
    // There is no default case: a value without a case here draws nothing, so a new icon needs its
    // own entry.
    switch (icon) {
    case AdminIcon::historyDocument:
        return drawHistoryDocument(p);
    case AdminIcon::badge:
        return drawBadge(p);
    case AdminIcon::storefront:
        return drawStorefront(p);
    case AdminIcon::longReceipt:
        return drawLongReceipt(p);
    case AdminIcon::categories:
        return drawCategories(p);
    case AdminIcon::printer:
        return drawPrinter(p);
    case AdminIcon::backupCloud:
        return drawBackupCloud(p);
    case AdminIcon::network:
        return drawNetwork(p);
    case AdminIcon::label:
        return drawLabel(p);
    case AdminIcon::info:
        return drawAppIcon(p, AppIcon::info);
    case AdminIcon::gavel:
        return drawGavel(p);
    case AdminIcon::document:
        return drawAppIcon(p, AppIcon::document);
    case AdminIcon::person:
        return drawPersonShape(p);
    case AdminIcon::personOff:
        return drawPersonOff(p);
    case AdminIcon::personAdd:
        return drawPersonAdd(p);
    case AdminIcon::timer:
        return drawTimer(p);
    case AdminIcon::percent:
        return drawPercent(p);
    case AdminIcon::key:
        return drawKey(p);
    case AdminIcon::checkCircle:
        return drawCheckCircle(p);
    case AdminIcon::errorCircle:
        return drawErrorCircle(p);
    case AdminIcon::restore:
        return drawRestore(p);
    case AdminIcon::moreVertical:
        return drawMoreVertical(p);
    }
}

} // namespace

QPixmap adminIconPixmap(AdminIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    // The callback holds its own copy of the icon value, so it does not refer back to this call's
    // parameter.
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) { draw(p, icon); });
}

QIcon adminIcon(AdminIcon icon, const QColor &colour, int size)
{
    // The icon holds a single pixmap, drawn at the header's default pixel ratio. QIcon does not
    // enlarge a pixmap beyond its own size, so pass the largest size that will be shown.
    return QIcon(adminIconPixmap(icon, size, colour));
}
