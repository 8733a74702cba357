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

// How many dates one read of orders or lines covers: a long range is read a month at a time,
// so that the rows in transit stay small whatever the range.
constexpr qint64 windowDays = 31;

// [from, to] in windows of at most windowDays dates, in date order; the range whole when
// its ends are not dates.
QList<std::pair<QString, QString>> dateWindows(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    if (!first.isValid() || !last.isValid() || ymd(first) != from || ymd(last) != to)
        return {{from, to}};
    QList<std::pair<QString, QString>> windows;
    for (QDate start = first; start <= last; start = start.addDays(windowDays))
        windows.append({ymd(start), ymd(std::min(start.addDays(windowDays - 1), last))});
    return windows;
}

// The texts of an order that repeat from order to order, shared through `pool`.
void shareTexts(CafeOrder &order, TextPool &pool)
{
    order.businessDate = pool(order.businessDate);
    order.paidByName = pool(order.paidByName);
    order.createdByName = pool(order.createdByName);
    order.voidedByName = pool(order.voidedByName);
    order.paymentDetail = pool(order.paymentDetail);
    order.deliveryApp = pool(order.deliveryApp);
    order.discountReason = pool(order.discountReason);
    order.voidReason = pool(order.voidReason);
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
    const auto byCreation = [](const CafeOrder &a, const CafeOrder &b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    };
    RangeOrders orders;
    // Made once at their size: a year's lists are large, and a list grown by doubling keeps
    // up to as much room again unused.
    static const QString counted
        = u"SELECT +status, COUNT(*) FROM orders WHERE +status IN "
          u"(?1, ?2) AND business_date BETWEEN ?3 AND ?4 GROUP BY +status"_s;
    for (const auto &row :
        db.select(counted,
              {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided), from, to})
            .rows)
        (orderStatusAt(row, 0) == OrderStatus::paid ? orders.paid : orders.voided)
            .reserve(integerAt(row, 1));
    TextPool pool;
    bool inOrder = true;
    for (const auto &[first, last] : dateWindows(from, to)) {
        QList<CafeOrder> read;
        {
            const SqlResult result = db.select(sql,
                {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided), first,
                    last});
            read.reserve(result.rows.size());
            for (const auto &row : result.rows) {
                read.append(orderOf(row));
                shareTexts(read.last(), pool);
            }
        }
        // Sorted by position, so that each (large) order is moved once.
        std::vector<qsizetype> positions(std::size_t(read.size()));
        std::iota(positions.begin(), positions.end(), qsizetype(0));
        std::sort(positions.begin(), positions.end(),
            [&](qsizetype i, qsizetype j) { return byCreation(read.at(i), read.at(j)); });
        for (const qsizetype i : positions) {
            CafeOrder &order = read[i];
            QList<CafeOrder> &list
                = order.status == OrderStatus::paid ? orders.paid : orders.voided;
            if (!list.isEmpty() && byCreation(order, list.last()))
                inOrder = false;
            list.append(std::move(order));
        }
    }
    // A month's orders are normally all created after the month before's; when a clock was
    // set back they are not, and the whole list is sorted once more.
    if (!inOrder) {
        std::stable_sort(orders.paid.begin(), orders.paid.end(), byCreation);
        std::stable_sort(orders.voided.begin(), orders.voided.end(), byCreation);
    }
    return orders;
}

QList<SoldItem> soldItems(AppDatabase &db, const QString &from, const QString &to)
{
    // Ordered by line id so the first line of a name (which fixes its category in the menu
    // tables) does not depend on the plan SQLite picks.
    static const QString sql = u"SELECT i.order_id AS oid, i.product_id AS pid, "
                               u"i.product_name_snapshot AS name, i.quantity AS q, "
                               u"i.line_total_vnd AS s, c.name AS cat, i.id AS line "
                               u"FROM order_items i JOIN orders o ON o.id = i.order_id "
                               u"LEFT JOIN products p ON p.id = i.product_id "
                               u"LEFT JOIN categories c ON c.id = p.category_id "
                               u"WHERE +o.status = ?1 AND o.business_date BETWEEN ?2 AND ?3 "
                               u"ORDER BY i.id"_s;
    // Made once at its size, as the orders are.
    static const QString counted = u"SELECT COUNT(*) FROM order_items i JOIN orders o "
                                   u"ON o.id = i.order_id WHERE +o.status = ?1 "
                                   u"AND o.business_date BETWEEN ?2 AND ?3"_s;
    const SqlResult count = db.select(counted, {storedEnumIndex(OrderStatus::paid), from, to});
    QList<SoldItem> items;
    std::vector<qint64> lineIds;
    if (!count.rows.isEmpty()) {
        items.reserve(integerAt(count.rows.first(), 0));
        lineIds.reserve(std::size_t(items.capacity()));
    }
    TextPool pool;
    for (const auto &[first, last] : dateWindows(from, to)) {
        const SqlResult result = db.select(sql, {storedEnumIndex(OrderStatus::paid), first, last});
        for (const auto &row : result.rows) {
            items.append({integerAt(row, 0), optionalIntegerAt(row, 1), pool(textAt(row, 2)),
                pool(optionalTextAt(row, 5)), integerAt(row, 3), integerAt(row, 4)});
            lineIds.push_back(integerAt(row, 6));
        }
    }
    // Each window is in line order; lines are numbered as they are written, so the windows
    // normally follow one another too.
    if (std::is_sorted(lineIds.cbegin(), lineIds.cend()))
        return items;
    std::vector<qsizetype> byLine(lineIds.size());
    std::iota(byLine.begin(), byLine.end(), qsizetype(0));
    std::sort(byLine.begin(), byLine.end(),
        [&lineIds](qsizetype a, qsizetype b) { return lineIds[size_t(a)] < lineIds[size_t(b)]; });
    QList<SoldItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : byLine)
        sorted.append(std::move(items[i]));
    return sorted;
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

QList<ShiftSummary> shiftSummaries(AppDatabase &db, const QString &from, const QString &to,
    const RangeOrders &known, InputForm form)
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
    // of the range are already read, so only their ids are asked for (and none in the
    // compact form, which leaves them where they are); the few dated outside the range are
    // read whole.
    static const QString ofShifts
        = u"SELECT id, shift_id, business_date BETWEEN ?5 AND ?6 FROM orders "
          u"WHERE +status IN (?1, ?2) AND shift_id IN "
          u"(SELECT id FROM shifts WHERE opened_at >= ?3 AND opened_at < ?4) ORDER BY id"_s;
    const QString outside = u"SELECT "_s + orderColumns()
        + u" FROM orders WHERE +status IN (?1, ?2) AND shift_id IN "
          u"(SELECT id FROM shifts WHERE opened_at >= ?3 AND opened_at < ?4) "
          u"AND business_date NOT BETWEEN ?5 AND ?6 ORDER BY id"_s;
    const SqlArgs args {storedEnumIndex(OrderStatus::paid), storedEnumIndex(OrderStatus::voided),
        start, end, from, to};
    const auto place = [&](qint64 shiftId, const CafeOrder &order) {
        const auto at = indexOf.constFind(shiftId);
        if (at == indexOf.constEnd())
            return;
        ShiftSummary &summary = summaries[*at];
        (order.status == OrderStatus::paid ? summary.paidOrders : summary.voidedOrders)
            .append(order);
    };
    QList<CafeOrder> others;
    for (const auto &row : db.select(outside, args).rows)
        others.append(orderOf(row));
    if (form == InputForm::compact) {
        for (const CafeOrder &order : std::as_const(others))
            place(order.shiftId.value_or(0), order);
    } else {
        QHash<qint64, const CafeOrder *> inRange, outsideRange;
        for (const QList<CafeOrder> *list : {&known.paid, &known.voided}) {
            for (const CafeOrder &order : *list)
                inRange.insert(order.id, &order);
        }
        for (const CafeOrder &order : std::as_const(others))
            outsideRange.insert(order.id, &order);
        for (const auto &row : db.select(ofShifts, args).rows) {
            const qint64 id = integerAt(row, 0);
            const CafeOrder *order = integerAt(row, 2) != 0 ? inRange.value(id) : nullptr;
            if (!order)
                order = outsideRange.value(id);
            if (order) // else written between the two reads
                place(integerAt(row, 1), *order);
        }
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
