/*
 * Loads the money side of a report request: category names, the range's vouchers, opening balances
 * and the sums before the range. flowsOf lets the database add up orders and vouchers between two
 * dates, and loadMoney calls it for the previous period and, when the book opened before the
 * range, for the balance brought forward. The previous period must be worked out first, since both
 * calls end on its last day.
 */
#include "data/reports/money_report_reads.h"

#include "data/db/app_database.h"
#include "data/reports/order_report_reads.h"
#include "data/reports/report_texts.h"
#include "data/reports/row_values.h"
#include "domain/date_texts.h"

using namespace Qt::StringLiterals;

namespace reports {

// Both dates are included. Income and expenses are kept apart for the statement and also netted by
// source for the ledgers.
Flows flowsOf(AppDatabase &db, const QString &a, const QString &b)
{
    Flows flows;
    // The unary plus keeps SQLite from using an index on status for this filter.
    static const QString orders
        = u"SELECT payment_method AS m, COALESCE(SUM(total_vnd),0) AS s FROM orders "
          u"WHERE +status = ?1 AND business_date BETWEEN ?2 AND ?3 GROUP BY payment_method"_s;
    for (const auto &row :
        db.select(orders, {storedEnumIndex(OrderStatus::paid), a, b}).rows) {
        const qint64 sum = integerAt(row, 1);
        flows.revenue += sum;
        // Orders whose payment method maps to no source count as revenue but enter no source's
        // net.
        if (const auto source = moneySourceOf(optionalEnumAt<PaymentMethod>(row, 0)))
            flows.net[*source] += sum;
    }
    static const QString vouchers
        = u"SELECT kind, source, category_id, COALESCE(SUM(amount_vnd),0) AS s "
          u"FROM money_entries WHERE voided_at IS NULL AND business_date BETWEEN ?1 AND ?2 "
          u"GROUP BY kind, source, category_id"_s;
    for (const auto &row : db.select(vouchers, {a, b}).rows) {
        const auto kind = storedEnumFromIndex<MoneyKind>(integerAt(row, 0));
        const auto source = storedEnumFromIndex<MoneySource>(integerAt(row, 1));
        const qint64 sum = integerAt(row, 3);
        // A stored number that matches no known kind or source leaves the row out of the sums.
        if (!kind || !source)
            continue;
        if (*kind == MoneyKind::income) {
            flows.net[*source] += sum;
            flows.income += sum;
        } else {
            flows.net[*source] -= sum;
            flows.expenseByCat[integerAt(row, 2)] += sum;
        }
    }
    return flows;
}

// Gives the equally long period that ends the day before from. The 10th to the 16th is 7 days, so
// the result is the 3rd to the 9th.
std::pair<QString, QString> previousPeriod(const QString &from, const QString &to)
{
    const QDate first = dateOf(from);
    const qint64 days = first.daysTo(dateOf(to)) + 1;
    return {ymd(first.addDays(-days)), ymd(first.addDays(-1))};
}

MoneyInput loadMoney(AppDatabase &db, const QString &from, const QString &to,
    const QHash<QString, QString> &settings)
{
    MoneyInput money;
    for (const auto &row : db.select(u"SELECT id, name FROM money_categories"_s).rows)
        money.categoryNames.insert(
            integerAt(row, 0), std::get_if<QString>(&row.at(1)) ? std::get<QString>(row.at(1)) : QString());

    const auto &e = db.moneyEntries();
    // Voided vouchers are loaded as well, because moneyVoids lists them; the other tables must
    // filter them out.
    money.entries = e.select()
                        .where(e.businessDate.isBetween(from, to))
                        .orderBy({e.businessDate.asc(), e.id.asc()})
                        .get();

    money.opening.cash = openingAmountOf(settingOf(settings, moneyOpenCashKey()));
    money.opening.bank = openingAmountOf(settingOf(settings, moneyOpenBankKey()));
    money.opening.ewallet = openingAmountOf(settingOf(settings, moneyOpenEwalletKey()));
    money.opening.date = settingOf(settings, moneyOpenDateKey());

    std::tie(money.prevFrom, money.prevTo) = previousPeriod(from, to);
    // Covers the opening date up to the day before the range. For a book that opens on from or
    // later there is nothing to bring forward, and netBefore stays empty.
    if (money.opening.date && *money.opening.date < from)
        money.netBefore = flowsOf(db, *money.opening.date, money.prevTo).net;

    const Flows prev = flowsOf(db, money.prevFrom, money.prevTo);
    money.prevRevenue = prev.revenue;
    money.prevIncome = prev.income;
    // Categories that share a name are one line of the statement.
    for (auto it = prev.expenseByCat.constBegin(); it != prev.expenseByCat.constEnd(); ++it)
        money.prevExpenseByCategory[money.categoryNames.value(it.key(), u"Danh mục đã xóa"_s)]
            += it.value();
    return money;
}

} // namespace reports
