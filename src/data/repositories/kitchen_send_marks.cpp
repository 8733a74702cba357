/*
 * Stores a set of order ids as one comma-separated text in the settings table. A change reads the
 * text into a set, alters the set and writes the whole text back, so the read and the write must
 * share a transaction or a mark set in between is lost.
 */
#include "data/repositories/kitchen_send_marks.h"

#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/app_setting_read.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kKey = QStringLiteral("kitchen_tried_orders");

} // namespace

QSet<qint64> KitchenSendMarks::read(AppDatabase &db)
{
    QSet<qint64> orders;
    // A value another tool wrote is read as far as it names ids; the rest is ignored.
    for (const QString &part : readAppSetting(db, kKey).value_or(QString()).split(u',')) {
        // An absent key yields one empty part, which fails to parse, so the result is an empty
        // set.
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok && id > 0)
            orders.insert(id);
    }
    return orders;
}

void KitchenSendMarks::add(AppDatabase &db, qint64 orderId)
{
    QSet<qint64> marked = read(db);
    if (marked.contains(orderId))
        return;
    marked.insert(orderId);
    const auto &o = db.orders();
    QSet<qint64> kept;
    // The new id passes this filter too: marking a missing or voided order stores nothing for it.
    for (const CafeOrder &order : o.select()
             .where(o.id.isIn(QList<qint64>(marked.cbegin(), marked.cend()))
                 && o.status.notEquals(OrderStatus::voided))
             .get())
        kept.insert(order.id);
    write(db, kept);
}

void KitchenSendMarks::remove(AppDatabase &db, QSet<qint64> marked, qint64 orderId)
{
    if (marked.remove(orderId))
        write(db, marked);
}

void KitchenSendMarks::write(AppDatabase &db, const QSet<qint64> &orders)
{
    // QSet has no fixed order; sorting gives equal sets equal text.
    QList<qint64> ids(orders.cbegin(), orders.cend());
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    db.appSettings().insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = kKey, .value = parts.join(u',')}));
}
