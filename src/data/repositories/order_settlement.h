#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/order_store_base.h"
#include "domain/app_exception.h"

#include <QString>

#include <optional>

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

// How an order ends: paid, or voided (open or paid), with the stock its recipes took or give
// back. Part of the order store (OrderRepository).
class OrderSettlement : private OrderStoreBase
{
public:
    explicit OrderSettlement(const StoreContext &ctx);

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

    // Reads what pay() of `orderId` will read, outside any transaction, while the person is
    // still at the payment dialog: a LAN client then holds the answers, and the payment crosses
    // the link once, with their checks. Does nothing on the host's own database, whose reads
    // cost no crossing. Needs no permission: it only reads what the cart shows.
    void readAheadOfPayment(qint64 orderId) const;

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

private:
    // What a payment reads: the order, whether it has a line, and the open shift's id
    // (findOpenShift).
    struct PaymentView
    {
        CafeOrder order;
        bool hasLines;
        std::optional<qint64> openShiftId;
    };
    PaymentView readForPayment(qint64 orderId) const;
    // What a void leaves behind: a stock step that failed and was skipped, and whether the
    // kitchen has cancellations of the order still to be printed.
    struct VoidOutcome
    {
        std::optional<QString> stockFailure;
        bool kitchenHasCancels = false;
    };
    // The body of voidOrder and voidOpenOrder (`mustBeOpen`), inside their transaction.
    VoidOutcome voidRead(qint64 orderId, const QString &reason,
        const std::optional<Actor> &approver, StockOnVoid stock, bool mustBeOpen);
    // Who voids a paid order: the actor, or the approver standing in for one without
    // voidPaidOrder; none on the internal instance.
    std::optional<Actor> paidOrderVoider(
        const std::optional<Actor> &actor, const std::optional<Actor> &approver);
    void auditVoid(const CafeOrder &order, const QString &reason, const std::optional<Actor> &actor,
        const std::optional<Actor> &voider);
};
