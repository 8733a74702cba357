/*
 * Paints one list row from its two ends inwards: the icon at the left, the amount at the right,
 * then title and subtitle in what remains between them. The amount is measured first because its
 * width decides where the texts are cut.
 */
#include "ui/amount_row.h"

#include "ui/text_fitting.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

constexpr int kPadX = 16;
constexpr int kGap = 16;

} // namespace

void paintAmountRow(
    QPainter *painter, const QStyleOptionViewItem &option, const AmountRow &content, bool last)
{
    const QRect row = option.rect;
    const QColor variant(scheme::onSurfaceVariant);

    // The font and pen set below are undone by restore(), so the caller's painter comes back as it
    // was.
    painter->save();
    const QRect icon(row.left() + kPadX, row.top() + (row.height() - content.iconSize) / 2,
        content.iconSize, content.iconSize);
    painter->drawPixmap(icon, content.icon);

    const QFont amountFont = rowFont(option.font, 16, QFont::Bold, struckWhen(content.voided));
    // Measured with the same bold font it is drawn in; another font would give the wrong width.
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(content.amount) + 4;
    const QRect amountRect(row.right() - kPadX - amountWidth, row.top(), amountWidth, row.height());
    painter->setFont(amountFont);
    painter->setPen(content.voided ? variant : QColor(scheme::onSurface));
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, content.amount);

    // QRect::right() is the last pixel inside, hence the + 1: with the row at 0 and a 26 pixel
    // icon, right() is 41 and the texts start at 58.
    const int textLeft = icon.right() + 1 + kGap;
    // In a 400 pixel row with an amount 84 wide, the amount starts at 299 and the texts get 299 -
    // 16 - 58 = 225. A very long amount still leaves them 40.
    const int textWidth = std::max(40, amountRect.left() - kGap - textLeft);
    const QFont titleFont
        = rowFont(option.font, 15, QFont::Medium, struckWhen(content.titleStruck));
    const QFont subtitleFont = rowFont(option.font, 13);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = QFontMetrics(subtitleFont).height();
    // Centres both lines and the 2 pixels between them as one block: heights 20 and 17 in a 60
    // pixel row start 10 below its top.
    const int top = row.top() + (row.height() - titleHeight - subtitleHeight - 2) / 2;
    painter->setFont(titleFont);
    painter->setPen(QColor(scheme::onSurface));
    painter->drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(content.title, Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(variant);
    painter->drawText(QRect(textLeft, top + titleHeight + 2, textWidth, subtitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subtitleFont).elidedText(content.subtitle, Qt::ElideRight, textWidth));

    if (!last) {
        painter->setPen(QColor(scheme::outlineVariant));
        painter->drawLine(content.dividerUnderText ? textLeft : row.left(), row.bottom(),
            row.right(), row.bottom());
    }
    painter->restore();
}
