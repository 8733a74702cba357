#include "data/repositories/kitchen_ledger.h"

#include "data/db/app_database.h"
#include "data/db/tables/joined_select.h"
#include "data/repositories/kitchen_send_marks.h"
#include "domain/date_texts.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using order_detail::anyOrder;
using order_detail::linesQuery;
using order_detail::readOrder;

namespace {

bool isVoided(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    return anyOrder(db, o.id.equals(orderId) && o.status.equals(OrderStatus::voided));
}

} // namespace

KitchenLedger::KitchenLedger(const StoreContext &ctx)
    : OrderStoreBase(ctx)
{ }

KitchenDelta KitchenLedger::kitchenDelta(qint64 orderId) const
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

void KitchenLedger::markKitchenSent(qint64 orderId, const KitchenSent &sent)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &items = ctx_.db().orderItems();
        // Everything is read before the first write.
        // The void logged what the kitchen had then; whatever this ticket carried beyond is
        // cancelled as a removed line's would be.
        const bool voided = isVoided(ctx_.db(), orderId);
        QList<qint64> carriedIds;
        for (const KitchenSent::Line &carried : sent.lines)
            carriedIds.append(carried.item.id);
        QHash<qint64, OrderItem> stored;
        if (!carriedIds.isEmpty())
            for (const OrderItem &line :
                items.select()
                    .where(items.id.isIn(carriedIds) && items.orderId.equals(orderId))
                    .get())
                stored.insert(line.id, line);
        const QSet<qint64> marks = KitchenSendMarks::read(ctx_.db());
        for (const KitchenSent::Line &carried : sent.lines) {
            const OrderItem &asRead = carried.item;
            const auto found = stored.constFind(asRead.id);
            const bool same = !voided && found != stored.cend() && found->note == asRead.note;
            const qint64 kept = same ? found->quantity : 0;
            // Cuts made while printing already logged what the kitchen had before the ticket.
            const qint64 excess = carried.sentQty - std::max(kept, asRead.kitchenSentQty);
            if (excess > 0)
                logKitchenCancel(asRead, excess);
            if (!same)
                continue;
            const OrderItem &line = *found;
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
        KitchenSendMarks::remove(ctx_.db(), marks, orderId);
    });
}

void KitchenLedger::markKitchenSendStarted(qint64 orderId)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const CafeOrder order = readOrder(ctx_.db(), orderId);
        KitchenSendMarks::add(ctx_.db(), orderId, order.businessDate);
    });
}

void KitchenLedger::dismissKitchenPending(qint64 orderId, const KitchenSent &shown)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::sell);
        readOrder(ctx_.db(), orderId); // a missing order is refused, not silently passed
        markKitchenSent(orderId, shown);
    });
}

namespace {

// The rows of `table` (whose `orderId` names their order) that belong to the orders of
// `businessDate` numbered from `firstId` on. Named by these bounds rather than by each order's
// id, the select is the same from one reading of the list to the next while the day's orders
// grow. The bound on the ids keeps the read to the day's few orders: the date alone would read
// every order of the year.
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

std::unique_ptr<LiveQuery<QList<KitchenPending>>> KitchenLedger::watchKitchenPending() const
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

std::unique_ptr<LiveQuery<QList<KitchenCancel>>> KitchenLedger::watchUnprintedCancels(
    qint64 orderId) const
{
    const auto &kc = ctx_.db().kitchenCancels();
    auto query = kc.select();
    query.where(kc.orderId.equals(orderId) && kc.printed.equals(false)).orderBy({kc.id.asc()});
    return watchRows(ctx_.db(), query);
}
