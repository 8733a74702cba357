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

// What one printed kitchen ticket carried, recorded once the printer took it. Only these
// units and cancellations count as sent: anything added while the ticket was printing stays
// pending for the next one.
struct KitchenSent
{
    struct Line
    {
        OrderItem item; // the line as the ticket read it
        qint64 sentQty = 0; // the line's units the kitchen has once the ticket is out

        friend bool operator==(const Line &, const Line &) = default;
    };
    QList<Line> lines;
    QList<qint64> cancelIds; // cancellations the ticket told the kitchen of, or made moot

    friend bool operator==(const KitchenSent &, const KitchenSent &) = default;

    // A ticket of what was new: every pending line up to its quantity, every unprinted
    // cancellation.
    static KitchenSent of(const KitchenDelta &delta)
    {
        KitchenSent sent;
        for (const KitchenDeltaLine &line : delta.lines)
            sent.lines.append({line.item, line.item.kitchenSentQty + line.qty});
        for (const KitchenCancel &cancel : delta.cancels)
            sent.cancelIds.append(cancel.id);
        return sent;
    }

    // A ticket of the whole order: every line in full. The order's present state replaces
    // the cancellations that were still unprinted when it was read.
    static KitchenSent ofWholeOrder(const QList<OrderItem> &items, const KitchenDelta &delta)
    {
        KitchenSent sent;
        for (const OrderItem &item : items)
            sent.lines.append({item, item.quantity});
        for (const KitchenCancel &cancel : delta.cancels)
            sent.cancelIds.append(cancel.id);
        return sent;
    }
};

// An order of today whose kitchen is out of date: it had something of the order, or a send of
// it was tried and no ticket carried it since, and it has not been told of units added
// (`unsentUnits`) or taken back (`takenBackUnits`).
struct KitchenPending
{
    qint64 orderId = 0;
    qint64 code = 0; // the order's number of its day
    OrderStatus status = OrderStatus::open;
    qint64 unsentUnits = 0;
    qint64 takenBackUnits = 0;
    bool sentBefore = false; // the kitchen had something of the order
    // Exactly what these counts are made of, as a ticket carrying them would record it: each
    // pending line up to its quantity as read, each unprinted cancellation by id. A dismissal
    // of what was shown marks this, not what the order holds by then.
    KitchenSent counted;

    friend bool operator==(const KitchenPending &, const KitchenPending &) = default;
};
