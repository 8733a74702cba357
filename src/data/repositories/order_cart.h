#pragma once

#include "data/repositories/app_setting_read.h"

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/order_store_base.h"
#include "data/repositories/order_with_items.h"
#include "data/repositories/unknown_opening.h"
#include "domain/order_calculator.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What an opening does with an earlier opening of the same kind whose outcome was not known:
// settles it first (the default), or, the person having chosen to open another, sets it aside.
enum class EarlierOpening { settleFirst, setAside };

// An open order as the cart builds it: its opening, its lines and its discount, with the
// totals that follow from them. Part of the order store (OrderRepository).
class OrderCart : private OrderStoreBase
{
public:
    // `device`: the machine's own settings, where an opening whose outcome was not known waits
    // across restarts (memory only without).
    explicit OrderCart(const StoreContext &ctx, DeviceStore *device = nullptr);

    // Every opening first settles an earlier one of this person's that the same opening could
    // repeat (UnknownOpening::mayBeRepeatedBy) and whose outcome was not known: it asks the
    // host what became of it, or, where the host cannot tell, finds it by its own rows (this
    // person's order of that kind, created while it ran, with a tap's line). Found still open,
    // that order's id is returned and nothing is opened; not stored, the opening goes on; still
    // not known, an opening without a table is refused with OpeningNotKnownException (a table
    // has one open order at most: its own check refuses a second). With
    // EarlierOpening::setAside the earlier one is forgotten first. An opening whose own outcome
    // is not known (LinkLost) is kept in its place until settled.

    // Opens an order numbered after the largest number of today's business date; returns
    // its id. Needs sell. Refuses, in this order: a dine-in order without a table, a table
    // on a take-away or delivery order, a delivery-app name over 40 units after cleaning
    // (any channel), a delivery order without one, and a table that already has an open
    // order. The app name is stored for delivery orders only. A table id that names no
    // table fails on the foreign key (a database error).
    qint64 createOrder(
        const NewOrder &order = {}, EarlierOpening earlier = EarlierOpening::settleFirst);

    // Opens a take-away order holding one unit of `product` (with `option`), as createOrder
    // and addItem one after the other would, but as one transaction: the order is stored with
    // its line or not at all, never empty. Returns its id. Needs sell; refuses a line total
    // over maxOrderAmountVnd ("Số tiền quá lớn.").
    qint64 openTakeawayWith(const Product &product, const std::optional<ProductOption> &option,
        EarlierOpening earlier = EarlierOpening::settleFirst);

    // Replaces the discount of an open order and recomputes its totals. Needs sell.
    // Refuses a percent outside 0..100, a negative fixed amount, an order not open, and a
    // reason over 60 units after cleaning. For a role without discountAnyPercent, a change
    // whose effective percent exceeds the cashier threshold and whose amount grows throws
    // ApprovalRequiredException unless `approver` holds approveDiscount; an approval is
    // audited as discount_approved. The reason is stored only with a discount.
    void setDiscount(qint64 orderId, const std::optional<Actor> &approver, qint64 fixed,
        qint64 percent, const QString &reason);

    // Adds one unit of `product` (with `option`) to an open order: to the identical line
    // without note when there is one, else as a new line. Needs sell. Refuses an order not
    // open and a line total over maxOrderAmountVnd ("Số tiền quá lớn.").
    void addItem(
        qint64 orderId, const Product &product, const std::optional<ProductOption> &option);

    // Sets a line's quantity; 0 or less removes the line. Units taken back from what the
    // kitchen was sent are logged as a kitchen cancellation. Needs sell. Refuses an order not
    // open, an amount too large, and, for a role without discountAnyPercent, a change that
    // pushes the effective discount above the threshold and above where it was
    // (ApprovalRequiredException, with no approval path).
    void setItemQuantity(qint64 itemId, qint64 qty);

    // Changes a line's quantity by `delta` from what it holds when the change runs, so that
    // quick taps queued one after another each count; at 0 or less the line is removed, as by
    // setItemQuantity, with the same refusals. A line already gone changes nothing: a tap queued
    // behind the one that removed it takes nothing more off.
    void changeItemQuantity(qint64 itemId, qint64 delta);
    // The same for a line of order `orderId`, as the cart shows it: the order and its lines are
    // read as the cart's own lists read them, so that a LAN client sends the change with the
    // checks of what it showed and waits for one crossing. A line not (or no longer) in that
    // order changes nothing.
    void changeItemQuantity(qint64 orderId, qint64 itemId, qint64 delta);

    // Removes a line, as setItemQuantity with 0; a line already gone changes nothing.
    void removeItem(qint64 itemId);
    void removeItem(qint64 orderId, qint64 itemId);

    // Sets a line's note (cleaned; empty removes it). A changed note sends the whole line to
    // the kitchen again and logs a cancellation of what it had under the old note; a line
    // that becomes identical to another merges into it. Needs sell. Refuses a note over 100
    // units (before the line is read) and an order not open.
    void setItemNote(qint64 itemId, const QString &note);
    // The same for a line of order `orderId`, read as the cart shows it (changeItemQuantity).
    void setItemNote(qint64 orderId, qint64 itemId, const QString &note);

    // Live reads for the screens (created on the UI thread; no permission).
    // Open orders, oldest first.
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> watchOpenOrders() const;
    // One order; a missing row is the query's error.
    std::unique_ptr<LiveQuery<CafeOrder>> watchOrder(qint64 orderId) const;
    // An order's lines in id order.
    std::unique_ptr<LiveQuery<QList<OrderItem>>> watchItems(qint64 orderId) const;

private:
    // Runs `open`, the opening `asked`, after settling an earlier one it could repeat (see
    // createOrder); returns the order it opened, or the earlier one found.
    qint64 openSettlingTheEarlier(UnknownOpening asked, EarlierOpening earlier,
        const std::function<qint64()> &open);
    // The order the earlier opening made, when it was stored; none when it was not; throws
    // OpeningNotKnownException while that cannot be told.
    std::optional<CafeOrder> settle(const UnknownOpening &earlier);
    // The orders that answer to `earlier` by their own rows.
    QList<CafeOrder> ordersMadeBy(const UnknownOpening &earlier);
    // A new order's row, numbered by its insert, created now by `actor`.
    OrdersCompanion newOrderRow(SalesChannel channel, const QString &deliveryApp,
        std::optional<qint64> tableId, const std::optional<Actor> &actor) const;
    // requireOpen with the order's lines.
    OrderWithItems readOpenWithLines(qint64 orderId) const;
    // A line with its order and all the order's lines.
    struct LineInOrder
    {
        OrderItem line;
        OrderWithItems current;
        // The discount threshold, read with them for a seller held to it.
        std::optional<AppSettingFetch> threshold;
    };
    // Line `itemId` of order `orderId` with that order's lines, and the discount threshold when
    // `actor` is held to it; none when the line is not in it. Refuses an order that is not open.
    std::optional<LineInOrder> readLineInOpenOrder(qint64 orderId, qint64 itemId,
        const std::optional<Actor> &actor = std::nullopt) const;
    // Stores subtotal_vnd and total_vnd from the order's discount and its lines as they now
    // stand in this transaction (kept in hand by the caller, not read again); returns them.
    OrderTotals storeTotals(const CafeOrder &order, const QList<OrderItem> &lines);
    // Whether `actor` is held to the cashier discount threshold.
    static bool isHeldToThreshold(const std::optional<Actor> &actor);
    int discountThreshold() const;
    // Throws ApprovalRequiredException when the new discount needs an approver that
    // `approver` is not; audits the approval when one was needed and given.
    void checkDiscountApproval(const CafeOrder &order, const Actor &seller,
        const std::optional<Actor> &approver, qint64 fixed, qint64 percent);
    // Refuses a line change that pushed the effective discount over the threshold.
    void guardDiscountAfterLineChange(
        const CafeOrder &before, const OrderTotals &after, const AppSettingFetch &threshold);
    // Sets the line read to `qty` (0 or less removes it) inside the caller's transaction: logs
    // what the kitchen loses, keeps the totals and guards the discount for `actor`.
    void applyQuantity(const LineInOrder &read, qint64 qty, const std::optional<Actor> &actor);

    UnknownOpenings openings_;
};
