#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/kitchen_delta.h"
#include "data/repositories/kitchen_ledger.h"
#include "data/repositories/order_cart.h"
#include "data/repositories/order_history.h"
#include "data/repositories/order_settlement.h"
#include "data/repositories/order_with_items.h"
#include "data/repositories/store_context.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The order store: every write to orders, order_items and kitchen_cancels goes through it.
// Each mutating call is one transaction; its refusals are AppExceptions and leave nothing
// written. Synchronous: it runs on the database worker (tests call it directly).
//
// It checks permissions, limits a cashier's history to their own orders of today and writes
// audit rows; on the internal context (the print service's instance) it checks nothing,
// limits nothing and audits nothing.
//
// It is one door to four parts, each with the contracts of its calls: OrderCart (opening,
// lines, discount), OrderSettlement (payment and voiding), KitchenLedger (what the kitchen was
// and is to be told) and OrderHistory (the history's reads).
class OrderRepository
{
public:
    // The context gives every stored time, "today", the shop's words and who acts.
    // `device`: the machine's own settings (see OrderCart).
    explicit OrderRepository(const StoreContext &ctx, DeviceStore *device = nullptr);

    // --- Opening, lines and discount (OrderCart)
    qint64 createOrder(
        const NewOrder &order = {}, EarlierOpening earlier = EarlierOpening::settleFirst)
    {
        return cart_.createOrder(order, earlier);
    }
    qint64 openTakeawayWith(const Product &product, const std::optional<ProductOption> &option,
        EarlierOpening earlier = EarlierOpening::settleFirst)
    {
        return cart_.openTakeawayWith(product, option, earlier);
    }
    void setDiscount(qint64 orderId, const std::optional<Actor> &approver, qint64 fixed,
        qint64 percent, const QString &reason)
    {
        cart_.setDiscount(orderId, approver, fixed, percent, reason);
    }
    void addItem(qint64 orderId, const Product &product, const std::optional<ProductOption> &option)
    {
        cart_.addItem(orderId, product, option);
    }
    void setItemQuantity(qint64 itemId, qint64 qty) { cart_.setItemQuantity(itemId, qty); }
    void changeItemQuantity(qint64 itemId, qint64 delta)
    {
        cart_.changeItemQuantity(itemId, delta);
    }
    void changeItemQuantity(qint64 orderId, qint64 itemId, qint64 delta)
    {
        cart_.changeItemQuantity(orderId, itemId, delta);
    }
    void removeItem(qint64 itemId) { cart_.removeItem(itemId); }
    void removeItem(qint64 orderId, qint64 itemId) { cart_.removeItem(orderId, itemId); }
    void setItemNote(qint64 itemId, const QString &note) { cart_.setItemNote(itemId, note); }
    void setItemNote(qint64 orderId, qint64 itemId, const QString &note)
    {
        cart_.setItemNote(orderId, itemId, note);
    }
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> watchOpenOrders() const
    {
        return cart_.watchOpenOrders();
    }
    std::unique_ptr<LiveQuery<CafeOrder>> watchOrder(qint64 orderId) const
    {
        return cart_.watchOrder(orderId);
    }
    std::unique_ptr<LiveQuery<QList<OrderItem>>> watchItems(qint64 orderId) const
    {
        return cart_.watchItems(orderId);
    }

    // --- Payment and voiding (OrderSettlement)
    qint64 pay(qint64 orderId, qint64 shownTotalVnd, PaymentMethod method,
        std::optional<qint64> cashReceivedVnd = std::nullopt,
        const std::optional<QString> &detail = std::nullopt)
    {
        return settlement_.pay(orderId, shownTotalVnd, method, cashReceivedVnd, detail);
    }
    std::unique_ptr<LiveQueryBase> watchPaymentReads(qint64 orderId) const
    {
        return settlement_.watchPaymentReads(orderId);
    }
    void voidOrder(qint64 orderId, const QString &reason,
        const std::optional<Actor> &approver = std::nullopt,
        StockOnVoid stock = StockOnVoid::restock)
    {
        settlement_.voidOrder(orderId, reason, approver, stock);
    }
    bool voidOpenOrder(qint64 orderId, const QString &reason)
    {
        return settlement_.voidOpenOrder(orderId, reason);
    }

    // --- The kitchen (KitchenLedger)
    KitchenDelta kitchenDelta(qint64 orderId) const { return kitchen_.kitchenDelta(orderId); }
    void markKitchenSent(qint64 orderId, const KitchenSent &sent)
    {
        kitchen_.markKitchenSent(orderId, sent);
    }
    void markKitchenSendStarted(qint64 orderId) { kitchen_.markKitchenSendStarted(orderId); }
    void dismissKitchenPending(qint64 orderId, const KitchenSent &shown)
    {
        kitchen_.dismissKitchenPending(orderId, shown);
    }
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> watchUnprintedCancels(qint64 orderId) const
    {
        return kitchen_.watchUnprintedCancels(orderId);
    }
    std::unique_ptr<LiveQuery<QList<KitchenPending>>> watchKitchenPending() const
    {
        return kitchen_.watchKitchenPending();
    }

    // --- History (OrderHistory)
    QList<CafeOrder> history(
        const QString &from, std::optional<OrderStatus> status, const QString &to) const
    {
        return history_.history(from, status, to);
    }
    OrderWithItems getOrder(qint64 orderId) const { return history_.getOrder(orderId); }

private:
    OrderCart cart_;
    OrderSettlement settlement_;
    KitchenLedger kitchen_;
    OrderHistory history_;
};
