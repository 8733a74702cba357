#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/order_store_base.h"
#include "data/repositories/order_with_items.h"

#include <QList>
#include <QString>

#include <optional>

// The orders as the history and the order detail read them, limited to a cashier's own orders
// of today. Part of the order store (OrderRepository).
class OrderHistory : private OrderStoreBase
{
public:
    explicit OrderHistory(const StoreContext &ctx);

    // Orders of the business dates from..to (both included), of one status or all, newest
    // first. A person without viewAllOrders gets only their own orders of today, whatever
    // the range. Refuses nobody signed in.
    QList<CafeOrder> history(
        const QString &from, std::optional<OrderStatus> status, const QString &to) const;

    // One order with its lines. A person without viewAllOrders may read only their own
    // orders of today. Refuses nobody signed in; a missing order is a SingleRowError.
    OrderWithItems getOrder(qint64 orderId) const;

private:
    // None (every order), or the person whose own orders of today are all they may read.
    std::optional<Actor> historyScope() const;
    QString today() const;
};
