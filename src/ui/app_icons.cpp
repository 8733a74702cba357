/*
 * Draws the program's icons as vector strokes and turns them into pixmaps and icons of a chosen
 * size and colour. appIcon calls appIconPixmap, which hands lineIconPixmap a callback; the
 * callback enters drawAppIcon, whose switch picks the drawing function for the value. Coordinates
 * lie within a square of 24 units with its middle at (12, 12), y growing downwards. The drawing
 * functions set neither pen nor brush, so line width, colour and fill are those of the painter
 * they receive. A new icon needs both a drawing function and a case in the switch.
 */
#include "ui/app_icons.h"

#include "ui/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using P = QPointF;


void drawBack(QPainter &p)
{
    // The shaft stops at x = 5, one unit short of the arrowhead's tip at x = 4, so its end does
    // not poke out past the point.
    p.drawLine(QPointF(20, 12), QPointF(5, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
}

void drawPointOfSale(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 11, 18, 10), 2, 2); // the counter
    p.drawRect(QRectF(6, 3, 12, 5)); // the display
    p.drawLine(QPointF(12, 8), QPointF(12, 11)); // its stand
    // A point has no size of its own: the pen's width and cap make the dot, here and in the other
    // icons that use drawPoint.
    for (qreal x : {7.5, 12.0, 16.5}) // keys
        p.drawPoint(QPointF(x, 15));
    p.drawLine(QPointF(7, 18), QPointF(17, 18)); // the drawer
}

void drawMenuBook(QPainter &p)
{
    // One path runs from the top of the spine round the left page to (12, 20), then round the
    // right page back to (12, 6); the last lineTo goes down again and draws the spine itself.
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
    // Tears the bottom edge into four teeth of 3.5 units, from right to left. For i = 0 the points
    // are (17.25, 19.5) and (15.5, 21); for i = 3 the second is (5, 21), exactly under the left
    // edge because 4 * 3.5 is the paper's width of 14. Another width needs another step or count.
    for (int i = 0; i < 4; ++i) {
        paper.lineTo(19 - 1.75 - i * 3.5, 19.5);
        paper.lineTo(19 - 3.5 - i * 3.5, 21);
    }
    // Closing draws the left edge, from (5, 21) up to (5, 3).
    paper.closeSubpath();
    p.drawPath(paper);
    for (qreal y : {8.0, 12.0, 16.0})
        p.drawLine(QPointF(8, y), QPointF(16, y));
}

void drawBarChart(QPainter &p)
{
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    // Top and height of each bar add up to 21, the y of the base line, so the bars stand on it: 12
    // + 9, 5 + 16, 9 + 12.
    p.drawRect(QRectF(5, 12, 3, 9));
    p.drawRect(QRectF(10.5, 5, 3, 16));
    p.drawRect(QRectF(16, 9, 3, 12));
}

// Builds the gear from 16 straight pieces of 22.5 degrees each, which alternate between an outer
// radius of 9.5 (a tooth) and an inner one of 7.2 (a gap).
void drawSettings(QPainter &p)
{
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // The 11.25 degrees taken off are half a piece, so tooth 0 runs from -11.25 to 11.25 and
        // points straight to the right. Piece 1 then covers 11.25 to 33.75 at the inner radius.
        const qreal angle = (i * 180.0 / teeth - 11.25) * M_PI / 180.0;
        const qreal r1 = (i % 2 == 0) ? 9.5 : 7.2;
        const qreal a2 = angle + 22.5 * M_PI / 180.0;
        const QPointF from(12 + r1 * qCos(angle), 12 + r1 * qSin(angle));
        const QPointF to(12 + r1 * qCos(a2), 12 + r1 * qSin(a2));
        // Only the first piece opens the path. For the others the line to `from` is the flank
        // between two radii: it starts where the previous piece ended, at the same angle but the
        // other radius.
        if (i == 0)
            gear.moveTo(from);
        else
            gear.lineTo(from);
        gear.lineTo(to);
    }
    // Draws the last flank, from the end of the sixteenth piece (inner radius, 348.75 degrees) to
    // the start of the first tooth, which lies at the same angle.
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

// This is drawError turned upside down about y = 12: the dot at 16.5 becomes 7.5 and the line from
// 7 to 13 becomes 11 to 17.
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
    // The fold meets both ends of the cut corner, (14, 3) and (19, 8); move these points together
    // with those of the outline.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    p.drawLine(QPointF(8, 13), QPointF(16, 13));
    p.drawLine(QPointF(8, 17), QPointF(16, 17));
}




// A small clock that scales with its radius, its hands being fractions of it. With centre (16.5,
// 16.5) and radius 4.5 the upright hand ends at (16.5, 13.8) and the other at (18.525, 17.85).
void drawClockHands(QPainter &p, P centre, qreal radius)
{
    p.drawEllipse(centre, radius, radius);
    p.drawPolyline(QPolygonF({P(centre.x(), centre.y() - radius * 0.6), centre,
        P(centre.x() + radius * 0.45, centre.y() + radius * 0.3)}));
}

void drawHistoryDocument(QPainter &p)
{
    // The outline stays open between (17, 10) and (13, 21): the clock covers 12 to 21 both ways,
    // and a closed page would run through it.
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
    // QPainter::drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, hence
    // the factor 16. This is the upper half of the ellipse, the shoulders under the head.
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
    // Scallops the lower edge from right to left. Each arc starts at the right end of its box and
    // sweeps clockwise through the bottom to the left end; arcTo takes whole degrees, not
    // sixteenths. It also joins the current point to the arc's start with a line, which bridges
    // the unit between the boxes at 17, 12 and 7, as from (17, 9) to (16, 9).
    for (qreal x : {17.0, 12.0, 7.0})
        awning.arcTo(QRectF(x - 0.0, 7, 4, 4), 0, -180);
    // The fourth scallop starts at (7, 9), where the third ended, and ends at (3, 9), where the
    // path began.
    awning.arcTo(QRectF(3, 7, 4, 4), 0, -180);
    p.drawPath(awning);
    // The walls start at y = 11, the lowest point the scallops reach.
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
    // Same tear as in drawReceipt with teeth of 3 units: 4 * 3 is the width of 12, so the last
    // point is (6, 22), under the left edge.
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
    // Three clockwise arcs make the outline: the left bulge from its bottom to its top, the large
    // middle one from 160 to 20 degrees over the top, and the right one from top to bottom. arcTo
    // bridges the gaps between them with straight lines, and closing the path draws the flat base
    // at y = 19. The order matters, since each arc continues from the one before.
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
    // The head is drawn level around its own middle and turned as a whole; a negative angle turns
    // it anticlockwise on screen. Without the restore the handle and the base line would be
    // shifted and turned too, and so would whatever the caller draws next.
    p.save();
    p.translate(11, 9);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-6, -3, 12, 6), 1, 1);
    p.drawLine(P(-6, -4.5), P(-6, 4.5));
    p.drawLine(P(6, -4.5), P(6, 4.5));
    p.restore();
    // Back in the icon's coordinates, the handle starts beside the middle of the head's lower
    // edge, which the turn puts at about (13.1, 11.1).
    p.drawLine(P(13.5, 11.5), P(20.5, 18.5));
    p.drawLine(P(3, 21), P(13, 21));
}

// Also the base of drawPersonOff, so a change here alters both icons.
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

// Has its own figure instead of drawPersonShape: the head sits three units further left and the
// body spans 1.5 to 16.5, which leaves the upper right corner to the plus sign.
void drawPersonAdd(QPainter &p)
{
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
    // The side button starts outside the rim: (18, 6) lies about 9.6 units from the centre of the
    // dial, whose radius is 8.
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
    // The shaft begins at x = 12, the right edge of the ring (7.5 + 4.5).
    p.drawPolyline(QPolygonF({P(12, 12), P(21, 12), P(21, 15.5)}));
    p.drawLine(P(17.5, 12), P(17.5, 15));
}

void drawCheckCircle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 9, 9);
    p.drawPolyline(QPolygonF({P(8, 12.5), P(11, 15.5), P(16.5, 9)}));
}

// Draws the same strokes as drawError in a separate function, so an edit to one does not reach the
// other.
void drawErrorCircle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 9, 9);
    p.drawLine(P(12, 7), P(12, 13));
    p.drawPoint(P(12, 16.5));
}

void drawRestore(QPainter &p)
{
    // The negative span runs clockwise: from 150 degrees, at the upper left, 300 degrees round to
    // 210, leaving a gap of 60 degrees on the left.
    p.drawArc(QRectF(4, 4, 16, 16), 150 * 16, -300 * 16);
    // The middle point of the arrowhead sits on the start of the arc, 12 + 8 * cos(150) = 5.07
    // across and 12 - 8 * sin(150) = 8 down. It has to move with the arc's box or start angle.
    p.drawPolyline(QPolygonF({P(3, 6), P(5.1, 8), P(8, 6.2)}));
    p.drawPolyline(QPolygonF({P(12, 8), P(12, 12), P(14.5, 14)}));
}

void drawMoreVertical(QPainter &p)
{
    for (qreal y : {5.5, 12.0, 18.5})
        p.drawEllipse(P(12, y), 0.9, 0.9);
}





void drawLock(QPainter &p)
{
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    // Starts at the left end of the box, (8, 7.5), where the left leg stops, and goes clockwise
    // over the top to (16, 7.5). A positive sweep would bend the shackle downwards.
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





void drawAddBox(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.drawLine(P(12, 7.5), P(12, 16.5));
    p.drawLine(P(7.5, 12), P(16.5, 12));
}

void drawSweep(QPainter &p)
{
    p.drawLine(P(14, 3), P(10.5, 11));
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
    // A cube seen from a corner: the hexagon is its outline, and the three edges added below meet
    // in the middle at (12, 12).
    p.drawPolygon(QPolygonF({P(12, 3), P(21, 7.5), P(21, 16.5), P(12, 21), P(3, 16.5), P(3, 7.5)}));
    p.drawPolyline(QPolygonF({P(3, 7.5), P(12, 12), P(21, 7.5)}));
    p.drawLine(P(12, 12), P(12, 21));
}

void drawSearch(QPainter &p)
{
    p.drawEllipse(P(10, 10), 6, 6);
    // (14.5, 14.5) is about 6.4 units from the lens's centre, just outside its radius of 6, so the
    // handle does not enter the glass.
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
    // The tail starts at the arrowhead's tip, (4, 9), then turns back in two curves that meet at
    // (20, 14.5).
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
    p.drawPolyline(QPolygonF({P(9, 6), P(9.5, 3.5), P(14.5, 3.5), P(15, 6)}));
    p.drawPolygon(QPolygonF({P(6, 6), P(18, 6), P(17, 21), P(7, 21)}));
    p.drawLine(P(10, 10), P(10, 17));
    p.drawLine(P(14, 10), P(14, 17));
}

void drawDownload(QPainter &p)
{
    p.drawLine(P(12, 3), P(12, 15));
    p.drawPolyline(QPolygonF({P(7, 10), P(12, 15), P(17, 10)}));
    p.drawPolyline(QPolygonF({P(4, 16), P(4, 20), P(20, 20), P(20, 16)}));
}

void drawTableRows(QPainter &p)
{
    p.drawRect(QRectF(P(3, 4), P(21, 20)));
    // Two lines split the height of 16 into three equal rows of about 5.33: 4 + 5.33 = 9.33 and 20
    // - 5.33 = 14.67.
    p.drawLine(P(3, 9.33), P(21, 9.33));
    p.drawLine(P(3, 14.67), P(21, 14.67));
}

void drawQrCode(QPainter &p)
{
    // Three finder squares with their centres, and a few modules in the fourth corner.
    for (const QPointF corner : {P(3, 3), P(14, 3), P(3, 14)}) {
        p.drawRect(QRectF(corner, QSizeF(7, 7)));
        // Half of the square's side of 7, so the dot falls in its middle whichever corner is
        // drawn.
        p.drawPoint(corner + P(3.5, 3.5));
    }
    p.drawLine(P(14, 14), P(17, 14));
    p.drawLine(P(20, 14), P(21, 14));
    p.drawLine(P(14, 17.5), P(14, 21));
    p.drawLine(P(17.5, 17.5), P(21, 17.5));
    p.drawLine(P(17.5, 21), P(21, 21));
}

void drawHourglass(QPainter &p)
{
    p.drawLine(P(6, 3), P(18, 3));
    p.drawLine(P(6, 21), P(18, 21));
    // Both halves pass through (12, 12), which forms the neck; the lower one mirrors the upper
    // about y = 12.
    p.drawPolyline(QPolygonF({P(7.5, 3), P(7.5, 7), P(12, 12), P(16.5, 7), P(16.5, 3)}));
    p.drawPolyline(QPolygonF({P(7.5, 21), P(7.5, 17), P(12, 12), P(16.5, 17), P(16.5, 21)}));
}

void drawCancelCircle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 9, 9);
    // The strokes reach 3.2 units each way from the centre, about 4.5 along the diagonal, which is
    // half the circle's radius.
    p.drawLine(P(8.8, 8.8), P(15.2, 15.2));
    p.drawLine(P(15.2, 8.8), P(8.8, 15.2));
}

void drawEdit(QPainter &p)
{
    p.drawPolygon(QPolygonF({P(4, 20), P(5, 15.5), P(16, 4.5), P(19.5, 8), P(8.5, 19)}));
    // Both ends lie on the pencil's long edges: x + y is 20.5 along the upper one and 27.5 along
    // the lower one. Moving the body without this line would leave it short of an edge or sticking
    // out.
    p.drawLine(P(13.5, 7), P(17, 10.5));
}

void drawUpload(QPainter &p)
{
    p.drawPolyline(QPolygonF({P(4, 15), P(4, 20), P(20, 20), P(20, 15)}));
    p.drawLine(P(12, 4), P(12, 16));
    p.drawPolyline(QPolygonF({P(7, 9), P(12, 4), P(17, 9)}));
}

void drawTune(QPainter &p)
{
    p.drawLine(P(3, 7), P(21, 7));
    p.drawLine(P(3, 17), P(21, 17));
    p.drawEllipse(QPointF(9, 7), 2.5, 2.5);
    p.drawEllipse(QPointF(15, 17), 2.5, 2.5);
}

void drawSync(QPainter &p)
{
    // Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, leave two gaps of 30 degrees
    // opposite each other.
    p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
    p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
    // The corner of each arrowhead sits on the start of its arc, at about (18.1, 8.5) and (5.9,
    // 15.5). The second head is the first turned half round the centre: each coordinate is 24
    // minus the other's.
    p.drawPolyline(QPolygonF({P(18.1, 4.5), P(18.1, 8.5), P(14.1, 8.5)}));
    p.drawPolyline(QPolygonF({P(5.9, 19.5), P(5.9, 15.5), P(9.9, 15.5)}));
}

// Repeats the outline of drawBackupCloud number for number, so a change of shape has to be made in
// both for the clouds to match.
void drawCloudOff(QPainter &p)
{
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.arcTo(QRectF(2, 11, 8, 8), 270, -180);
    cloud.arcTo(QRectF(5, 5, 11, 11), 160, -140);
    cloud.arcTo(QRectF(14, 10, 8, 9), 90, -180);
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(P(3, 3), P(21, 21));
}

void drawLink(QPainter &p)
{
    // A corner radius of 4 is half the height of 8, which makes the ends full half circles. The
    // two links touch at x = 12 and the bar crosses that point.
    p.drawRoundedRect(QRectF(2, 8, 10, 8), 4, 4);
    p.drawRoundedRect(QRectF(12, 8, 10, 8), 4, 4);
    p.drawLine(P(8, 12), P(16, 12));
}

// Three arcs over a dot, the signal of a wireless network.
void drawWifiArcs(QPainter &p)
{
    // The three boxes share the centre (12, 16), with radii 10, 6.5 and 3, and each arc covers the
    // quarter from 45 to 135 degrees, facing up. Changing a box's size means shifting its corner
    // by half as much to keep the arcs concentric.
    p.drawArc(QRectF(2, 6, 20, 20), 45 * 16, 90 * 16);
    p.drawArc(QRectF(5.5, 9.5, 13, 13), 45 * 16, 90 * 16);
    p.drawArc(QRectF(9, 13, 6, 6), 45 * 16, 90 * 16);
    p.drawEllipse(P(12, 19.5), 1, 1);
}

void drawWifi(QPainter &p)
{
    drawWifiArcs(p);
}

void drawWifiOff(QPainter &p)
{
    drawWifiArcs(p);
    p.drawLine(P(4, 3), P(20, 21));
}

} // namespace

// Draws the icon with the painter as it stands, so scale, pen and brush have to be set before the
// call. The switch has no default: a value without a case draws nothing, and compilers that check
// switches over enums can report it.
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
    case AppIcon::historyDocument:
        return drawHistoryDocument(p);
    case AppIcon::badge:
        return drawBadge(p);
    case AppIcon::storefront:
        return drawStorefront(p);
    case AppIcon::longReceipt:
        return drawLongReceipt(p);
    case AppIcon::categories:
        return drawCategories(p);
    case AppIcon::printer:
        return drawPrinter(p);
    case AppIcon::backupCloud:
        return drawBackupCloud(p);
    case AppIcon::network:
        return drawNetwork(p);
    case AppIcon::label:
        return drawLabel(p);
    case AppIcon::gavel:
        return drawGavel(p);
    case AppIcon::person:
        return drawPersonShape(p);
    case AppIcon::personOff:
        return drawPersonOff(p);
    case AppIcon::personAdd:
        return drawPersonAdd(p);
    case AppIcon::timer:
        return drawTimer(p);
    case AppIcon::percent:
        return drawPercent(p);
    case AppIcon::key:
        return drawKey(p);
    case AppIcon::checkCircle:
        return drawCheckCircle(p);
    case AppIcon::errorCircle:
        return drawErrorCircle(p);
    case AppIcon::restore:
        return drawRestore(p);
    case AppIcon::moreVertical:
        return drawMoreVertical(p);
    case AppIcon::lock:
        return drawLock(p);
    case AppIcon::devices:
        return drawDevices(p);
    case AppIcon::addBox:
        return drawAddBox(p);
    case AppIcon::sweep:
        return drawSweep(p);
    case AppIcon::plus:
        return drawPlus(p);
    case AppIcon::box:
        return drawBox(p);
    case AppIcon::search:
        return drawSearch(p);
    case AppIcon::checklist:
        return drawChecklist(p);
    case AppIcon::undo:
        return drawUndo(p);
    case AppIcon::calendar:
        return drawCalendar(p);
    case AppIcon::trash:
        return drawTrash(p);
    case AppIcon::download:
        return drawDownload(p);
    case AppIcon::tableRows:
        return drawTableRows(p);
    case AppIcon::qrCode:
        return drawQrCode(p);
    case AppIcon::hourglass:
        return drawHourglass(p);
    case AppIcon::cancelCircle:
        return drawCancelCircle(p);
    case AppIcon::edit:
        return drawEdit(p);
    case AppIcon::upload:
        return drawUpload(p);
    case AppIcon::tune:
        return drawTune(p);
    case AppIcon::sync:
        return drawSync(p);
    case AppIcon::cloudOff:
        return drawCloudOff(p);
    case AppIcon::link:
        return drawLink(p);
    case AppIcon::wifi:
        return drawWifi(p);
    case AppIcon::wifiOff:
        return drawWifiOff(p);
    }
}

QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal pixelRatio)
{
    // The callback captures `icon` by value, so it does not depend on this call's parameter
    // staying alive.
    return lineIconPixmap(size, colour, pixelRatio, [icon](QPainter &p) { drawAppIcon(p, icon); });
}

// Takes colour before size, the reverse of appIconPixmap. No pixel ratio is passed on, so the
// default of appIconPixmap applies. The icon holds a single pixmap, which QIcon can shrink but
// does not enlarge, so `size` should be the largest one it is shown at.
QIcon appIcon(AppIcon icon, const QColor &colour, int size)
{
    return QIcon(appIconPixmap(icon, size, colour));
}
