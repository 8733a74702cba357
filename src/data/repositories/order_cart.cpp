/*
 * Opens orders and changes their discount, lines and notes while keeping each order's stored
 * subtotal and total in step with its lines. A change to an existing order runs in one
 * transaction: the order and its lines are read and checked, the lines are altered both in the
 * database and in the copy in hand, and storeTotals works out the totals from that copy, so
 * nothing is read back. A refusal thrown at any step of it undoes the whole change. Openings take
 * another path: openSettlingTheEarlier first finds out what became of an earlier opening whose
 * answer was lost, so that a repeated tap does not leave two orders.
 */
#include "data/repositories/order_cart.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/link_lost.h"
#include "data/repositories/cashier_discount_threshold.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/order_calculator.h"

#include <QSet>

#include <algorithm>

using order_detail::anyOrder;
using order_detail::linesQuery;
using order_detail::noneWhenEmpty;

namespace {

// These limits count QString characters after simplified(). The refusal texts spell the same
// numbers out, so a changed limit needs its text changed too.
const int maxDeliveryAppLength = 40;
const int maxDiscountReasonLength = 60;
const int maxLineNoteLength = 100;
// A unit price never exceeds 2^52 đồng, whatever the option adds.
const qint64 maxUnitPriceVnd = qint64(1) << 52;

// Returns the exception instead of throwing it, so the throw stays visible in the callers. One
// text serves both an arithmetic overflow and an amount over the limit.
AppException amountTooLarge()
{
    return AppException(QStringLiteral("Số tiền quá lớn."));
}

// An option may lower the price, so the sum is held at 0 from below: 30,000 with a delta of
// -40,000 gives 0, not -10,000.
qint64 unitPriceOf(qint64 price, qint64 delta)
{
    const std::optional<qint64> sum = addExact(price, delta);
    // A sum can overflow only in the direction of both signs, so the sign of delta alone tells
    // which end of the range was passed.
    if (!sum)
        return delta > 0 ? maxUnitPriceVnd : 0;
    return std::clamp<qint64>(*sum, 0, maxUnitPriceVnd);
}

// Throws instead of clamping as unitPriceOf does: a total silently cut down would no longer equal
// price times quantity. The limit of a whole order already holds for one line.
qint64 checkedLineTotal(qint64 unitPrice, qint64 qty)
{
    const std::optional<qint64> total = mulExact(unitPrice, qty);
    if (!total || *total > maxOrderAmountVnd)
        throw amountTooLarge();
    return *total;
}

// Refuses only an overflow. The sum may be 0 or negative, as when a line of 2 is changed by -3,
// and applyQuantity takes such a result as a removal.
qint64 checkedQuantity(qint64 a, qint64 b)
{
    const std::optional<qint64> sum = addExact(a, b);
    if (!sum)
        throw amountTooLarge();
    return *sum;
}

// The order with its lines in id order, read by the two selects the cart watches (watchOrder
// and watchItems); none when the order is gone. A LAN client already holds their answers: a
// change to the order on screen sends their checks along with its writes and crosses the link
// once, where reads of their own would cross it before the writes.
std::optional<OrderWithItems> readOrderAsShown(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    const auto &i = db.orderItems();
    // Both selects are handed over before the first get() waits for an answer, so the second need
    // not wait for the first.
    const FetchedRows order = db.fetch(o.select().where(o.id.equals(orderId)).statement());
    const FetchedRows lines = db.fetch(linesQuery(db, orderId).statement());
    const QList<CafeOrder> rows = o.readRows(order.get());
    if (rows.isEmpty())
        return std::nullopt;
    return OrderWithItems {rows.first(), i.readRows(lines.get())};
}

// The order with its lines in id order. A missing order is a SingleRowError.
OrderWithItems readOrderWithLines(AppDatabase &db, qint64 orderId)
{
    std::optional<OrderWithItems> read = readOrderAsShown(db, orderId);
    if (!read)
        throw SingleRowError(db.orders().sqlName(), 0);
    return *read;
}

// The order that line `itemId` belongs to; none when the line is gone.
std::optional<qint64> orderOfLine(AppDatabase &db, qint64 itemId)
{
    const auto &i = db.orderItems();
    // Callers use this outside their transaction, only to learn which order to read. The line
    // itself is looked up again among that order's lines inside the transaction, since it may have
    // changed or gone in between.
    const std::optional<OrderItem> line = i.select().where(i.id.equals(itemId)).getSingleOrNull();
    return line ? std::optional(line->orderId) : std::nullopt;
}

// One unit of `product` (with `option`) as a new line of order `orderId`.
OrderItem newLine(qint64 orderId, const Product &product, const std::optional<ProductOption> &option)
{
    // Name, option and price are copied into the line, so a later change to the product leaves it
    // as sold. The total is the unit price because the quantity is 1; it is not checked here, as
    // totalsOf refuses a subtotal that is too large.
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
        // Checked after each addition, so the running sum stays within the limit. Lines of 25,000
        // and 40,000 give 65,000, and an order whose last line was removed gives 0.
        const std::optional<qint64> sum = addExact(subtotal, line.lineTotalVnd);
        if (!sum || *sum > maxOrderAmountVnd)
            throw amountTooLarge();
        subtotal = *sum;
    }
    return calculateTotals(discountPercent, Money(discountVnd), Money(subtotal));
}

// Whether `line` is the line `like` would be: the same order, product, option, note and unit
// price, where none matches only none.
bool isIdenticalLine(const OrderItem &line, const OrderItem &like)
{
    // A fresh line from newLine has no note, so a tap does not join a line that carries one. A
    // line sold at an earlier price also stays apart, which keeps one unit price per line.
    return line.orderId == like.orderId && line.productId == like.productId
        && line.optionSnapshot == like.optionSnapshot && line.note == like.note
        && line.unitPriceVnd == like.unitPriceVnd;
}

bool tableHasOpenOrder(AppDatabase &db, qint64 tableId)
{
    const auto &o = db.orders();
    return anyOrder(db, o.tableId.equals(tableId) && o.status.equals(OrderStatus::open));
}

} // namespace

OrderCart::OrderCart(const StoreContext &ctx, DeviceStore *device)
    : OrderStoreBase(ctx)
    , openings_(device)
{ }

// --- Opening -------------------------------------------------------------------------------

qint64 OrderCart::createOrder(const NewOrder &order, EarlierOpening earlier)
{
    // The permission comes before the checks of the input, and the person it returns is the one
    // written on the order.
    const std::optional<Actor> actor = need(Permission::sell);
    const SalesChannel channel = order.servedAs();
    const LabelSet words = labels();
    // A table and the dine-in channel go together in both directions: dine-in without a table is
    // refused here, any other channel with a table just below.
    if (channel == SalesChannel::dineIn && !order.tableId)
        throw AppException(QStringLiteral("Đơn tại ") + words.tableLc()
            + QStringLiteral(" cần chọn ") + words.tableLc() + QStringLiteral("."));
    if (channel != SalesChannel::dineIn && order.tableId)
        throw AppException(QStringLiteral("Đơn mang đi/giao hàng không gắn với ")
            + words.tableLc() + QStringLiteral("."));
    // Cleaned before it is measured, so a name of blanks counts as empty and is refused for a
    // delivery. The length limit holds for every channel, though only a delivery stores the name.
    const QString app = order.deliveryApp.value_or(QString()).simplified();
    if (app.size() > maxDeliveryAppLength)
        throw AppException(QStringLiteral("Tên app giao hàng tối đa 40 ký tự."));
    if (channel == SalesChannel::delivery && app.isEmpty())
        throw AppException(QStringLiteral("Cần chọn app giao hàng."));

    // The row is built when the lambda runs, after openSettlingTheEarlier has noted the start of
    // its time window. Built earlier, the order's time could fall before that window and settle
    // would not recognise it.
    const auto insert = [&] {
        const auto &o = ctx_.db().orders();
        const OrdersCompanion row = newOrderRow(channel, app, order.tableId, actor);
        return o.insertNumbered(row, o.code, o.businessDate.equals(row.businessDate.value()));
    };
    // Describes the opening by the same values the row will hold, with the app only for a
    // delivery, because a lost opening is later searched for by comparing them with stored orders.
    UnknownOpening asked;
    asked.order = {channel,
        channel == SalesChannel::delivery ? std::optional<QString>(app) : std::nullopt,
        order.tableId};
    return openSettlingTheEarlier(asked, earlier, [&] {
        // Without a table the insert is the only statement, and atomic on its own: it reads
        // the day's largest number itself.
        if (!order.tableId)
            return insert();
        // The look for an open order and the insert share one transaction, so no second order can
        // be opened on the table between them.
        return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            if (tableHasOpenOrder(ctx_.db(), *order.tableId))
                throw AppException(words.table() + QStringLiteral(" đang có đơn mở."));
            return insert();
        });
    });
}

OrdersCompanion OrderCart::newOrderRow(SalesChannel channel, const QString &deliveryApp,
    std::optional<qint64> tableId, const std::optional<Actor> &actor) const
{
    // The clock is read once, so the business date and the creation time cannot fall on different
    // sides of a change of day.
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

// Creates a takeaway order together with its first unit in one transaction, so a tap leaves either
// both or nothing. The totals are worked out beforehand and go in with the order's row, which
// spares an update afterwards.
qint64 OrderCart::openTakeawayWith(
    const Product &product, const std::optional<ProductOption> &option, EarlierOpening earlier)
{
    const std::optional<Actor> actor = need(Permission::sell);
    const OrderItem line = newLine(0, product, option); // its order's id is the insert's
    // Refuses an amount that is too large before an earlier opening is settled or anything is
    // written.
    const OrderTotals totals = totalsOf(0, 0, {line});
    UnknownOpening asked;
    asked.order.channel = SalesChannel::takeaway;
    asked.productId = product.id;
    asked.option = line.optionSnapshot;
    return openSettlingTheEarlier(asked, earlier, [&] {
        OrdersCompanion row = newOrderRow(SalesChannel::takeaway, QString(), std::nullopt, actor);
        row.subtotalVnd = totals.subtotal.amount();
        row.totalVnd = totals.total.amount();
        // The order's id is passed from the first insert to the second as a WriteAnswer, without
        // its value being read in between.
        const WriteAnswer orderId = ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            const auto &o = ctx_.db().orders();
            const WriteAnswer id
                = o.insertNumbered(row, o.code, o.businessDate.equals(row.businessDate.value()));
            const auto &items = ctx_.db().orderItems();
            // The id from the order's insert takes the place of the 0 that newLine was given
            // above.
            items.insertReferring(newLineRow(line), items.orderId, id);
            return id;
        });
        // The value is asked for only once the transaction is through.
        return orderId.value();
    });
}

// Runs `open` unless it turns out to repeat an earlier opening whose answer was lost. A waiting
// opening that matches `asked` is either set aside at the caller's wish or settled; if its order
// is found and still open, that order's id is returned and nothing new is made. An opening that
// loses the link is remembered for the next attempt.
qint64 OrderCart::openSettlingTheEarlier(
    UnknownOpening asked, EarlierOpening earlier, const std::function<qint64()> &open)
{
    const std::optional<Actor> actor = ctx_.actor();
    asked.openedBy = actor ? actor->id() : 0;
    if (const std::optional<UnknownOpening> waiting = openings_.waiting();
        waiting && waiting->mayBeRepeatedBy(asked)) {
        if (earlier == EarlierOpening::setAside) {
            openings_.forget();
        } else if (const std::optional<CafeOrder> made = settle(*waiting)) {
            // An earlier order that is no longer open cannot take the new sale, so the code goes
            // on to open another.
            if (made->status == OrderStatus::open)
                return made->id;
        }
    }
    // Whole seconds, as created_at keeps them: the order's time lies within.
    asked.from = QDateTime::fromSecsSinceEpoch(ctx_.now().toSecsSinceEpoch());
    // Noted before the opening so that a name left by some older change can be told apart from one
    // this opening leaves.
    const std::optional<qint64> earlierChange = ctx_.db().unknownChangeName();
    // Only a lost link leaves the outcome unknown. Any other exception passes through and nothing
    // is remembered.
    try {
        return open();
    } catch (const LinkLost &) {
        // The end is rounded up to the next second as the start is rounded down. An opening begun
        // at 10:00:05.9 and lost at 10:00:09.8 gets the window 10:00:05 to 10:00:10, which holds
        // an order stored as 10:00:05.
        asked.to = QDateTime::fromSecsSinceEpoch(ctx_.now().toSecsSinceEpoch() + 1);
        // Only a name this opening's own commit left is its own.
        if (const std::optional<qint64> name = ctx_.db().unknownChangeName();
            name != earlierChange)
            asked.changeName = name;
        openings_.remember(asked);
        // The caller still sees the lost link; the remembered opening only matters when the same
        // one is asked for again.
        throw;
    }
}

// Tells what became of an earlier opening. Returns its order when exactly one fits, and none when
// it was not stored or when a table's own check can decide. Otherwise it throws, and the opening
// stays remembered so the next attempt asks again.
std::optional<CafeOrder> OrderCart::settle(const UnknownOpening &earlier)
{
    // An id reported for the change is accepted only when its row also fits the person, time
    // window, table and channel of the opening.
    const auto madeByIt = [&earlier](const CafeOrder &order) {
        return order.createdBy == earlier.openedBy && order.createdAt >= earlier.from
            && order.createdAt <= earlier.to && order.tableId == earlier.order.tableId
            && order.channel == earlier.order.servedAs();
    };
    QList<CafeOrder> found;
    // Starts as true so that an opening without a change name goes straight to the search by rows.
    bool hostReached = true;
    try {
        if (earlier.changeName) {
            const UnknownChange told = ctx_.db().settleChangeNamed(*earlier.changeName);
            // A definite answer: no order exists, so the opening is forgotten and the caller may
            // open a new one without risk of a double.
            if (told.kind == UnknownChange::Kind::notStored) {
                openings_.forget();
                return std::nullopt;
            }
            hostReached = told.hostReached; // without a host, no rows to read either
            // The opening's first insert is its order's.
            if (told.kind == UnknownChange::Kind::stored && !told.insertIds.isEmpty()
                && told.insertIds.first()) {
                const auto &o = ctx_.db().orders();
                const std::optional<CafeOrder> order
                    = o.select().where(o.id.equals(*told.insertIds.first())).getSingleOrNull();
                if (order && madeByIt(*order))
                    found = {*order};
            }
        }
        // A host that cannot tell (of an earlier release, or one that no longer remembers the
        // change): the order is known by its own rows.
        if (found.isEmpty() && hostReached)
            found = ordersMadeBy(earlier);
    } catch (const DatabaseError &) {
        // Treated like finding nothing. An opening for a table may then go on, while one without a
        // table ends in the exception below.
        found.clear(); // the host is not there to tell
    }
    // Two orders that fit equally well cannot be told apart, so only a single match is taken as
    // the answer.
    if (found.size() == 1) {
        openings_.forget();
        return found.first();
    }
    // A table has one open order at most: its opening's own check refuses a second.
    if (earlier.order.tableId) {
        openings_.forget();
        return std::nullopt;
    }
    // Without a table nothing would stop a second order, so the question goes back to the caller,
    // who can repeat the call with EarlierOpening::setAside.
    throw OpeningNotKnownException();
}

// Searches by what the opening would have stored: person, time window, channel and table, where no
// table matches only orders without one. For an opening that came with a product, the orders must
// also hold its line.
QList<CafeOrder> OrderCart::ordersMadeBy(const UnknownOpening &earlier)
{
    const auto &o = ctx_.db().orders();
    Expression where = o.createdBy.equals(earlier.openedBy)
        && o.createdAt.isBetween(earlier.from, earlier.to)
        && o.channel.equals(earlier.order.servedAs())
        && (earlier.order.tableId ? o.tableId.equals(*earlier.order.tableId) : o.tableId.isNull());
    // The app narrows the search only for a delivery, since newOrderRow stores none for other
    // channels.
    if (earlier.order.deliveryApp && earlier.order.servedAs() == SalesChannel::delivery)
        where = where && o.deliveryApp.equals(*earlier.order.deliveryApp);
    QList<CafeOrder> orders = o.select().where(where).get();
    // An opening made by createOrder names no product, so its order's own row is all there is to
    // compare.
    if (!earlier.productId || orders.isEmpty())
        return orders;
    // A tap's order holds the unit it added.
    const auto &i = ctx_.db().orderItems();
    QList<qint64> ids;
    for (const CafeOrder &order : orders)
        ids.append(order.id);
    // Reads the lines of all candidates in one query. A line counts only while it holds exactly
    // one unit of the same product and option.
    Expression lineWhere = i.orderId.isIn(ids) && i.productId.equals(*earlier.productId)
        && i.quantity.equals(1)
        && (earlier.option ? i.optionSnapshot.equals(*earlier.option) : i.optionSnapshot.isNull());
    // A set, because one order may hold several fitting lines and must still count once.
    QSet<qint64> withTheLine;
    for (const OrderItem &line : i.select().where(lineWhere).get())
        withTheLine.insert(line.orderId);
    orders.removeIf([&](const CafeOrder &order) { return !withTheLine.contains(order.id); });
    return orders;
}

// --- Discount ------------------------------------------------------------------------------

void OrderCart::setDiscount(qint64 orderId, const std::optional<Actor> &approver,
    qint64 fixed, qint64 percent, const QString &reason)
{
    // All state of the change is local to this lambda, so a second run under mayRunTwice starts
    // again from fresh reads.
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        if (percent < 0 || percent > 100)
            throw AppException(QStringLiteral("Giảm giá % phải từ 0 đến 100."));
        if (fixed < 0)
            throw AppException(QStringLiteral("Giảm giá không được âm."));
        const OrderWithItems current = readOpenWithLines(orderId);
        const CafeOrder &order = current.order;
        // The check may dereference the actor because isHeldToThreshold is true only when there is
        // one.
        if (isHeldToThreshold(actor))
            checkDiscountApproval(order, *actor, approver, fixed, percent);
        // Checked after the approval on purpose: the refusal also undoes its audit row.
        const QString cleanedReason = reason.simplified();
        if (cleanedReason.size() > maxDiscountReasonLength)
            throw AppException(QStringLiteral("Tên voucher/chương trình tối đa 60 ký tự."));

        // Clearing the discount also clears its reason, whatever text was passed, so no programme
        // name stays on an undiscounted order.
        const bool noDiscount = percent == 0 && fixed == 0;
        const auto &o = ctx_.db().orders();
        o.update(
            {
                .discountPercent = percent,
                .discountVnd = fixed,
                .discountReason = noDiscount ? std::nullopt : noneWhenEmpty(cleanedReason),
            },
            o.id.equals(orderId));
        // storeTotals takes the discount from the order it is given, so it needs a copy with the
        // new values; `order` still holds the old ones and would bring back the old total.
        CafeOrder discounted = order;
        discounted.discountPercent = percent;
        discounted.discountVnd = fixed;
        storeTotals(discounted, current.items);
    });
}

// Measures the discount by the money it takes off, so a fixed amount and a percentage are judged
// alike. With a threshold of 20, a new total of 150,000 on a subtotal of 200,000 is a share of 25
// and needs an approver, unless the stored total is already 150,000 or less.
void OrderCart::checkDiscountApproval(const CafeOrder &order, const Actor &seller,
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
    // The approver handed in is not enough: activeApprover must return a person, and the role of
    // that returned person must allow approving. The audit row names the same person.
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

void OrderCart::addItem(
    qint64 orderId, const Product &product, const std::optional<ProductOption> &option)
{
    // Adds one unit, either to an identical line or as a new line. The totals are stored last, and
    // a subtotal over the limit throws there, which also undoes the line's write.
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
            // Recomputed from the whole quantity instead of adding one price to the stored total:
            // a third unit at 25,000 gives 75,000.
            same->lineTotalVnd = checkedLineTotal(added.unitPriceVnd, same->quantity);
            items.update({.quantity = same->quantity, .lineTotalVnd = same->lineTotalVnd},
                items.id.equals(same->id));
        } else {
            // The copy appended below has no row id yet. That is enough, because the totals need
            // only its line total.
            items.insert(newLineRow(added));
            current.items.append(added);
        }
        storeTotals(current.order, current.items);
    });
}

// Sets an absolute quantity; 0 or less removes the line. A line that is gone is an error here,
// whereas changeItemQuantity and removeItem quietly do nothing.
void OrderCart::setItemQuantity(qint64 itemId, qint64 qty)
{
    need(Permission::sell);
    const std::optional<qint64> orderId = orderOfLine(ctx_.db(), itemId);
    if (!orderId)
        throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // Asked again inside the transaction, since the first check was made before it began; this
        // answer also decides whether the discount threshold applies.
        const std::optional<Actor> actor = need(Permission::sell);
        const std::optional<LineInOrder> read = readLineInOpenOrder(*orderId, itemId, actor);
        if (!read)
            throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
        applyQuantity(*read, qty, actor);
    });
}

void OrderCart::changeItemQuantity(qint64 itemId, qint64 delta)
{
    need(Permission::sell);
    if (const std::optional<qint64> orderId = orderOfLine(ctx_.db(), itemId))
        changeItemQuantity(*orderId, itemId, delta);
}

// Spares the lookup of the order for a caller that knows it. A line that does not belong to
// `orderId` counts as gone.
void OrderCart::changeItemQuantity(qint64 orderId, qint64 itemId, qint64 delta)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        // The delta is added to the quantity read in this transaction, not to the one the caller
        // saw: a line meanwhile at 4 changed by 1 becomes 5.
        if (const std::optional<LineInOrder> read = readLineInOpenOrder(orderId, itemId, actor))
            applyQuantity(*read, checkedQuantity(read->line.quantity, delta), actor);
    });
}

void OrderCart::removeItem(qint64 itemId)
{
    need(Permission::sell);
    if (const std::optional<qint64> orderId = orderOfLine(ctx_.db(), itemId))
        removeItem(*orderId, itemId);
}

// Removal is a quantity of 0, so the kitchen's cancellation, the totals and the discount guard run
// just as for a reduction.
void OrderCart::removeItem(qint64 orderId, qint64 itemId)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = need(Permission::sell);
        if (const std::optional<LineInOrder> read = readLineInOpenOrder(orderId, itemId, actor))
            applyQuantity(*read, 0, actor);
    });
}

// The one place where a line's quantity is lowered, raised or brought to nothing. It must run
// inside the caller's transaction, because the discount guard at its end refuses by throwing after
// the writes are made.
void OrderCart::applyQuantity(
    const LineInOrder &read, qint64 qty, const std::optional<Actor> &actor)
{
    // The totals follow from the order and its lines as read, before anything is written.
    const OrderItem &line = read.line;
    OrderWithItems current = read.current;
    const CafeOrder &before = current.order;
    const qint64 kept = std::max<qint64>(qty, 0);
    // Only units the kitchen already has are cancelled. With 3 sent, a new quantity of 1 cancels
    // 2, while going from 5 to 4 cancels none.
    if (line.kitchenSentQty > kept)
        logKitchenCancel(line, line.kitchenSentQty - kept);

    const auto &items = ctx_.db().orderItems();
    const auto inHand = std::find_if(current.items.begin(), current.items.end(),
        [&](const OrderItem &l) { return l.id == line.id; });
    if (qty >= 1) {
        OrderItem changed = line;
        changed.quantity = qty;
        changed.lineTotalVnd = checkedLineTotal(line.unitPriceVnd, qty);
        // Keeps the sent count from exceeding the quantity, so units added later count as not yet
        // sent.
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
    // `before` keeps the totals as they were read, since storeTotals writes to the database and
    // leaves its argument alone. The guard needs both states.
    const OrderTotals after = storeTotals(before, current.items);
    if (isHeldToThreshold(actor) && read.threshold)
        guardDiscountAfterLineChange(before, after, *read.threshold);
}

// A fixed discount weighs more as the order shrinks: 20,000 off 200,000 is 10%, but after removing
// lines worth 100,000 it is 20%. With a limit of 15 that removal is refused; a share exactly at
// the limit passes.
void OrderCart::guardDiscountAfterLineChange(
    const CafeOrder &before, const OrderTotals &after, const AppSettingFetch &threshold)
{
    const qint64 beforePercent
        = effectiveDiscountPercent(Money(before.subtotalVnd), Money(before.totalVnd));
    const qint64 afterPercent = effectiveDiscountPercent(after.subtotal, after.total);
    // The threshold, read with the line, is looked at only when the change raised the
    // discount's share.
    if (afterPercent <= beforePercent)
        return;
    const int limit = cashierDiscountMaxPercentOf(threshold);
    if (afterPercent > limit)
        throw ApprovalRequiredException(QStringLiteral("Bớt ") + labels().lc(LabelKey::product)
            + QStringLiteral(" làm giảm giá vượt %1%. Hãy bỏ giảm giá hoặc nhờ Quản lý/Chủ "
                             "duyệt lại.")
                  .arg(limit));
}

// Checks the length before looking up the order, so an over-long note is refused without any read
// of the line.
void OrderCart::setItemNote(qint64 itemId, const QString &note)
{
    need(Permission::sell);
    if (note.simplified().size() > maxLineNoteLength)
        throw AppException(QStringLiteral("Ghi chú tối đa 100 ký tự."));
    const std::optional<qint64> orderId = orderOfLine(ctx_.db(), itemId);
    if (!orderId)
        throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
    setItemNote(*orderId, itemId, note);
}

// Changes the note and, if another line is then identical, merges this one into it. The length is
// checked again because this overload can be called directly.
void OrderCart::setItemNote(qint64 orderId, qint64 itemId, const QString &note)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::sell);
        const QString cleaned = note.simplified();
        if (cleaned.size() > maxLineNoteLength)
            throw AppException(QStringLiteral("Ghi chú tối đa 100 ký tự."));
        const std::optional<QString> newNote = noneWhenEmpty(cleaned);
        const std::optional<LineInOrder> read = readLineInOpenOrder(orderId, itemId);
        if (!read)
            throw SingleRowError(ctx_.db().orderItems().sqlName(), 0);
        // Stays as it was read; the merge below alters only the separate copy in `current`.
        const OrderItem &line = read->line;
        OrderWithItems current = read->current;

        // The line as it would look with its new note, used to search for a twin. Its own id is
        // left out of the search, or an unchanged note would match the line itself.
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
            // The twin's sent count is left alone, so the units that move over are pending under
            // the new note: a twin of 2, both sent, joined by 1 becomes 3 with 2 sent.
            twin->quantity = checkedQuantity(twin->quantity, line.quantity);
            twin->lineTotalVnd = checkedLineTotal(line.unitPriceVnd, twin->quantity);
            items.update({.quantity = twin->quantity, .lineTotalVnd = twin->lineTotalVnd},
                items.id.equals(twin->id));
            items.deleteWhere(items.id.equals(line.id));
            current.items.removeIf([&](const OrderItem &l) { return l.id == line.id; });
        } else {
            // Saving the same note again leaves the sent count untouched, so the kitchen does not
            // get the line twice.
            OrderItemsCompanion change {.note = newNote};
            // The whole line goes to the kitchen again under its new note.
            if (noteChanged)
                change.kitchenSentQty = qint64(0);
            items.update(change, items.id.equals(line.id));
        }
        storeTotals(current.order, current.items);
    });
}

// --- Live reads ----------------------------------------------------------------------------

std::unique_ptr<LiveQuery<QList<CafeOrder>>> OrderCart::watchOpenOrders() const
{
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    // Oldest first. Creation times are kept in whole seconds, so the id settles the order of two
    // made within the same second.
    query.where(o.status.equals(OrderStatus::open)).orderBy({o.createdAt.asc(), o.id.asc()});
    return watchRows(ctx_.db(), query);
}

// Must build the same select as readOrderAsShown; if only one of them changes, the answer already
// held for the watch no longer serves the reads of a change.
std::unique_ptr<LiveQuery<CafeOrder>> OrderCart::watchOrder(qint64 orderId) const
{
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    query.where(o.id.equals(orderId));
    return watchSelect(
        ctx_.db(), query, [](const SimpleSelect<OrdersDef> &select) { return select.getSingle(); });
}

std::unique_ptr<LiveQuery<QList<OrderItem>>> OrderCart::watchItems(qint64 orderId) const
{
    // Shares linesQuery with readOrderAsShown for the same reason, and so shows the lines in the
    // order the changes read them.
    return watchRows(ctx_.db(), linesQuery(ctx_.db(), orderId));
}

// --- Reads and steps of the lines ----------------------------------------------------------

OrderWithItems OrderCart::readOpenWithLines(qint64 orderId) const
{
    OrderWithItems read = readOrderWithLines(ctx_.db(), orderId);
    checkOpen(read.order);
    return read;
}

// Returns the line with its whole order, or none when the order is gone or does not hold the line.
// The open check comes after that search, so a line missing from a closed order reads as none. The
// threshold is filled only for an actor held to it; setItemNote passes no actor and gets none.
std::optional<OrderCart::LineInOrder> OrderCart::readLineInOpenOrder(
    qint64 orderId, qint64 itemId, const std::optional<Actor> &actor) const
{
    // Started first, it crosses with the order's read: nothing is read once the change writes.
    std::optional<AppSettingFetch> threshold;
    if (isHeldToThreshold(actor))
        threshold.emplace(fetchCashierDiscountMaxPercent(ctx_.db()));
    std::optional<OrderWithItems> current = readOrderAsShown(ctx_.db(), orderId);
    if (!current)
        return std::nullopt;
    const auto line = std::find_if(current->items.cbegin(), current->items.cend(),
        [&](const OrderItem &l) { return l.id == itemId; });
    if (line == current->items.cend())
        return std::nullopt;
    checkOpen(current->order);
    // Braced values are evaluated left to right, so the line is taken before the order it was
    // found in is moved away.
    return LineInOrder {*line, std::move(*current), std::move(threshold)};
}

// The discount comes from `order` and the amounts from `lines`, so both must already be in their
// new state. A subtotal over the limit throws before the update; the returned totals let the
// caller compare without reading again.
OrderTotals OrderCart::storeTotals(const CafeOrder &order, const QList<OrderItem> &lines)
{
    const OrderTotals totals = totalsOf(order.discountPercent, order.discountVnd, lines);
    const auto &o = ctx_.db().orders();
    o.update({.subtotalVnd = totals.subtotal.amount(), .totalVnd = totals.total.amount()},
        o.id.equals(order.id));
    return totals;
}

// With no signed-in actor the threshold does not apply; otherwise it binds each role that lacks
// discountAnyPercent.
bool OrderCart::isHeldToThreshold(const std::optional<Actor> &actor)
{
    return actor && !roleCan(actor->role(), Permission::discountAnyPercent);
}

// Reads the setting on the spot for a discount change. Line changes use the value that
// readLineInOpenOrder fetched along with the order instead.
int OrderCart::discountThreshold() const
{
    return readCashierDiscountMaxPercent(ctx_.db());
}
