/*
 * Answers report questions in two ways: four small grouped queries that the database sums itself,
 * and one bulk load that fills a ReportInput for the table builders. Each public read calls need()
 * before it touches the database and binds the range as parameters. The bulk load runs in
 * readInput, where the settings come first because stock, money and labels all take values from
 * them, and the orders come before the shifts because the shift read is handed them. groups()
 * chains that load into allGroups.
 */
#include "data/reports/report_repository.h"

#include "data/db/app_database.h"
#include "data/reports/inventory_report_reads.h"
#include "data/reports/money_report_reads.h"
#include "data/reports/order_report_reads.h"
#include "data/reports/report_groups.h"
#include "data/reports/row_values.h"
#include "domain/permission.h"

using namespace Qt::StringLiterals;
using reports::integerAt;
using reports::settingOf;

namespace {

qint64 paidIndex()
{
    // The stored number of the paid status, bound as a parameter so that no SQL text here spells
    // it out.
    return storedEnumIndex(OrderStatus::paid);
}

} // namespace

qint64 ReportSummary::averageVnd() const
{
    return averageOf(revenueVnd, paidCount);
}

ReportRepository::ReportRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

void ReportRepository::need() const
{
    // Must stay the first step of every public read: readInput gets the bare database and has no
    // rights to check.
    ctx_.require(Permission::viewReports);
}

ReportSummary ReportRepository::summary(const QString &from, const QString &to) const
{
    need();
    // The unary + keeps SQLite from grouping through an index on status, which leaves the date
    // range to select the rows; the counts are the same either way.
    static const QString sql
        = u"SELECT status AS st, COUNT(*) AS n, COALESCE(SUM(total_vnd),0) AS s FROM orders "
          u"WHERE business_date BETWEEN ?1 AND ?2 GROUP BY +status"_s;
    // A status without orders in the range yields no row, so its fields keep the 0 set here.
    ReportSummary result;
    for (const auto &row : ctx_.db().select(sql, {from, to}).rows) {
        const qint64 status = integerAt(row, 0);
        if (status == storedEnumIndex(OrderStatus::paid)) {
            result.paidCount = integerAt(row, 1);
            result.revenueVnd = integerAt(row, 2);
        } else if (status == storedEnumIndex(OrderStatus::voided)) {
            result.voidedCount = integerAt(row, 1);
        }
    }
    return result;
}

QList<DailyRevenue> ReportRepository::dailyRevenue(const QString &from, const QString &to) const
{
    need();
    // A date without paid orders gives no row and no zero entry, so a caller that needs every day
    // must fill the gaps.
    static const QString sql
        = u"SELECT business_date AS d, COUNT(*) AS n, COALESCE(SUM(total_vnd),0) AS s "
          u"FROM orders WHERE +status = ?1 AND business_date BETWEEN ?2 AND ?3 "
          u"GROUP BY business_date ORDER BY business_date"_s;
    QList<DailyRevenue> days;
    for (const auto &row : ctx_.db().select(sql, {paidIndex(), from, to}).rows)
        days.append({std::get<QString>(row.at(0)), integerAt(row, 1), integerAt(row, 2)});
    return days;
}

QList<TopProduct> ReportRepository::topProducts(
    const QString &from, const QString &to, int limit) const
{
    need();
    // Sums line totals, which are before the order's discount, so these amounts can add up to more
    // than the revenue of summary(). A negative limit means no limit to SQLite.
    static const QString sql
        = u"SELECT i.product_name_snapshot AS name, SUM(i.quantity) AS q, "
          u"SUM(i.line_total_vnd) AS s FROM order_items i JOIN orders o ON o.id = i.order_id "
          u"WHERE +o.status = ?1 AND o.business_date BETWEEN ?2 AND ?3 "
          u"GROUP BY i.product_name_snapshot ORDER BY q DESC, s DESC LIMIT ?4"_s;
    QList<TopProduct> products;
    for (const auto &row : ctx_.db().select(sql, {paidIndex(), from, to, qint64(limit)}).rows)
        products.append({std::get<QString>(row.at(0)), integerAt(row, 1), integerAt(row, 2)});
    return products;
}

QMap<PaymentMethod, qint64> ReportRepository::revenueByMethod(
    const QString &from, const QString &to) const
{
    need();
    static const QString sql
        = u"SELECT payment_method AS m, COALESCE(SUM(total_vnd),0) AS s FROM orders "
          u"WHERE +status = ?1 AND business_date BETWEEN ?2 AND ?3 "
          u"AND payment_method IS NOT NULL GROUP BY payment_method"_s;
    QMap<PaymentMethod, qint64> byMethod;
    for (const auto &row : ctx_.db().select(sql, {paidIndex(), from, to}).rows) {
        // An index the enum does not know is skipped and the SQL leaves out orders without a
        // method, so the amounts can add up to less than the revenue of summary().
        if (const auto method = storedEnumFromIndex<PaymentMethod>(integerAt(row, 0)))
            byMethod.insert(*method, integerAt(row, 1));
    }
    return byMethod;
}

namespace {

// The rows of a report request. The stock is read first: its grouped statements hand over
// their largest results while little else is held.
ReportInput readInput(AppDatabase &db, const QString &from, const QString &to, InputForm form)
{
    ReportInput input;
    input.from = from;
    input.to = to;
    const QString inventoryStartKey = u"inventory_start"_s;
    const QString labelsKey = u"labels_json"_s;
    // One map serves three readers below: the stock start date, the opening balances and the
    // labels.
    const QHash<QString, QString> settings = reports::settingsOf(db,
        {reports::moneyOpenCashKey(), reports::moneyOpenBankKey(), reports::moneyOpenEwalletKey(),
            reports::moneyOpenDateKey(), inventoryStartKey, labelsKey});
    input.inventory
        = reports::loadInventory(db, from, to, settingOf(settings, inventoryStartKey), form);
    input.money = reports::loadMoney(db, from, to, settings);
    input.labels = LabelSet::fromJson(settingOf(settings, labelsKey));

    reports::RangeOrders orders = reports::ordersOfRange(db, from, to);
    input.items = reports::soldItems(db, from, to);
    input.products = reports::activeProducts(db);
    reports::readTables(db, input.tableLabels, input.activeTableIds);
    input.shifts = reports::shiftSummaries(db, from, to, orders, form);
    input.form = form;
    // Moved only now because shiftSummaries still needs both lists; moved earlier, it would be
    // handed empty ones.
    input.paid = std::move(orders.paid);
    input.voided = std::move(orders.voided);
    return input;
}

} // namespace

ReportInput ReportRepository::loadInput(
    const QString &from, const QString &to, InputForm form) const
{
    need();
    return readInput(ctx_.db(), from, to, form);
}

QList<ReportGroup> ReportRepository::groups(const QString &from, const QString &to) const
{
    return allGroups(loadInput(from, to, InputForm::compact));
}
