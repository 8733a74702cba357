#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/store_context.h"
#include "domain/actor.h"
#include "domain/label_set.h"
#include "domain/permission.h"

#include <QString>

#include <optional>

class AppDatabase;

// Helpers the parts of the order store share: the reads of an order and its lines, each inside
// its caller's transaction, and how an optional text is stored.
namespace order_detail {

// The order `orderId`; a missing one is a SingleRowError.
CafeOrder readOrder(AppDatabase &db, qint64 orderId);
// The lines of order `orderId` in id order.
SimpleSelect<OrderItemsDef> linesQuery(AppDatabase &db, qint64 orderId);
// The kitchen cancellations of order `orderId` not printed yet, in id order.
SimpleSelect<KitchenCancelsDef> unprintedCancelsQuery(AppDatabase &db, qint64 orderId);
// Whether some order matches `where`.
bool anyOrder(AppDatabase &db, const Expression &where);
// None for an empty text, as the order's optional texts are stored.
std::optional<QString> noneWhenEmpty(const QString &text);

} // namespace order_detail

// What the parts of the order store (OrderCart, OrderSettlement, KitchenLedger, OrderHistory)
// share: their context, the permission check, the open check, the approver as the staff table
// has them now, the kitchen's log of units taken back, and the shop's words.
class OrderStoreBase
{
protected:
    explicit OrderStoreBase(const StoreContext &ctx);

    std::optional<Actor> need(Permission permission) const;
    // The order, when it is open; else AppException.
    CafeOrder requireOpen(qint64 orderId) const;
    // Refuses an order that is not open.
    static void checkOpen(const CafeOrder &order);
    // The approver's account as it stands now, when it is still active; none otherwise.
    std::optional<Actor> activeApprover(const std::optional<Actor> &approver) const;
    // Logs `qty` units of `line` that the kitchen had and is to drop, inside the caller's
    // transaction.
    void logKitchenCancel(const OrderItem &line, qint64 qty);
    LabelSet labels() const { return ctx_.labels(); }

    StoreContext ctx_;
};
