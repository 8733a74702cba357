#include "data/repositories/kitchen_debts.h"

#include "data/db/app_database.h"
#include "data/db/tables/joined_select.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/kitchen_send_marks.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace {

// The orders that may owe the kitchen: open ones of any date, and those closed since the
// business date of `now` began. Named by these bounds rather than by each order's id, the
// select stays the same from one reading of the list to the next; each of its terms is read
// through an index, so a year of closed orders is never scanned.
Expression mayOwe(AppDatabase &db, const QDateTime &now)
{
    const auto &o = db.orders();
    const QDateTime dayStart = now.toLocalTime().date().startOfDay();
    return o.status.equals(OrderStatus::open) || o.paidAt.isBiggerOrEqual(dayStart)
        || (o.status.equals(OrderStatus::voided) && o.voidedAt.isBiggerOrEqual(dayStart));
}

// The rows of `table` (whose `orderId` names their order) of the orders that may owe.
template<class Def>
QList<typename Def::Row> ofOrdersThatMayOwe(
    AppDatabase &db, const Table<Def> &table, const Column<qint64> &orderId, const QDateTime &now)
{
    const auto &o = db.orders();
    JoinedSelect query(table);
    query.innerJoin(o, o.id.equalsColumn(orderId), false).where(mayOwe(db, now));
    QList<typename Def::Row> rows;
    for (const JoinedRow &row : query.get())
        rows.append(row.readTable(table));
    return rows;
}

} // namespace

QList<KitchenPending> KitchenDebts::owedAt(AppDatabase &db, const QDateTime &now)
{
    const auto &o = db.orders();
    // Sorted once read: ordered in the select, SQLite would walk every order of the year along
    // the creation index rather than read these few through theirs.
    QList<CafeOrder> orders = o.select().where(mayOwe(db, now)).get();
    if (orders.isEmpty())
        return {};
    std::sort(orders.begin(), orders.end(), [](const CafeOrder &a, const CafeOrder &b) {
        return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    });
    QHash<qint64, OrderStatus> statuses;
    for (const CafeOrder &order : orders)
        statuses.insert(order.id, order.status);
    const auto &items = db.orderItems();
    const auto &kc = db.kitchenCancels();
    QHash<qint64, KitchenPending> found;
    for (const OrderItem &line : ofOrdersThatMayOwe(db, items, items.orderId, now)) {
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
    for (const KitchenCancel &cancel : ofOrdersThatMayOwe(db, kc, kc.orderId, now)) {
        KitchenPending &entry = found[cancel.orderId];
        entry.sentBefore = true;
        if (cancel.printed)
            continue;
        entry.takenBackUnits += cancel.qty;
        entry.counted.cancelIds.append(cancel.id);
    }
    const QSet<qint64> tried = KitchenSendMarks::read(db);
    // Rows of an order opened or closed after `orders` was read are left out: it is none of them.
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

QStringList KitchenDebts::tables()
{
    return {QStringLiteral("orders"), QStringLiteral("order_items"),
        QStringLiteral("kitchen_cancels"), QStringLiteral("app_settings")};
}
