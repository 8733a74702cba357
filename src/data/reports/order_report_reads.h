#pragma once

#include "data/reports/report_input.h"

class AppDatabase;

// The reads of the orders side of a report request: orders, their lines, the menu, the
// dining tables and the shifts. Each is a fixed number of statements, whatever the range.
namespace reports {

// The paid and the voided orders whose business date lies in [from, to], each list by
// created_at then id; one statement.
struct RangeOrders
{
    QList<CafeOrder> paid;
    QList<CafeOrder> voided;
};
RangeOrders ordersOfRange(AppDatabase &db, const QString &from, const QString &to);

// An orders row read by column position from a select of orderColumns().
CafeOrder orderOf(const QList<SqlValue> &row);
// Every column of orders, in the order orderOf reads them.
const QString &orderColumns();

// The lines of the paid orders of the range, by line id, with each product's current
// category name.
QList<SoldItem> soldItems(AppDatabase &db, const QString &from, const QString &to);

// Active products of categories that exist, by category order, product order, name.
QList<ProductRef> activeProducts(AppDatabase &db);

// Every dining table's label, and the ids of the active ones in the database's order.
void readTables(AppDatabase &db, QHash<qint64, QString> &labels, QList<qint64> &activeIds);

// The shifts opened from local midnight of `from` to local midnight after `to`, newest
// first, each with its paid, voided and open orders as the shift store gives them; in the
// compact form without its orders of the range, which are in `known`. At most four
// statements for any number of shifts; `known` (the range's orders) are not read again.
QList<ShiftSummary> shiftSummaries(AppDatabase &db, const QString &from, const QString &to,
    const RangeOrders &known, InputForm form = InputForm::complete);

// The app_settings values of `keys`; absent keys are absent.
QHash<QString, QString> settingsOf(AppDatabase &db, const QStringList &keys);

// One value of what settingsOf read, or none when it was absent.
std::optional<QString> settingOf(const QHash<QString, QString> &settings, const QString &key);

} // namespace reports
