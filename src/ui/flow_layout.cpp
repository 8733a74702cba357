/*
 * Wraps items into lines by their size hints. Both heightForWidth and setGeometry go through
 * arrange, the first only measuring and the second also placing, so the height promised for a
 * width matches the lines laid out at that width. The size hint assumes a single line, the minimum
 * size a single item.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : ItemListLayout(parent, spacing)
{ }

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // Any item may end up alone on a line, so the widest and the tallest minimum set the bounds.
    QSize size;
    for (const QLayoutItem *item : items())
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items()) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QList<QLayoutItem *> &placed = items();
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int top = area.top();
    qsizetype lineStart = 0;
    while (lineStart < placed.size()) {
        // Gather the items that fit on this line (at least one).
        int lineWidth = 0;
        int lineHeight = 0;
        qsizetype lineEnd = lineStart;
        for (; lineEnd < placed.size(); ++lineEnd) {
            const QLayoutItem *item = placed.at(lineEnd);
            // An empty item, such as a hidden widget, takes neither width nor gap, yet the line's
            // range still runs past it.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            const int needed = lineWidth + (lineWidth > 0 ? gap : 0) + hint.width();
            // With 100 wide and a gap of 8, items of 40 and 50 need 98 and fit; a third of 30
            // needs 136 and wraps. The lineWidth test lets an item wider than the area have its
            // own line, so the outer loop moves on.
            if (lineWidth > 0 && needed > area.width())
                break;
            lineWidth = needed;
            lineHeight = std::max(lineHeight, hint.height());
        }
        if (apply) {
            int x = area.left();
            for (qsizetype i = lineStart; i < lineEnd; ++i) {
                QLayoutItem *item = placed.at(i);
                if (item->isEmpty())
                    continue;
                const QSize hint = item->sizeHint();
                const int width = std::min(hint.width(), area.width());
                // A 24 high item on a 40 high line starts 8 below the line's top.
                item->setGeometry(
                    QRect(x, top + (lineHeight - hint.height()) / 2, width, hint.height()));
                x += width + gap;
            }
        }
        top += lineHeight;
        lineStart = lineEnd;
        if (lineStart < placed.size())
            top += gap;
    }
    // The difference already holds the top margin, so only the bottom one is added: lines of 20
    // and 30 with a gap of 8 and no margins give 58.
    return top - rect.top() + contentsMargins().bottom();
}
