#include "data/repositories/order_settlement.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/logged_failure.h"
#include "data/db/read_ahead.h"
#include "data/db/tables/joined_select.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/shift_repository.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "domain/money.h"

using order_detail::linesQuery;
using order_detail::noneWhenEmpty;
using order_detail::readOrder;
using order_detail::unprintedCancelsQuery;

namespace {

const int maxPaymentDetailLength = 40;

// Card, e-wallet and other payments keep their reference; cash and transfer keep none.
bool keepsPaymentDetail(PaymentMethod method)
{
    return method == PaymentMethod::card || method == PaymentMethod::ewallet
        || method == PaymentMethod::other;
}

// Runs the stock side of a payment or void. The stock never costs the shop a sale: the step
// runs in a savepoint of its own, so a failure leaves none of its movements and is dropped;
// what failed is returned, for the caller to log once its transaction has committed. Except
// when SQLite rolled back the whole transaction on the error (a full disk, an I/O error): the
// order's own writes are gone too, and going on would report a payment or void that never
// happened. (Should that go unnoticed here, the outer commit still refuses.)
template<class Step> std::optional<QString> runStockStep(Step &&step)
{
    try {
        step();
    } catch (const SqlError &e) {
        if (e.transactionLost())
            throw;
        return loggedFailure(e);
    } catch (const std::exception &e) {
        return loggedFailure(e);
    }
    return std::nullopt;
}

void logSkippedStockStep(const char *what, const std::optional<QString> &failure)
{
    if (failure)
        qCWarning(lcDatabase, "The stock %s failed and was skipped: %s", what,
            qUtf8Printable(*failure));
}

} // namespace

OrderSettlement::OrderSettlement(const StoreContext &ctx)
    : OrderStoreBase(ctx)
{ }

OrderTotalChanged::OrderTotalChanged(qint64 totalVnd)
    : AppException(QStringLiteral("Tổng cộng của đơn vừa đổi thành ") + money(totalVnd)
          + QStringLiteral(", hãy xem lại rồi xác nhận thanh toán."))
    , totalVnd_(totalVnd)
{
}

qint64 OrderSettlement::pay(qint64 orderId, qint64 shownTotalVnd, PaymentMethod method,
    std::optional<qint64> cashReceivedVnd, const std::optional<QString> &detail)
{
    std::optional<QString> stockFailure;
    const qint64 change = ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        stockFailure.reset();
        const std::optional<Actor> actor = need(Permission::sell);
        const InventoryRepository stock(ctx_.asInternal());
        // The recipes and stock the deduction needs are read with the order; the stock step
        // uses them only once the payment's checks have passed.
        const FetchedRows stockParts
            = ctx_.db().fetch(InventoryRepository::saleDeductionRead(orderId));
        const PaymentView view = readForPayment(orderId);
        const CafeOrder &order = view.order;
        checkOpen(order);
        if (!view.hasLines)
            throw AppException(QStringLiteral("Đơn chưa có ") + labels().lc(LabelKey::product)
                + QStringLiteral(" nào."));
        if (shownTotalVnd != order.totalVnd)
            throw OrderTotalChanged(order.totalVnd);
        const bool cash = method == PaymentMethod::cash;
        const qint64 received = cashReceivedVnd.value_or(order.totalVnd);
        if (cash && received < order.totalVnd)
            throw AppException(QStringLiteral("Tiền khách đưa chưa đủ."));
        const QString cleanedDetail = detail.value_or(QString()).simplified();
        if (cleanedDetail.size() > maxPaymentDetailLength)
            throw AppException(QStringLiteral("Chi tiết thanh toán tối đa 40 ký tự."));

        std::optional<InventoryRepository::OrderStockWrites> deduction;
        stockFailure = runStockStep(
            [&] { deduction = stock.prepareDeduction(orderId, stockParts.get(), actor); });
        // Outside the stock step: its failure undoes the whole payment, where inside the step
        // it would be dropped as the step's own.
        const auto &o = ctx_.db().orders();
        o.update(
            {
                .status = OrderStatus::paid,
                .paidAt = ctx_.now(),
                .paymentMethod = method,
                .cashReceivedVnd = cash ? std::optional(received) : std::nullopt,
                .paidBy = actor ? std::optional(actor->id()) : std::nullopt,
                .paidByName = actor ? std::optional(actor->name()) : std::nullopt,
                .paymentDetail
                = keepsPaymentDetail(method) ? noneWhenEmpty(cleanedDetail) : std::nullopt,
                .shiftId = view.openShiftId,
            },
            o.id.equals(orderId));
        if (deduction)
            stock.writeStockOrNone(*deduction);
        return cash ? received - order.totalVnd : qint64(0);
    });
    logSkippedStockStep("deduction", stockFailure);
    return change;
}

void OrderSettlement::voidOrder(
    qint64 orderId, const QString &reason, const std::optional<Actor> &approver, StockOnVoid stock)
{
    std::optional<QString> stockFailure;
    ctx_.db().transaction(AppDatabase::mayRunTwice,
        [&] { stockFailure = voidRead(orderId, reason, approver, stock, false).stockFailure; });
    logSkippedStockStep("return", stockFailure);
}

bool OrderSettlement::voidOpenOrder(qint64 orderId, const QString &reason)
{
    VoidOutcome outcome;
    ctx_.db().transaction(AppDatabase::mayRunTwice,
        [&] { outcome = voidRead(orderId, reason, std::nullopt, StockOnVoid::restock, true); });
    logSkippedStockStep("return", outcome.stockFailure);
    return outcome.kitchenHasCancels;
}

// Everything a void reads comes before its first write, so that over the LAN it is read before
// the transaction holds the host and checked there.
OrderSettlement::VoidOutcome OrderSettlement::voidRead(qint64 orderId, const QString &reason,
    const std::optional<Actor> &approver, StockOnVoid stock, bool mustBeOpen)
{
    const std::optional<Actor> actor = need(Permission::voidUnpaidOrder);
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.isEmpty())
        throw AppException(QStringLiteral("Cần nhập lý do hủy."));
    // Read together, as the cart watches them where it can: a tablet holds those answers.
    const FetchedRows lines = ctx_.db().fetch(linesQuery(ctx_.db(), orderId).statement());
    const FetchedRows unprinted
        = ctx_.db().fetch(unprintedCancelsQuery(ctx_.db(), orderId).statement());
    const FetchedRows openShift = ctx_.db().fetch(openShiftQuery(ctx_.db()).statement());
    const CafeOrder order = readOrder(ctx_.db(), orderId);
    if (mustBeOpen)
        checkOpen(order);
    if (order.status == OrderStatus::voided)
        throw AppException(QStringLiteral("Đơn đã bị hủy trước đó."));
    const bool paid = order.status == OrderStatus::paid;
    const std::optional<Actor> voider = paid ? paidOrderVoider(actor, approver) : actor;
    const QList<Shift> open = ctx_.db().shifts().readRows(openShift.get());
    const std::optional<qint64> shiftId
        = order.shiftId ? order.shiftId
                        : (open.isEmpty() ? std::nullopt : std::optional(open.first().id));

    VoidOutcome outcome;
    std::optional<InventoryRepository::OrderStockWrites> stockReturn;
    const InventoryRepository inventory(ctx_.asInternal());
    if (paid)
        outcome.stockFailure = runStockStep([&] {
            stockReturn = inventory.prepareReturn(
                orderId, stock == StockOnVoid::waste, voider, trimmedReason);
        });
    // What the kitchen had of an open order is not to be made any more.
    QList<OrderItem> sentLines;
    if (!paid)
        for (const OrderItem &line : ctx_.db().orderItems().readRows(lines.get()))
            if (line.kitchenSentQty > 0)
                sentLines.append(line);
    outcome.kitchenHasCancels = !sentLines.isEmpty() || !unprinted.get().rows.isEmpty();

    for (const OrderItem &line : sentLines)
        logKitchenCancel(line, line.kitchenSentQty);
    const auto &o = ctx_.db().orders();
    o.update(
        {
            .status = OrderStatus::voided,
            .voidReason = trimmedReason,
            .voidedBy = voider ? std::optional(voider->id()) : std::nullopt,
            .voidedByName = voider ? std::optional(voider->name()) : std::nullopt,
            .voidedAt = ctx_.now(),
            .shiftId = shiftId,
        },
        o.id.equals(orderId));
    auditVoid(order, trimmedReason, actor, voider);
    // Last, as a payment's: a failure that takes the whole transaction with it leaves nothing
    // written after it.
    if (stockReturn)
        inventory.writeStockOrNone(*stockReturn);
    return outcome;
}

std::optional<Actor> OrderSettlement::paidOrderVoider(
    const std::optional<Actor> &actor, const std::optional<Actor> &approver)
{
    if (!actor || roleCan(actor->role(), Permission::voidPaidOrder))
        return actor;
    const std::optional<Actor> standing = activeApprover(approver);
    if (standing && roleCan(standing->role(), Permission::voidPaidOrder))
        return standing;
    throw ApprovalRequiredException(
        QStringLiteral("Hủy đơn đã thanh toán cần Quản lý hoặc Chủ duyệt bằng PIN."));
}

void OrderSettlement::auditVoid(const CafeOrder &order, const QString &reason,
    const std::optional<Actor> &actor, const std::optional<Actor> &voider)
{
    if (ctx_.isInternal())
        return;
    QString detail = QStringLiteral("Đơn #") + QString::number(order.code) + QStringLiteral(" (")
        + order.businessDate + QStringLiteral("), ")
        + (order.status == OrderStatus::paid ? QStringLiteral("ĐÃ thanh toán")
                                             : QStringLiteral("chưa thanh toán"))
        + QStringLiteral(", ") + QString::number(order.totalVnd) + QStringLiteral(" đ. Lý do: ")
        + reason;
    // An approver stood in: the person who asked for the void is named too.
    if (actor && voider && voider->id() != actor->id())
        detail += QStringLiteral(". Người đề nghị: ") + actor->name();
    ctx_.audit(AuditAction::orderVoided,
        {
            .by = voider,
            .detail = detail,
            .targetId = QString::number(order.id),
            .targetType = QStringLiteral("order"),
        });
}

// --- Reads of the payment and the void -----------------------------------------------------

namespace {

// What a payment reads, in one select: the order, its count of lines and the open shift's id.
struct PaymentQuery
{
    PaymentQuery(AppDatabase &db, qint64 orderId)
        : o(db.orders())
        , lineCount(db.orderItems().id.count())
        , shiftId(openShiftIdColumn(db.shifts()))
        , query(o)
    {
        const auto &i = db.orderItems();
        query.addColumn(shiftId);
        query.leftOuterJoin(i, i.orderId.equalsColumn(o.id), false).addColumn(lineCount);
        query.where(o.id.equals(orderId)).groupBy({o.id.expression()});
    }
    const OrdersTable &o;
    TypedExpression<qint64> lineCount;
    TypedExpression<std::optional<qint64>> shiftId;
    JoinedSelect query;
};

} // namespace

OrderSettlement::PaymentView OrderSettlement::readForPayment(qint64 orderId) const
{
    const PaymentQuery read(ctx_.db(), orderId);
    const QList<JoinedRow> rows = read.query.get();
    if (rows.size() != 1)
        throw SingleRowError(read.o.sqlName(), rows.size());
    const JoinedRow &row = rows.first();
    return {row.readTable(read.o), row.read(read.lineCount) > 0, row.read(read.shiftId)};
}

std::unique_ptr<LiveQueryBase> OrderSettlement::watchPaymentReads(qint64 orderId) const
{
    AppDatabase &db = ctx_.db();
    if (!db.readAhead().isActive())
        return nullptr;
    const QList<SqlStatement> reads {
        InventoryRepository::saleDeductionRead(orderId), PaymentQuery(db, orderId).query.statement()};
    // Every table the two selects read.
    const QStringList tables {QStringLiteral("orders"), QStringLiteral("order_items"),
        QStringLiteral("shifts"), QStringLiteral("app_settings"), QStringLiteral("stock_movements"),
        QStringLiteral("recipe_lines"), QStringLiteral("option_recipe_lines"),
        QStringLiteral("product_options")};
    auto watch = std::make_unique<LiveQuery<bool>>(db, tables, [&db, reads] {
        db.selectTogether(reads);
        return true;
    });
    watch->expectReads(reads);
    watch->readAfterOthers();
    return watch;
}

