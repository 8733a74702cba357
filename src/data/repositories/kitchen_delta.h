#pragma once

#include "data/db/tables/table_classes.h"

#include <QList>

// One line of the next kitchen ticket: the units of an order line not yet sent.
struct KitchenDeltaLine
{
    OrderItem item;
    qint64 qty = 0; // quantity - kitchenSentQty, at least 1
    bool isAddition = false; // part of the line went to the kitchen before

    friend bool operator==(const KitchenDeltaLine &, const KitchenDeltaLine &) = default;
};

// What the next kitchen ticket of an order carries.
struct KitchenDelta
{
    QList<KitchenDeltaLine> lines; // in line id order
    QList<KitchenCancel> cancels; // the unprinted cancellations, in id order
    // The kitchen has had something of this order before: a line with sent units, or any
    // cancellation, printed or not.
    bool sentBefore = false;

    bool isEmpty() const { return lines.isEmpty() && cancels.isEmpty(); }
};
