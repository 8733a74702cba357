/*
 * Measures, wraps and cuts text for painted rows. Both wrapping functions let QTextLayout break
 * the lines one at a time, each needing its width set before its length or height is read; one
 * returns the lines as a string, the other their total height.
 */
#include "ui/text_fitting.h"

#include "ui/theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <cmath>

QString fitInLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last allowed line all the remaining text is elided, not just that line's share:
        // with `lines` 2 this happens once one line is stored. Text that fits comes back without
        // "…".
        if (shown.size() == lines - 1) {
            shown << QFontMetrics(font).elidedText(
                text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(u'\n');
}

qreal textScale(const QFont &font)
{
    // pixelSize() is -1 for a font sized in points, so the resolved font is asked instead.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return qreal(std::max(pixels, 1)) / kBodyPixelSize;
}

QFont rowFont(QFont base, int pixels, QFont::Weight weight, FontLook look)
{
    base.setPixelSize(pixels);
    base.setWeight(weight);
    // Set either way, so a strike-out or slant already in `base` does not leak through.
    base.setStrikeOut(look == FontLook::struck);
    base.setItalic(look == FontLook::italic);
    return base;
}

int layOutWrapped(QPainter *painter, const QString &text, const QFont &font, const QRect &area)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, area.topLeft());
    // Rounded up so that a fraction of a pixel is not cut off: 40.2 gives 41.
    return int(std::ceil(height));
}
