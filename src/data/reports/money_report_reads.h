#pragma once

#include "data/reports/report_input.h"

class AppDatabase;

namespace reports {

// Money flows of an inclusive range of business dates, summed in SQL.
struct Flows
{
    QHash<qint64, qint64> expenseByCat; // live expense vouchers by category id
    qint64 income = 0; // live income vouchers
    QMap<MoneySource, qint64> net; // paid orders with a source plus live vouchers
    qint64 revenue = 0; // every paid order
};

// Two statements: the paid orders by method, the live vouchers by kind, source and
// category. Sources and categories that did not occur are absent.
Flows flowsOf(AppDatabase &db, const QString &a, const QString &b);

// The money side of a report request. `settings` holds the opening-balance settings read
// with the other settings of the request.
MoneyInput loadMoney(AppDatabase &db, const QString &from, const QString &to,
    const QHash<QString, QString> &settings);

// The previous period: the same number of calendar days, ending the day before `from`.
std::pair<QString, QString> previousPeriod(const QString &from, const QString &to);

} // namespace reports
