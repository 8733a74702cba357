#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/kitchen_delta.h"
#include "data/repositories/store_context.h"
#include "data/repositories/order_with_items.h"
#include "domain/app_exception.h"
#include "domain/order_calculator.h"
#include "domain/permission.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>


// Where a new order is served. No channel means dine-in with a table, take-away without.
struct NewOrder
{
    std::optional<SalesChannel> channel {};
    std::optional<QString> deliveryApp {};
    std::optional<qint64> tableId {};
};

// A payment refused because the order's total is no longer the one the cashier confirmed:
// `totalVnd` is the total the order has now, for the payment to be asked for again.
class OrderTotalChanged : public AppException
{
public:
    explicit OrderTotalChanged(qint64 totalVnd);
    qint64 totalVnd() const { return totalVnd_; }

private:
    qint64 totalVnd_;
};

// What becomes of the stock of a paid order when it is voided: the ingredients go back into
// stock, or go back and are written off at once because the goods were already made.
enum class StockOnVoid { restock, waste };

// The order store: every write to orders, order_items and kitchen_cancels goes through it.
// Each mutating call is one transaction; its refusals are AppExceptions and leave nothing
// written. Synchronous: it runs on the database worker (tests call it directly).
//
// It checks permissions, limits a cashier's history to their own orders of today and writes
// audit rows; on the internal context (the print service's instance) it checks nothing,
// limits nothing and audits nothing.
class OrderRepository
{
public:
    // The context gives every stored time, "today", the shop's words and who acts.
    explicit OrderRepository(const StoreContext &ctx);

    // Opens an order numbered after the largest number of today's business date; returns
    // its id. Needs sell. Refuses, in this order: a dine-in order without a table, a table
    // on a take-away or delivery order, a delivery-app name over 40 units after cleaning
    // (any channel), a delivery order without one, and a table that already has an open
    // order. The app name is stored for delivery orders only. A table id that names no
    // table fails on the foreign key (a database error).
    qint64 createOrder(const NewOrder &order = {});

    // Opens a take-away order holding one unit of `product` (with `option`), as createOrder
    // and addItem one after the other would, but as one transaction: a tap whose answer is
    // lost leaves the order with its line or nothing, never an empty order. Returns its id.
    // Needs sell; refuses a line total over maxOrderAmountVnd ("Số tiền quá lớn.").
    qint64 openTakeawayWith(const Product &product, const std::optional<ProductOption> &option);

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

    // Removes a line, as setItemQuantity with 0; a line already gone changes nothing.
    void removeItem(qint64 itemId);

    // Sets a line's note (cleaned; empty removes it). A changed note sends the whole line to
    // the kitchen again and logs a cancellation of what it had under the old note; a line
    // that becomes identical to another merges into it. Needs sell. Refuses a note over 100
    // units (before the line is read) and an order not open.
    void setItemNote(qint64 itemId, const QString &note);

    // Records the payment of an open order; returns the change in đồng (received − total for
    // cash, else 0), which is not stored. Needs sell. Refuses, in this order: an order not
    // open, an order without lines, a total other than `shownTotalVnd`, the total the cashier
    // was shown (OrderTotalChanged: the order changed since), cash below the total,
    // and a detail over 40 units after cleaning (for every method, though only card, e-wallet
    // and other store it). Cash stores
    // the amount received, the total when none is given; transfer stores neither amount nor
    // detail. Ties the order to the open shift, if any. No audit row.
    //
    // From the tracking start, the order's recipes leave stock in the same transaction. A
    // deduction that fails leaves none of its movements and the payment stands; but when the
    // failure took the database's whole transaction with it, the call throws and nothing is
    // paid.
    qint64 pay(qint64 orderId, qint64 shownTotalVnd, PaymentMethod method,
        std::optional<qint64> cashReceivedVnd = std::nullopt,
        const std::optional<QString> &detail = std::nullopt);

    // Voids an open or paid order with `reason` (trimmed; required, of any length). Needs
    // voidUnpaidOrder. Refuses, in this order: an empty reason, an order already voided, and
    // a paid order when neither the signed-in person nor `approver` holds voidPaidOrder
    // (ApprovalRequiredException). The voider is the signed-in person, or the approver who
    // stood in for them on a paid order. Payment columns stay; the order keeps its own shift,
    // or takes the open one. A missing order is a SingleRowError. Voiding an open order logs
    // the units its lines had at the kitchen as cancellations, so the kitchen is told to drop
    // them (a paid order was served: nothing goes back to the kitchen).
    //
    // A paid order's sale movements are given back (with `waste` also written off) in the
    // same transaction, under the same failure rule as pay's deduction. Audits order_voided,
    // naming the signed-in person as proposer when an approver stood in.
    void voidOrder(qint64 orderId, const QString &reason,
        const std::optional<Actor> &approver = std::nullopt,
        StockOnVoid stock = StockOnVoid::restock);

    // Voids an order the cart still shows as open, as voidOrder without approver: refuses an
    // empty reason, then an order that is no longer open ("Đơn không còn ở trạng thái mở."),
    // so an order paid meanwhile on another machine is never voided from the cart. Returns
    // whether the kitchen has cancellations of the order still to be printed.
    bool voidOpenOrder(qint64 orderId, const QString &reason);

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
    // Open orders, oldest first.
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> watchOpenOrders() const;
    // One order; a missing row is the query's error.
    std::unique_ptr<LiveQuery<CafeOrder>> watchOrder(qint64 orderId) const;
    // An order's lines in id order.
    std::unique_ptr<LiveQuery<QList<OrderItem>>> watchItems(qint64 orderId) const;
    // An order's kitchen cancellations not printed yet, in id order.
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> watchUnprintedCancels(qint64 orderId) const;
    // Today's orders whose kitchen is out of date, read from the stored lines, cancellations
    // and started sends, oldest first: orders the kitchen had something of (a line sent or a
    // cancellation logged) or whose send started with no ticket carrying it since, with units
    // not sent (voided orders: none) or cancellations not printed. An order nobody tried to
    // send to the kitchen is not among them.
    std::unique_ptr<LiveQuery<QList<KitchenPending>>> watchKitchenPending() const;

    // Orders of the business dates from..to (both included), of one status or all, newest
    // first. A person without viewAllOrders gets only their own orders of today, whatever
    // the range. Refuses nobody signed in.
    QList<CafeOrder> history(
        const QString &from, std::optional<OrderStatus> status, const QString &to) const;

    // One order with its lines. A person without viewAllOrders may read only their own
    // orders of today. Refuses nobody signed in; a missing order is a SingleRowError.
    OrderWithItems getOrder(qint64 orderId) const;

private:
    std::optional<Actor> need(Permission permission) const;
    // A new order's row, numbered by its insert, created now by `actor`.
    OrdersCompanion newOrderRow(SalesChannel channel, const QString &deliveryApp,
        std::optional<qint64> tableId, const std::optional<Actor> &actor) const;
    // The order, when it is open; else AppException.
    CafeOrder requireOpen(qint64 orderId) const;
    // Refuses an order that is not open.
    static void checkOpen(const CafeOrder &order);
    // requireOpen with the order's lines, in one read.
    OrderWithItems readOpenWithLines(qint64 orderId) const;
    // A line with its order and all the order's lines, as read together.
    struct LineInOrder
    {
        OrderItem line;
        OrderWithItems current;
    };
    // Line `itemId` with its order and that order's lines, in one read; none when the line is
    // gone. Refuses an order that is not open.
    std::optional<LineInOrder> readLineInOpenOrder(qint64 itemId) const;
    // What a payment reads, in one statement: the order, whether it has a line, and the open
    // shift's id (findOpenShift).
    struct PaymentView
    {
        CafeOrder order;
        bool hasLines;
        std::optional<qint64> openShiftId;
    };
    PaymentView readForPayment(qint64 orderId) const;
    // Stores subtotal_vnd and total_vnd from the order's discount and its lines as they now
    // stand in this transaction (kept in hand by the caller, not read again); returns them.
    OrderTotals storeTotals(const CafeOrder &order, const QList<OrderItem> &lines);
    // The open shift's id, or none.
    std::optional<qint64> openShiftId() const;
    // Who voids a paid order: the actor, or the approver standing in for one without
    // voidPaidOrder; none on the internal instance.
    std::optional<Actor> paidOrderVoider(
        const std::optional<Actor> &actor, const std::optional<Actor> &approver);
    // The approver's account as it stands now, when it is still active; none otherwise.
    std::optional<Actor> activeApprover(const std::optional<Actor> &approver) const;
    void auditVoid(const CafeOrder &order, const QString &reason, const std::optional<Actor> &actor,
        const std::optional<Actor> &voider);
    // None (every order), or the person whose own orders of today are all they may read.
    std::optional<Actor> historyScope() const;
    // Whether `actor` is held to the cashier discount threshold.
    static bool isHeldToThreshold(const std::optional<Actor> &actor);
    int discountThreshold() const;
    // Throws ApprovalRequiredException when the new discount needs an approver that
    // `approver` is not; audits the approval when one was needed and given.
    void checkDiscountApproval(const CafeOrder &order, const Actor &seller,
        const std::optional<Actor> &approver, qint64 fixed, qint64 percent);
    // Refuses a line change that pushed the effective discount over the threshold.
    void guardDiscountAfterLineChange(const CafeOrder &before, const OrderTotals &after);
    // Sets the line read to `qty` (0 or less removes it) inside the caller's transaction: logs
    // what the kitchen loses, keeps the totals and guards the discount for `actor`.
    void applyQuantity(const LineInOrder &read, qint64 qty, const std::optional<Actor> &actor);
    void logKitchenCancel(const OrderItem &line, qint64 qty);
    QString today() const;
    LabelSet labels() const { return ctx_.labels(); }

    StoreContext ctx_;
};
