#include "data/reports/order_report_reads.h"

#include "data/db/app_database.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

qint64 integerAt(const QList<SqlValue> &row, qsizetype i)
{
    const SqlValue &v = row.at(i);
    if (const auto *n = std::get_if<qint64>(&v))
        return *n;
    if (const auto *d = std::get_if<double>(&v))
        return qint64(*d);
    return 0;
}

std::optional<qint64> optionalIntegerAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return integerAt(row, i);
}

QString textAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto *s = std::get_if<QString>(&row.at(i)))
        return *s;
    return {};
}

std::optional<QString> optionalTextAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return textAt(row, i);
}

qint64 localMidnight(const QString &businessDate)
{
    return QDateTime(QDate::fromString(businessDate, Qt::ISODate), QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace

QList<CafeOrder> ordersOfRange(
    AppDatabase &db, OrderStatus status, const QString &from, const QString &to)
{
    const auto &o = db.orders();
    return o.select()
        .where(o.status.equals(status) && o.businessDate.isBetween(from, to))
        .orderBy({o.createdAt.asc(), o.id.asc()})
        .get();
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
                               u"WHERE o.status = ?1 AND o.business_date BETWEEN ?2 AND ?3 "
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

QList<ShiftSummary> shiftSummaries(AppDatabase &db, const QString &from, const QString &to)
{
    const qint64 start = localMidnight(from);
    const qint64 end = QDateTime::fromSecsSinceEpoch(localMidnight(to)).addSecs(86'400)
                           .toSecsSinceEpoch();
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

    // The paid and voided orders carrying these shifts, whatever their business date.
    static const QString ofShifts
        = u"SELECT * FROM orders WHERE status IN (?1, ?2) AND shift_id IN "
          u"(SELECT id FROM shifts WHERE opened_at >= ?3 AND opened_at < ?4) ORDER BY id"_s;
    const auto &o = db.orders();
    const QList<CafeOrder> attached = o.readRows(db.select(ofShifts,
        {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided), start, end}));
    for (const CafeOrder &order : attached) {
        const auto it = indexOf.constFind(order.shiftId.value_or(-1));
        if (it == indexOf.constEnd())
            continue;
        ShiftSummary &summary = summaries[*it];
        (order.status == OrderStatus::paid ? summary.paidOrders : summary.voidedOrders)
            .append(order);
    }

    // Orders still open that were created within a shift; they carry no shift yet.
    QDateTime earliest = shifts.first().openedAt;
    for (const Shift &shift : shifts)
        earliest = std::min(earliest, shift.openedAt);
    const QList<CafeOrder> open = o.select()
                                      .where(o.status.equals(OrderStatus::open)
                                          && o.createdAt.isBiggerOrEqual(earliest))
                                      .orderBy({o.id.asc()})
                                      .get();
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
    for (const auto &row : result.rows)
        values.insert(textAt(row, 0), textAt(row, 1));
    return values;
}

} // namespace reports
