#pragma once

#include <QSet>
#include <QString>

class AppDatabase;

// The orders a send to the kitchen was started for and that no ticket has carried since, kept
// in the shop's settings (one key, the order ids) so that an order whose first send failed, or
// whose send the program never saw the end of, is still known to wait for the kitchen after a
// restart, on every machine, in backups. An order the kitchen had something of needs no mark:
// its sent units tell that already.
//
// Every call runs on the database worker inside the caller's transaction.
class KitchenSendMarks
{
public:
    static QSet<qint64> read(AppDatabase &db);
    // Marks `orderId`. A mark ends only when a ticket carries its order or a person dismisses
    // it, whatever the date; marks of orders that can owe the kitchen nothing any more (gone,
    // or voided: what a voided order's kitchen had is kept as its cancellations) are dropped on
    // the way, so the key stays short.
    static void add(AppDatabase &db, qint64 orderId);
    // Unmarks `orderId` among `marked`, the marks read() gave earlier in the same
    // transaction: the caller reads them before its first write.
    static void remove(AppDatabase &db, QSet<qint64> marked, qint64 orderId);

private:
    static void write(AppDatabase &db, const QSet<qint64> &orders);
};
