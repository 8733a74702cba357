#include "data/reports/order_report_reads.h"

#include "data/db/app_database.h"
#include "data/reports/report_texts.h"
#include "data/reports/row_values.h"
#include "domain/date_texts.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

qint64 localMidnight(const QString &businessDate)
{
    return QDateTime(QDate::fromString(businessDate, Qt::ISODate), QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace

const QString &orderColumns()
{
    static const QString columns
        = u"id, business_date, code, table_id, status, discount_percent, discount_vnd, "
          u"subtotal_vnd, total_vnd, note, created_at, paid_at, payment_method, "
          u"cash_received_vnd, void_reason, created_by, created_by_name, paid_by, paid_by_name, "
          u"voided_by, voided_by_name, channel, delivery_app, payment_detail, discount_reason, "
          u"voided_at, shift_id"_s;
    return columns;
}

CafeOrder orderOf(const QList<SqlValue> &row)
{
    const auto time = [&](qsizetype i) { return instantAt(integerAt(row, i)); };
    const auto optionalTime = [&](qsizetype i) {
        return isNull(row.at(i)) ? std::nullopt : std::optional<QDateTime>(time(i));
    };
    CafeOrder o;
    o.id = integerAt(row, 0);
    o.businessDate = textAt(row, 1);
    o.code = integerAt(row, 2);
    o.tableId = optionalIntegerAt(row, 3);
    o.status = orderStatusAt(row, 4);
    o.discountPercent = integerAt(row, 5);
    o.discountVnd = integerAt(row, 6);
    o.subtotalVnd = integerAt(row, 7);
    o.totalVnd = integerAt(row, 8);
    o.note = optionalTextAt(row, 9);
    o.createdAt = time(10);
    o.paidAt = optionalTime(11);
    o.paymentMethod = optionalEnumAt<PaymentMethod>(row, 12);
    o.cashReceivedVnd = optionalIntegerAt(row, 13);
    o.voidReason = optionalTextAt(row, 14);
    o.createdBy = optionalIntegerAt(row, 15);
    o.createdByName = optionalTextAt(row, 16);
    o.paidBy = optionalIntegerAt(row, 17);
    o.paidByName = optionalTextAt(row, 18);
    o.voidedBy = optionalIntegerAt(row, 19);
    o.voidedByName = optionalTextAt(row, 20);
    o.channel = optionalEnumAt<SalesChannel>(row, 21);
    o.deliveryApp = optionalTextAt(row, 22);
    o.paymentDetail = optionalTextAt(row, 23);
    o.discountReason = optionalTextAt(row, 24);
    o.voidedAt = optionalTime(25);
    o.shiftId = optionalIntegerAt(row, 26);
    return o;
}

RangeOrders ordersOfRange(AppDatabase &db, const QString &from, const QString &to)
{
    // "+status" keeps SQLite on the (business_date, code) index: the status index matches
    // nearly every order and would make the read a lookup per order of the whole table.
    const QString sql = u"SELECT "_s + orderColumns()
        + u" FROM orders WHERE +status IN (?1, ?2) AND business_date BETWEEN ?3 AND ?4"_s;
    QList<CafeOrder> read;
    {
        const SqlResult result = db.select(sql,
            {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided), from, to});
        read.reserve(result.rows.size());
        for (const auto &row : result.rows)
            read.append(orderOf(row));
    }
    // Sorted by position, so that each (large) order is moved once.
    std::vector<qsizetype> byCreation(std::size_t(read.size()));
    std::iota(byCreation.begin(), byCreation.end(), qsizetype(0));
    std::sort(byCreation.begin(), byCreation.end(), [&read](qsizetype i, qsizetype j) {
        const CafeOrder &a = read.at(i), &b = read.at(j);
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    RangeOrders orders;
    qsizetype paid = 0;
    for (const CafeOrder &order : std::as_const(read))
        paid += order.status == OrderStatus::paid ? 1 : 0;
    orders.paid.reserve(paid);
    orders.voided.reserve(read.size() - paid);
    for (const qsizetype i : byCreation) {
        CafeOrder &order = read[i];
        (order.status == OrderStatus::paid ? orders.paid : orders.voided).append(std::move(order));
    }
    return orders;
}

QList<SoldItem> soldItems(AppDatabase &db, const QString &from, const QString &to)
{
    // Ordered by line id so the first line of a name (which fixes its category in the menu
    // tables) does not depend on the plan SQLite picks.
    static const QString sql = u"SELECT i.order_id AS oid, i.product_id AS pid, "
                               u"i.product_name_snapshot AS name, i.quantity AS q, "
                               u"i.line_total_vnd AS s, c.name AS cat "
                               u"FROM order_items i JOIN orders o ON o.id = i.order_id "
                               u"LEFT JOIN products p ON p.id = i.product_id "
                               u"LEFT JOIN categories c ON c.id = p.category_id "
                               u"WHERE +o.status = ?1 AND o.business_date BETWEEN ?2 AND ?3 "
                               u"ORDER BY i.id"_s;
    const SqlResult result
        = db.select(sql, {storedEnumIndex(OrderStatus::paid), from, to});
    QList<SoldItem> items;
    items.reserve(result.rows.size());
    for (const auto &row : result.rows)
        items.append({integerAt(row, 0), optionalIntegerAt(row, 1), textAt(row, 2),
            optionalTextAt(row, 5), integerAt(row, 3), integerAt(row, 4)});
    return items;
}

QList<ProductRef> activeProducts(AppDatabase &db)
{
    static const QString sql = u"SELECT p.id AS id, p.name AS name, p.price_vnd AS price, "
                               u"c.name AS cat FROM products p JOIN categories c "
                               u"ON c.id = p.category_id WHERE p.is_active = 1 "
                               u"ORDER BY c.sort_order, p.sort_order, p.name"_s;
    const SqlResult result = db.select(sql);
    QList<ProductRef> products;
    products.reserve(result.rows.size());
    for (const auto &row : result.rows)
        products.append({textAt(row, 1), textAt(row, 3), integerAt(row, 2)});
    return products;
}

void readTables(AppDatabase &db, QHash<qint64, QString> &labels, QList<qint64> &activeIds)
{
    const SqlResult result = db.select(u"SELECT id, label, is_active FROM dining_tables"_s);
    for (const auto &row : result.rows) {
        labels.insert(integerAt(row, 0), textAt(row, 1));
        if (integerAt(row, 2) != 0)
            activeIds.append(integerAt(row, 0));
    }
}

QList<ShiftSummary> shiftSummaries(
    AppDatabase &db, const QString &from, const QString &to, const RangeOrders &known)
{
    const qint64 start = localMidnight(from);
    const qint64 end = localMidnight(to) + 86'400; // as the shift store counts it
    const auto &s = db.shifts();
    const QList<Shift> shifts
        = s.select()
              .where(s.openedAt.isBiggerOrEqual(QDateTime::fromSecsSinceEpoch(start))
                  && s.openedAt.isSmallerThan(QDateTime::fromSecsSinceEpoch(end)))
              .orderBy({s.id.desc()})
              .get();
    if (shifts.isEmpty())
        return {};

    QList<ShiftSummary> summaries;
    QHash<qint64, qsizetype> indexOf;
    for (const Shift &shift : shifts) {
        indexOf.insert(shift.id, summaries.size());
        summaries.append({.shift = shift});
    }

    // The paid and voided orders carrying these shifts, whatever their business date: those
    // of the range are already read, so only their ids are asked for; the few dated outside
    // the range are read whole.
    static const QString ofShifts
        = u"SELECT id, shift_id, business_date BETWEEN ?5 AND ?6 FROM orders "
          u"WHERE +status IN (?1, ?2) AND shift_id IN "
          u"(SELECT id FROM shifts WHERE opened_at >= ?3 AND opened_at < ?4) ORDER BY id"_s;
    const QString outside = u"SELECT "_s + orderColumns()
        + u" FROM orders WHERE +status IN (?1, ?2) AND shift_id IN "
          u"(SELECT id FROM shifts WHERE opened_at >= ?3 AND opened_at < ?4) "
          u"AND business_date NOT BETWEEN ?5 AND ?6"_s;
    const SqlArgs args {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided),
        start, end, from, to};
    QHash<qint64, const CafeOrder *> byId;
    for (const QList<CafeOrder> *list : {&known.paid, &known.voided}) {
        for (const CafeOrder &order : *list)
            byId.insert(order.id, &order);
    }
    QHash<qint64, CafeOrder> others;
    for (const auto &row : db.select(outside, args).rows) {
        CafeOrder order = orderOf(row);
        others.insert(order.id, std::move(order));
    }
    for (const auto &row : db.select(ofShifts, args).rows) {
        const qint64 id = integerAt(row, 0);
        const CafeOrder *order = integerAt(row, 2) != 0 ? byId.value(id) : nullptr;
        if (!order) {
            const auto it = others.constFind(id);
            if (it == others.constEnd())
                continue; // written between the two reads
            order = &*it;
        }
        const auto at = indexOf.constFind(integerAt(row, 1));
        if (at == indexOf.constEnd())
            continue;
        ShiftSummary &summary = summaries[*at];
        (order->status == OrderStatus::paid ? summary.paidOrders : summary.voidedOrders)
            .append(*order);
    }

    // Orders still open that were created within a shift; they carry no shift yet.
    QDateTime earliest = shifts.first().openedAt;
    for (const Shift &shift : shifts)
        earliest = std::min(earliest, shift.openedAt);
    static const QString openSql = u"SELECT "_s + orderColumns()
        + u" FROM orders WHERE status = ?1 AND created_at >= ?2 ORDER BY id"_s;
    QList<CafeOrder> open;
    for (const auto &row :
        db.select(openSql, {storedEnumIndex(OrderStatus::open), earliest.toSecsSinceEpoch()})
            .rows)
        open.append(orderOf(row));
    for (ShiftSummary &summary : summaries) {
        for (const CafeOrder &order : open) {
            if (order.createdAt >= summary.shift.openedAt
                && (!summary.shift.closedAt || order.createdAt <= *summary.shift.closedAt))
                summary.openOrders.append(order);
        }
    }
    return summaries;
}

QHash<QString, QString> settingsOf(AppDatabase &db, const QStringList &keys)
{
    QHash<QString, QString> values;
    if (keys.isEmpty())
        return values;
    QStringList marks;
    SqlArgs args;
    for (const QString &key : keys) {
        args.append(key);
        marks.append(u'?' + QString::number(args.size()));
    }
    const SqlResult result = db.select(
        u"SELECT key, value FROM app_settings WHERE key IN ("_s + marks.join(u", "_s) + u')',
        args);
    // A value of the wrong kind reads as missing, as every settings read does.
    for (const auto &row : result.rows)
        if (const auto *value = std::get_if<QString>(&row.at(1)))
            values.insert(textAt(row, 0), *value);
    return values;
}

std::optional<QString> settingOf(const QHash<QString, QString> &settings, const QString &key)
{
    const auto it = settings.constFind(key);
    return it == settings.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace reports
