#include "data/repositories/order_repository.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/logged_failure.h"
#include "data/db/tables/joined_select.h"
#include "data/repositories/cashier_discount_threshold.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/kitchen_send_marks.h"
#include "data/repositories/shift_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/log_categories.h"
#include "domain/money.h"
#include "domain/order_calculator.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const int maxDeliveryAppLength = 40;
const int maxDiscountReasonLength = 60;
const int maxLineNoteLength = 100;
const int maxPaymentDetailLength = 40;
// A unit price never exceeds 2^52 đồng, whatever the option adds.
const qint64 maxUnitPriceVnd = qint64(1) << 52;

AppException amountTooLarge()
{
    return AppException(QStringLiteral("Số tiền quá lớn."));
}

qint64 unitPriceOf(qint64 price, qint64 delta)
{
    const std::optional<qint64> sum = addExact(price, delta);
    if (!sum)
        return delta > 0 ? maxUnitPriceVnd : 0;
    return std::clamp<qint64>(*sum, 0, maxUnitPriceVnd);
}

qint64 checkedLineTotal(qint64 unitPrice, qint64 qty)
{
    const std::optional<qint64> total = mulExact(unitPrice, qty);
    if (!total || *total > maxOrderAmountVnd)
        throw amountTooLarge();
    return *total;
}

qint64 checkedQuantity(qint64 a, qint64 b)
{
    const std::optional<qint64> sum = addExact(a, b);
    if (!sum)
        throw amountTooLarge();
    return *sum;
}

std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

CafeOrder readOrder(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    return o.select().where(o.id.equals(orderId)).getSingle();
}

// An order with its lines in id order, from the rows of a select of the order left-joined with
// `i`; none when there is no row.
std::optional<OrderWithItems> orderWithLinesOf(
    const QList<JoinedRow> &rows, const OrdersTable &o, const OrderItemsTable &i)
{
    if (rows.isEmpty())
        return std::nullopt;
    OrderWithItems read {rows.first().readTable(o), {}};
    for (const JoinedRow &row : rows) {
        if (std::optional<OrderItem> line = row.readTableOrNull(i))
            read.items.append(*line);
    }
    return read;
}

// The order with its lines in id order, in one statement. A missing order is a SingleRowError.
OrderWithItems readOrderWithLines(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    const auto &i = db.orderItems();
    JoinedSelect query(o);
    query.leftOuterJoin(i, i.orderId.equalsColumn(o.id))
        .where(o.id.equals(orderId))
        .orderBy({i.id.asc()});
    std::optional<OrderWithItems> read = orderWithLinesOf(query.get(), o, i);
    if (!read)
        throw SingleRowError(o.sqlName(), 0);
    return *read;
}

// The order of line `itemId` with all its lines, in one statement; none when the line is gone.
std::optional<OrderWithItems> readOrderOfLine(AppDatabase &db, qint64 itemId)
{
    const auto &o = db.orders();
    const auto &i = db.orderItems();
    const OrderItemsTable line = i.createAlias(QStringLiteral("line"));
    JoinedSelect query(o);
    query.innerJoin(line, line.orderId.equalsColumn(o.id), false)
        .leftOuterJoin(i, i.orderId.equalsColumn(o.id))
        .where(line.id.equals(itemId))
        .orderBy({i.id.asc()});
    return orderWithLinesOf(query.get(), o, i);
}

SimpleSelect<OrderItemsDef> linesQuery(AppDatabase &db, qint64 orderId)
{
    const auto &i = db.orderItems();
    auto query = i.select();
    query.where(i.orderId.equals(orderId)).orderBy({i.id.asc()});
    return query;
}

// Whether `line` is the line `like` would be: the same order, product, option, note and unit
// price, where none matches only none.
// One unit of `product` (with `option`) as a new line of order `orderId`.
OrderItem newLine(qint64 orderId, const Product &product, const std::optional<ProductOption> &option)
{
    const qint64 unitPrice = unitPriceOf(product.priceVnd, option ? option->priceDeltaVnd : 0);
    return {
        .orderId = orderId,
        .productId = product.id,
        .productNameSnapshot = product.name,
        .optionSnapshot = option ? std::optional<QString>(option->name) : std::nullopt,
        .unitPriceVnd = unitPrice,
        .quantity = 1,
        .lineTotalVnd = unitPrice,
    };
}

OrderItemsCompanion newLineRow(const OrderItem &line)
{
    return OrderItemsCompanion::insert({
        .orderId = line.orderId,
        .productId = line.productId,
        .productNameSnapshot = line.productNameSnapshot,
        .optionSnapshot = line.optionSnapshot,
        .unitPriceVnd = line.unitPriceVnd,
        .quantity = line.quantity,
        .lineTotalVnd = line.lineTotalVnd,
    });
}

// The totals of `lines` under an order's discount; refuses a subtotal over maxOrderAmountVnd.
OrderTotals totalsOf(qint64 discountPercent, qint64 discountVnd, const QList<OrderItem> &lines)
{
    qint64 subtotal = 0;
    for (const OrderItem &line : lines) {
        const std::optional<qint64> sum = addExact(subtotal, line.lineTotalVnd);
        if (!sum || *sum > maxOrderAmountVnd)
            throw amountTooLarge();
        subtotal = *sum;
    }
    return calculateTotals(discountPercent, Money(discountVnd), Money(subtotal));
}

bool isIdenticalLine(const OrderItem &line, const OrderItem &like)
{
    return line.orderId == like.orderId && line.productId == like.productId
        && line.optionSnapshot == like.optionSnapshot && line.note == like.note
        && line.unitPriceVnd == like.unitPriceVnd;
}

// Whether some order matches `where`.
bool anyOrder(AppDatabase &db, const Expression &where)
{
    return !db.orders().select().where(where).limit(1).get().isEmpty();
}

bool isVoided(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    return anyOrder(db, o.id.equals(orderId) && o.status.equals(OrderStatus::voided));
}

bool tableHasOpenOrder(AppDatabase &db, qint64 tableId)
{
    const auto &o = db.orders();
    return anyOrder(db, o.tableId.equals(tableId) && o.status.equals(OrderStatus::open));
}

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

OrderRepository::OrderRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// --- Opening -------------------------------------------------------------------------------

qint64 OrderRepository::createOrder(const NewOrder &order)
{
    const std::optional<Actor> actor = need(Permission::sell);
    const SalesChannel channel
        = order.channel.value_or(order.tableId ? SalesChannel::dineIn : SalesChannel::takeaway);
    const LabelSet words = labels();
    if (channel == SalesChannel::dineIn && !order.tableId)
        throw AppException(QStringLiteral("Đơn tại ") + words.tableLc()
            + QStringLiteral(" cần chọn ") + words.tableLc() + QStringLiteral("."));
    if (channel != SalesChannel::dineIn && order.tableId)
        throw AppException(QStringLiteral("Đơn mang đi/giao hàng không gắn với ")
            + words.tableLc() + QStringLiteral("."));
    const QString app = order.deliveryApp.value_or(QString()).simplified();
    if (app.size() > maxDeliveryAppLength)
        throw AppException(QStringLiteral("Tên app giao hàng tối đa 40 ký tự."));
    if (channel == SalesChannel::delivery && app.isEmpty())
        throw AppException(QStringLiteral("Cần chọn app giao hàng."));

    const auto insert = [&] {
        const auto &o = ctx_.db().orders();
        const OrdersCompanion row = newOrderRow(channel, app, order.tableId, actor);
        return o.insertNumbered(row, o.code, o.businessDate.equals(row.businessDate.value()));
    };
    // Without a table the insert is the only statement, and atomic on its own: it reads the
    // day's largest number itself.
    if (!order.tableId)
        return insert();
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        if (tableHasOpenOrder(ctx_.db(), *order.tableId))
            throw AppException(words.table() + QStringLiteral(" đang có đơn mở."));
        return insert();
    });
}

OrdersCompanion OrderRepository::newOrderRow(SalesChannel channel, const QString &deliveryApp,
    std::optional<qint64> tableId, const std::optional<Actor> &actor) const
{
    const QDateTime now = ctx_.now();
    // The day's next number: one above the largest of that business date, whatever its
    // status; the first of the day is 1 (insertNumbered).
    return OrdersCompanion::insert({
        .businessDate = businessDateOf(now),
        .code = qint64(1),
        .tableId = tableId,
        .createdAt = now,
        .createdBy = actor ? std::optional<qint64>(actor->id()) : std::nullopt,
        .createdByName = actor ? std::optional<QString>(actor->name()) : std::nullopt,
        .channel = channel,
        .deliveryApp
        = channel == SalesChannel::delivery ? std::optional<QString>(deliveryApp) : std::nullopt,
    });
}

qint64 OrderRepository::openTakeawayWith(
    const Product &product, const std::optional<ProductOption> &option)
{
    const std::optional<Actor> actor = need(Permission::sell);
    const OrderItem line = newLine(0, product, option); // its order's id is the insert's
    OrdersCompanion row = newOrderRow(SalesChannel::takeaway, QString(), std::nullopt, actor);
    const OrderTotals totals = totalsOf(0, 0, {line});
    row.subtotalVnd = totals.subtotal.amount();
    row.totalVnd = totals.total.amount();
    const WriteAnswer orderId = ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &o = ctx_.db().orders();
        const WriteAnswer id
            = o.insertNumbered(row, o.code, o.businessDate.equals(row.businessDate.value()));
        const auto &items = ctx_.db().orderItems();
        items.insertReferring(newLineRow(line), items.orderId, id);
        return id;
    });
    return orderId.value();
}

// --- Discount ------------------------------------------------------------------------------

void OrderRepository::setDiscount(qint64 orderId, const std::optional<Actor> &approver,
    qint64 fixed, qint64 percent, const QString &reason)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        if (percent < 0 || percent > 100)
            throw AppException(QStringLiteral("Giảm giá % phải từ 0 đến 100."));
        if (fixed < 0)
            throw AppException(QStringLiteral("Giảm giá không được âm."));
        const OrderWithItems current = readOpenWithLines(orderId);
        const CafeOrder &order = current.order;
        if (isHeldToThreshold(actor))
            checkDiscountApproval(order, *actor, approver, fixed, percent);
        // Checked after the approval on purpose: the refusal also undoes its audit row.
        const QString cleanedReason = reason.simplified();
        if (cleanedReason.size() > maxDiscountReasonLength)
            throw AppException(QStringLiteral("Tên voucher/chương trình tối đa 60 ký tự."));

        const bool noDiscount = percent == 0 && fixed == 0;
        const auto &o = ctx_.db().orders();
        o.update(
            {
                .discountPercent = percent,
                .discountVnd = fixed,
                .discountReason = noDiscount ? std::nullopt : noneWhenEmpty(cleanedReason),
            },
            o.id.equals(orderId));
        CafeOrder discounted = order;
        discounted.discountPercent = percent;
        discounted.discountVnd = fixed;
        storeTotals(discounted, current.items);
    });
}

std::optional<Actor> OrderRepository::activeApprover(const std::optional<Actor> &approver) const
{
    if (!approver)
        return std::nullopt;
    // The approver is read again from the staff table, inside the caller's transaction: what
    // counts is the account as it stands now, not the role a caller claims for it.
    const auto &t = ctx_.db().staffUsers();
    const std::optional<StaffUser> row
        = t.select().where(t.id.equals(approver->id())).getSingleOrNull();
    if (!row || !row->isActive)
        return std::nullopt;
    return Actor(row->id, row->displayName, row->role);
}

void OrderRepository::checkDiscountApproval(const CafeOrder &order, const Actor &seller,
    const std::optional<Actor> &approver, qint64 fixed, qint64 percent)
{
    const OrderTotals next = calculateTotals(percent, Money(fixed), Money(order.subtotalVnd));
    const qint64 nextAmount = (next.subtotal - next.total).amount();
    const qint64 currentAmount = order.subtotalVnd - order.totalVnd;
    const qint64 nextPercent = effectiveDiscountPercent(next.subtotal, next.total);
    const int threshold = discountThreshold();
    // Keeping or lowering a discount already above the threshold needs nobody.
    if (nextPercent <= threshold || nextAmount <= currentAmount)
        return;
    const std::optional<Actor> standing = activeApprover(approver);
    if (!standing || !roleCan(standing->role(), Permission::approveDiscount))
        throw ApprovalRequiredException(QStringLiteral("Giảm giá trên %1% cần Quản lý hoặc Chủ "
                                                       "duyệt bằng PIN.")
                                            .arg(threshold));
    ctx_.audit(AuditAction::discountApproved,
            {
                .by = standing,
                .detail = QStringLiteral("Đơn #") + QString::number(order.code)
                    + QStringLiteral(" (") + order.businessDate + QStringLiteral("): giảm ")
                    + QString::number(nextPercent) + QStringLiteral("%, người bán: ")
                    + seller.name(),
                .targetId = QString::number(order.id),
                .targetType = QStringLiteral("order"),
            });
}

// --- Lines ---------------------------------------------------------------------------------

void OrderRepository::addItem(
    qint64 orderId, const Product &product, const std::optional<ProductOption> &option)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::sell);
        OrderWithItems current = readOpenWithLines(orderId);
        const OrderItem added = newLine(orderId, product, option);
        // The totals follow from the lines in hand.
        const auto &items = ctx_.db().orderItems();
        const auto same = std::find_if(current.items.begin(), current.items.end(),
            [&](const OrderItem &line) { return isIdenticalLine(line, added); });
        if (same != current.items.end()) {
            // Only the quantity grows, so the new unit is still pending for the kitchen.
            same->quantity = checkedQuantity(same->quantity, 1);
            same->lineTotalVnd = checkedLineTotal(added.unitPriceVnd, same->quantity);
            items.update({.quantity = same->quantity, .lineTotalVnd = same->lineTotalVnd},
                items.id.equals(same->id));
        } else {
            items.insert(newLineRow(added));
            current.items.append(added);
        }
        storeTotals(current.order, current.items);
    });
}

void OrderRepository::setItemQuantity(qint64 itemId, qint64 qty)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        const std::optional<LineInOrder> read = readLineInOpenOrder(itemId);
        if (!read)
            throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
        applyQuantity(*read, qty, actor);
    });
}

void OrderRepository::changeItemQuantity(qint64 itemId, qint64 delta)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        if (const std::optional<LineInOrder> read = readLineInOpenOrder(itemId))
            applyQuantity(*read, checkedQuantity(read->line.quantity, delta), actor);
    });
}

void OrderRepository::removeItem(qint64 itemId)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        if (const std::optional<LineInOrder> read = readLineInOpenOrder(itemId))
            applyQuantity(*read, 0, actor);
    });
}

void OrderRepository::applyQuantity(
    const LineInOrder &read, qint64 qty, const std::optional<Actor> &actor)
{
    // The totals follow from the order and its lines as read, before anything is written.
    const OrderItem &line = read.line;
    OrderWithItems current = read.current;
    const CafeOrder &before = current.order;
    const qint64 kept = std::max<qint64>(qty, 0);
    if (line.kitchenSentQty > kept)
        logKitchenCancel(line, line.kitchenSentQty - kept);

    const auto &items = ctx_.db().orderItems();
    const auto inHand = std::find_if(current.items.begin(), current.items.end(),
        [&](const OrderItem &l) { return l.id == line.id; });
    if (qty >= 1) {
        OrderItem changed = line;
        changed.quantity = qty;
        changed.lineTotalVnd = checkedLineTotal(line.unitPriceVnd, qty);
        changed.kitchenSentQty = std::min(qty, line.kitchenSentQty);
        items.update({.quantity = changed.quantity,
                         .lineTotalVnd = changed.lineTotalVnd,
                         .kitchenSentQty = changed.kitchenSentQty},
            items.id.equals(line.id));
        if (inHand != current.items.end())
            *inHand = changed;
    } else {
        items.deleteWhere(items.id.equals(line.id));
        if (inHand != current.items.end())
            current.items.erase(inHand);
    }
    const OrderTotals after = storeTotals(before, current.items);
    if (isHeldToThreshold(actor))
        guardDiscountAfterLineChange(before, after);
}

void OrderRepository::guardDiscountAfterLineChange(
    const CafeOrder &before, const OrderTotals &after)
{
    const qint64 beforePercent
        = effectiveDiscountPercent(Money(before.subtotalVnd), Money(before.totalVnd));
    const qint64 afterPercent = effectiveDiscountPercent(after.subtotal, after.total);
    // The threshold is read only when the change raised the discount's share.
    if (afterPercent <= beforePercent)
        return;
    const int threshold = discountThreshold();
    if (afterPercent > threshold)
        throw ApprovalRequiredException(QStringLiteral("Bớt ") + labels().lc(LabelKey::product)
            + QStringLiteral(" làm giảm giá vượt %1%. Hãy bỏ giảm giá hoặc nhờ Quản lý/Chủ "
                             "duyệt lại.")
                  .arg(threshold));
}

void OrderRepository::setItemNote(qint64 itemId, const QString &note)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::sell);
        const QString cleaned = note.simplified();
        if (cleaned.size() > maxLineNoteLength)
            throw AppException(QStringLiteral("Ghi chú tối đa 100 ký tự."));
        const std::optional<QString> newNote = noneWhenEmpty(cleaned);
        const std::optional<LineInOrder> read = readLineInOpenOrder(itemId);
        if (!read)
            throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
        const OrderItem &line = read->line;
        OrderWithItems current = read->current;

        OrderItem renoted = line;
        renoted.note = newNote;
        // The first other line of the same product, option, note and price.
        const auto twin = std::find_if(current.items.begin(), current.items.end(),
            [&](const OrderItem &l) { return l.id != line.id && isIdenticalLine(l, renoted); });
        const bool noteChanged = newNote != line.note;
        // The kitchen is told to drop what it got under the old note.
        if (line.kitchenSentQty > 0 && noteChanged)
            logKitchenCancel(line, line.kitchenSentQty);

        const auto &items = ctx_.db().orderItems();
        if (twin != current.items.end()) {
            twin->quantity = checkedQuantity(twin->quantity, line.quantity);
            twin->lineTotalVnd = checkedLineTotal(line.unitPriceVnd, twin->quantity);
            items.update({.quantity = twin->quantity, .lineTotalVnd = twin->lineTotalVnd},
                items.id.equals(twin->id));
            items.deleteWhere(items.id.equals(line.id));
            current.items.removeIf([&](const OrderItem &l) { return l.id == line.id; });
        } else {
            OrderItemsCompanion change {.note = newNote};
            // The whole line goes to the kitchen again under its new note.
            if (noteChanged)
                change.kitchenSentQty = qint64(0);
            items.update(change, items.id.equals(line.id));
        }
        storeTotals(current.order, current.items);
    });
}

void OrderRepository::logKitchenCancel(const OrderItem &line, qint64 qty)
{
    ctx_.db().kitchenCancels().insert(KitchenCancelsCompanion::insert({
        .orderId = line.orderId,
        .productName = line.productNameSnapshot,
        .optionName = line.optionSnapshot,
        .note = line.note,
        .qty = qty,
        .createdAt = ctx_.now(),
    }));
}

// --- Payment and voiding ------------------------------------------------------------------

OrderTotalChanged::OrderTotalChanged(qint64 totalVnd)
    : AppException(QStringLiteral("Tổng cộng của đơn vừa đổi thành ") + money(totalVnd)
          + QStringLiteral(", hãy xem lại rồi xác nhận thanh toán."))
    , totalVnd_(totalVnd)
{
}

qint64 OrderRepository::pay(qint64 orderId, qint64 shownTotalVnd, PaymentMethod method,
    std::optional<qint64> cashReceivedVnd, const std::optional<QString> &detail)
{
    std::optional<QString> stockFailure;
    const qint64 change = ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        stockFailure.reset();
        const std::optional<Actor> actor = need(Permission::sell);
        const InventoryRepository stock(ctx_.asInternal());
        // What the stock step reads is started first and read only when the step runs.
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

        std::optional<InventoryRepository::SaleDeduction> deduction;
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
            stock.writeDeductionOrNone(*deduction);
        return cash ? received - order.totalVnd : qint64(0);
    });
    logSkippedStockStep("deduction", stockFailure);
    return change;
}

void OrderRepository::voidOrder(
    qint64 orderId, const QString &reason, const std::optional<Actor> &approver, StockOnVoid stock)
{
    std::optional<QString> stockFailure;
    ctx_.db().transaction([&] {
        const std::optional<Actor> actor = need(Permission::voidUnpaidOrder);
        const QString trimmedReason = reason.trimmed();
        if (trimmedReason.isEmpty())
            throw AppException(QStringLiteral("Cần nhập lý do hủy."));
        const CafeOrder order = readOrder(ctx_.db(), orderId);
        if (order.status == OrderStatus::voided)
            throw AppException(QStringLiteral("Đơn đã bị hủy trước đó."));
        const bool paid = order.status == OrderStatus::paid;
        const std::optional<Actor> voider = paid ? paidOrderVoider(actor, approver) : actor;
        // What the kitchen had of an open order is not to be made any more.
        if (!paid)
            for (const OrderItem &line : linesQuery(ctx_.db(), orderId).get())
                if (line.kitchenSentQty > 0)
                    logKitchenCancel(line, line.kitchenSentQty);

        const auto &o = ctx_.db().orders();
        o.update(
            {
                .status = OrderStatus::voided,
                .voidReason = trimmedReason,
                .voidedBy = voider ? std::optional(voider->id()) : std::nullopt,
                .voidedByName = voider ? std::optional(voider->name()) : std::nullopt,
                .voidedAt = ctx_.now(),
                .shiftId = order.shiftId ? order.shiftId : openShiftId(),
            },
            o.id.equals(orderId));
        if (paid)
            stockFailure = runStockStep([&] {
                InventoryRepository(ctx_.asInternal())
                    .returnForOrder(orderId, stock == StockOnVoid::waste, voider, trimmedReason);
            });
        auditVoid(order, trimmedReason, actor, voider);
    });
    logSkippedStockStep("return", stockFailure);
}

bool OrderRepository::voidOpenOrder(qint64 orderId, const QString &reason)
{
    return ctx_.db().transaction([&] {
        need(Permission::voidUnpaidOrder);
        if (reason.trimmed().isEmpty())
            throw AppException(QStringLiteral("Cần nhập lý do hủy."));
        requireOpen(orderId);
        voidOrder(orderId, reason);
        return !kitchenDelta(orderId).cancels.isEmpty();
    });
}

std::optional<Actor> OrderRepository::paidOrderVoider(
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

void OrderRepository::auditVoid(const CafeOrder &order, const QString &reason,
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

// --- Kitchen -------------------------------------------------------------------------------

KitchenDelta OrderRepository::kitchenDelta(qint64 orderId) const
{
    const QList<OrderItem> lines = linesQuery(ctx_.db(), orderId).get();
    const bool voided = isVoided(ctx_.db(), orderId);
    const auto &kc = ctx_.db().kitchenCancels();
    KitchenDelta delta;
    delta.cancels = kc.select()
                        .where(kc.orderId.equals(orderId) && kc.printed.equals(false))
                        .orderBy({kc.id.asc()})
                        .get();
    const bool someLineSent = std::any_of(lines.cbegin(), lines.cend(),
        [](const OrderItem &line) { return line.kitchenSentQty > 0; });
    delta.sentBefore
        = someLineSent || !kc.select().where(kc.orderId.equals(orderId)).limit(1).get().isEmpty();
    for (const OrderItem &line : lines) {
        if (!voided && line.kitchenSentQty < line.quantity)
            delta.lines.append(
                {line, line.quantity - line.kitchenSentQty, line.kitchenSentQty > 0});
    }
    return delta;
}

void OrderRepository::markKitchenSent(qint64 orderId, const KitchenSent &sent)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &items = ctx_.db().orderItems();
        // The void logged what the kitchen had then; whatever this ticket carried beyond is
        // cancelled as a removed line's would be.
        const bool voided = isVoided(ctx_.db(), orderId);
        for (const KitchenSent::Line &carried : sent.lines) {
            const OrderItem &asRead = carried.item;
            const QList<OrderItem> found = items.select()
                                               .where(items.id.equals(asRead.id)
                                                   && items.orderId.equals(orderId))
                                               .get();
            const bool same = !voided && !found.isEmpty() && found.first().note == asRead.note;
            const qint64 kept = same ? found.first().quantity : 0;
            // Cuts made while printing already logged what the kitchen had before the ticket.
            const qint64 excess = carried.sentQty - std::max(kept, asRead.kitchenSentQty);
            if (excess > 0)
                logKitchenCancel(asRead, excess);
            if (!same)
                continue;
            const OrderItem &line = found.first();
            const qint64 newSent
                = std::min(line.quantity, std::max(line.kitchenSentQty, carried.sentQty));
            if (newSent != line.kitchenSentQty)
                items.update({.kitchenSentQty = newSent}, items.id.equals(line.id));
        }
        if (!sent.cancelIds.isEmpty()) {
            const auto &kc = ctx_.db().kitchenCancels();
            kc.update({.printed = true}, kc.orderId.equals(orderId) && kc.id.isIn(sent.cancelIds));
        }
        // What the tried send was for has now reached the kitchen, or is counted by sent units.
        KitchenSendMarks::remove(ctx_.db(), orderId);
    });
}

void OrderRepository::markKitchenSendStarted(qint64 orderId)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const CafeOrder order = readOrder(ctx_.db(), orderId);
        KitchenSendMarks::add(ctx_.db(), orderId, order.businessDate);
    });
}

void OrderRepository::dismissKitchenPending(qint64 orderId, const KitchenSent &shown)
{
    ctx_.db().transaction([&] {
        need(Permission::sell);
        readOrder(ctx_.db(), orderId); // a missing order is refused, not silently passed
        markKitchenSent(orderId, shown);
    });
}

namespace {

// The rows of `table` (whose `orderId` names their order) that belong to the orders of
// `businessDate` numbered from `firstId` on. A select that names these bounds rather than the
// ids read a moment before stays the same when another order opens, so an answer read for it
// a moment ago still serves. The bound on the ids keeps the read to the
// day's few orders: the date alone would read every order of the year.
template<class Def>
QList<typename Def::Row> ofOrdersDated(AppDatabase &db, const Table<Def> &table,
    const Column<qint64> &orderId, const QString &businessDate, qint64 firstId)
{
    const auto &o = db.orders();
    JoinedSelect query(table);
    query.innerJoin(o, o.id.equalsColumn(orderId), false)
        .where(o.businessDate.equals(businessDate) && o.id.isBiggerOrEqual(firstId));
    QList<typename Def::Row> rows;
    for (const JoinedRow &row : query.get())
        rows.append(row.readTable(table));
    return rows;
}

// The pending orders among `orders` (those of `businessDate`), from their lines and
// cancellations and the orders a send was tried for.
QList<KitchenPending> kitchenPendingOf(
    AppDatabase &db, const QList<CafeOrder> &orders, const QString &businessDate)
{
    if (orders.isEmpty())
        return {};
    qint64 firstId = orders.first().id;
    QHash<qint64, OrderStatus> statuses;
    for (const CafeOrder &order : orders) {
        firstId = std::min(firstId, order.id);
        statuses.insert(order.id, order.status);
    }
    const auto &items = db.orderItems();
    const auto &kc = db.kitchenCancels();
    QHash<qint64, KitchenPending> found;
    for (const OrderItem &line : ofOrdersDated(db, items, items.orderId, businessDate, firstId)) {
        KitchenPending &entry = found[line.orderId];
        if (line.kitchenSentQty > 0)
            entry.sentBefore = true;
        // A voided order has nothing left to make.
        if (line.quantity <= line.kitchenSentQty
            || statuses.value(line.orderId) == OrderStatus::voided)
            continue;
        entry.unsentUnits += line.quantity - line.kitchenSentQty;
        entry.counted.lines.append({line, line.quantity});
    }
    for (const KitchenCancel &cancel : ofOrdersDated(db, kc, kc.orderId, businessDate, firstId)) {
        KitchenPending &entry = found[cancel.orderId];
        entry.sentBefore = true;
        if (cancel.printed)
            continue;
        entry.takenBackUnits += cancel.qty;
        entry.counted.cancelIds.append(cancel.id);
    }
    const QSet<qint64> tried = KitchenSendMarks::read(db);
    // Rows of an order opened after `orders` was read are left out: it is none of them.
    QList<KitchenPending> pending;
    for (const CafeOrder &order : orders) {
        KitchenPending entry = found.value(order.id);
        const bool kitchenWaits = entry.sentBefore || tried.contains(order.id);
        if (!kitchenWaits || (entry.unsentUnits <= 0 && entry.takenBackUnits <= 0))
            continue;
        entry.orderId = order.id;
        entry.code = order.code;
        entry.status = order.status;
        pending.append(entry);
    }
    return pending;
}

} // namespace

std::unique_ptr<LiveQuery<QList<KitchenPending>>> OrderRepository::watchKitchenPending() const
{
    AppDatabase &db = ctx_.db();
    const StoreContext ctx = ctx_;
    return std::make_unique<LiveQuery<QList<KitchenPending>>>(db,
        QStringList {QStringLiteral("orders"), QStringLiteral("order_items"),
            QStringLiteral("kitchen_cancels"), QStringLiteral("app_settings")},
        [&db, ctx] {
            const auto &o = db.orders();
            const QString date = businessDateOf(ctx.now());
            const QList<CafeOrder> today = o.select()
                                               .where(o.businessDate.equals(date))
                                               .orderBy({o.createdAt.asc(), o.id.asc()})
                                               .get();
            return kitchenPendingOf(db, today, date);
        });
}

// --- Queries -------------------------------------------------------------------------------

std::unique_ptr<LiveQuery<QList<CafeOrder>>> OrderRepository::watchOpenOrders() const
{
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    query.where(o.status.equals(OrderStatus::open)).orderBy({o.createdAt.asc(), o.id.asc()});
    return watchRows(ctx_.db(), query);
}

std::unique_ptr<LiveQuery<CafeOrder>> OrderRepository::watchOrder(qint64 orderId) const
{
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    query.where(o.id.equals(orderId));
    auto watched = std::make_unique<LiveQuery<CafeOrder>>(
        ctx_.db(), query.readsTables(), [query] { return query.getSingle(); });
    watched->expectReads({query.statement()});
    return watched;
}

std::unique_ptr<LiveQuery<QList<OrderItem>>> OrderRepository::watchItems(qint64 orderId) const
{
    return watchRows(ctx_.db(), linesQuery(ctx_.db(), orderId));
}

std::unique_ptr<LiveQuery<QList<KitchenCancel>>> OrderRepository::watchUnprintedCancels(
    qint64 orderId) const
{
    const auto &kc = ctx_.db().kitchenCancels();
    auto query = kc.select();
    query.where(kc.orderId.equals(orderId) && kc.printed.equals(false)).orderBy({kc.id.asc()});
    return watchRows(ctx_.db(), query);
}

QList<CafeOrder> OrderRepository::history(
    const QString &from, std::optional<OrderStatus> status, const QString &to) const
{
    const std::optional<Actor> scope = historyScope();
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    if (scope)
        query.where(o.businessDate.equals(today()) && o.createdBy.equals(scope->id()));
    else
        query.where(o.businessDate.isBetween(from, to));
    if (status)
        query.where(o.status.equals(*status));
    return query.orderBy({o.createdAt.desc(), o.id.desc()}).get();
}

OrderWithItems OrderRepository::getOrder(qint64 orderId) const
{
    const std::optional<Actor> scope = historyScope();
    const CafeOrder order = readOrder(ctx_.db(), orderId);
    if (scope && (order.createdBy != scope->id() || order.businessDate != today()))
        throw AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    return {order, linesQuery(ctx_.db(), orderId).get()};
}

// --- Shared steps --------------------------------------------------------------------------

std::optional<Actor> OrderRepository::need(Permission permission) const
{
    return ctx_.require(permission);
}

CafeOrder OrderRepository::requireOpen(qint64 orderId) const
{
    CafeOrder order = readOrder(ctx_.db(), orderId);
    checkOpen(order);
    return order;
}

void OrderRepository::checkOpen(const CafeOrder &order)
{
    if (order.status != OrderStatus::open)
        throw AppException(QStringLiteral("Đơn không còn ở trạng thái mở."));
}

OrderWithItems OrderRepository::readOpenWithLines(qint64 orderId) const
{
    OrderWithItems read = readOrderWithLines(ctx_.db(), orderId);
    checkOpen(read.order);
    return read;
}

std::optional<OrderRepository::LineInOrder> OrderRepository::readLineInOpenOrder(
    qint64 itemId) const
{
    std::optional<OrderWithItems> current = readOrderOfLine(ctx_.db(), itemId);
    if (!current)
        return std::nullopt;
    checkOpen(current->order);
    const auto line = std::find_if(current->items.cbegin(), current->items.cend(),
        [&](const OrderItem &l) { return l.id == itemId; });
    return LineInOrder {*line, std::move(*current)};
}

OrderRepository::PaymentView OrderRepository::readForPayment(qint64 orderId) const
{
    const auto &o = ctx_.db().orders();
    const auto &i = ctx_.db().orderItems();
    const auto lineCount = i.id.count();
    JoinedSelect query(o);
    const auto shiftId = openShiftIdColumn(ctx_.db().shifts());
    query.addColumn(shiftId);
    query.leftOuterJoin(i, i.orderId.equalsColumn(o.id), false).addColumn(lineCount);
    query.where(o.id.equals(orderId)).groupBy({o.id.expression()});
    const QList<JoinedRow> rows = query.get();
    if (rows.size() != 1)
        throw SingleRowError(o.sqlName(), rows.size());
    const JoinedRow &row = rows.first();
    return {row.readTable(o), row.read(lineCount) > 0, row.read(shiftId)};
}

OrderTotals OrderRepository::storeTotals(const CafeOrder &order, const QList<OrderItem> &lines)
{
    const OrderTotals totals = totalsOf(order.discountPercent, order.discountVnd, lines);
    const auto &o = ctx_.db().orders();
    o.update({.subtotalVnd = totals.subtotal.amount(), .totalVnd = totals.total.amount()},
        o.id.equals(order.id));
    return totals;
}

std::optional<qint64> OrderRepository::openShiftId() const
{
    const std::optional<Shift> shift = findOpenShift(ctx_.db());
    return shift ? std::optional(shift->id) : std::nullopt;
}

std::optional<Actor> OrderRepository::historyScope() const
{
    if (ctx_.isInternal())
        return std::nullopt;
    const std::optional<Actor> actor = ctx_.actor();
    if (!actor)
        throw signInRequired();
    return roleCan(actor->role(), Permission::viewAllOrders) ? std::nullopt : actor;
}

bool OrderRepository::isHeldToThreshold(const std::optional<Actor> &actor)
{
    return actor && !roleCan(actor->role(), Permission::discountAnyPercent);
}

int OrderRepository::discountThreshold() const
{
    return readCashierDiscountMaxPercent(ctx_.db());
}

QString OrderRepository::today() const
{
    return businessDateOf(ctx_.now());
}
