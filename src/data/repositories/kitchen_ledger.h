#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/kitchen_delta.h"
#include "data/repositories/order_store_base.h"

#include <QList>

#include <memory>

// What the kitchen has been told of each order and what it still has to be told: the units
// each line had at the kitchen, the cancellations of units taken back, and the sends started
// that no ticket has carried yet. Part of the order store (OrderRepository).
class KitchenLedger : private OrderStoreBase
{
public:
    explicit KitchenLedger(const StoreContext &ctx);

    // What the next kitchen ticket carries. Reads only; any order status; no permission. A
    // voided order has nothing left to make: only its unprinted cancellations.
    KitchenDelta kitchenDelta(qint64 orderId) const;

    // Records that a ticket went out, as far as it carried: each carried line counts as sent
    // up to what the ticket held (never above its present quantity), and each carried
    // cancellation as printed. Units carried for a line that was cut, removed or given a new
    // note while the ticket printed are logged as a cancellation, so the kitchen is told to
    // drop them; a renoted line stays pending under its new note. The same for every unit
    // carried beyond what the kitchen had when the order was voided meanwhile. Any order
    // status; no permission.
    void markKitchenSent(qint64 orderId, const KitchenSent &sent);

    // Records that a send of the order to the kitchen starts, before its ticket is read: should
    // it fail, or the program stop before the printer answers, the order stays pending
    // (watchKitchenPending) even when the kitchen never had anything of it, until a ticket
    // carries it (markKitchenSent) or a person dismisses it. Any order status; no permission
    // (the program's own step). A missing order is a SingleRowError.
    void markKitchenSendStarted(qint64 orderId);

    // Records that a person chose not to tell the kitchen what their reminder showed (they told
    // it some other way): exactly the lines and cancellations of `shown` (KitchenPending::
    // counted) count as told, as a ticket that carried them would, so no later ticket carries
    // them and nothing reminds of them again, on any machine and after a restart. Units added
    // or taken back since the reminder was read stay pending. Needs sell; any order status.
    void dismissKitchenPending(qint64 orderId, const KitchenSent &shown);

    // Live reads for the screens (created on the UI thread; no permission).
    // An order's kitchen cancellations not printed yet, in id order.
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> watchUnprintedCancels(qint64 orderId) const;
    // The orders the kitchen is owed something by (KitchenDebts), oldest first.
    std::unique_ptr<LiveQuery<QList<KitchenPending>>> watchKitchenPending() const;
};
