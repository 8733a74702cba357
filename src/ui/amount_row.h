#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

// One painted row of a list of amounts (orders, vouchers): an icon at the start, a title over
// a subtitle, the amount in bold at the end.
struct AmountRow
{
    QPixmap icon;
    int iconSize = 26;
    QString title;
    QString subtitle;
    QString amount;
    // A voided row has its amount struck through and dimmed; `titleStruck` strikes the title too.
    bool voided = false;
    bool titleStruck = false;
    // The line under the row begins under the texts rather than at the row's start.
    bool dividerUnderText = false;
};

// Paints `row` in `option.rect`, both texts cut with "…" to the room left by the amount, and a
// thin line under it unless `last`. Hover and focus shading are the delegate's own.
void paintAmountRow(
    QPainter *painter, const QStyleOptionViewItem &option, const AmountRow &row, bool last);
