#pragma once

#include "support/temp_database.h"

#include <QObject>

// A database of three tables named like the shop's order tables, with the same delete
// cascades, small enough that a test shows exactly what it writes.
inline SchemaPlan cascadePlan()
{
    return SchemaPlan {
        1,
        [] {
            return QStringList {
                QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, note TEXT UNIQUE)"),
                QStringLiteral("CREATE TABLE order_items (id INTEGER PRIMARY KEY, order_id INTEGER "
                               "NOT NULL REFERENCES orders (id) ON DELETE CASCADE)"),
                QStringLiteral("CREATE TABLE kitchen_cancels (id INTEGER PRIMARY KEY, order_id "
                               "INTEGER NOT NULL REFERENCES orders (id) ON DELETE CASCADE)"),
            };
        },
        [](int) { return QStringList(); },
        {},
    };
}

class CascadeDatabase : public TempDatabase
{
public:
    CascadeDatabase()
        : TempDatabase(cascadePlan())
    {
        QObject::connect(&db(), &AppDatabase::tablesUpdated,
            [this](const TableUpdates &updates) { notices.append(updates); });
    }

    qint64 addOrder(const QString &note = {})
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO orders (note) VALUES (?1)"),
            {note.isNull() ? SqlValue() : SqlValue(note)},
            {{QStringLiteral("orders"), UpdateKind::insert}});
    }

    qint64 addItem(qint64 orderId)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO order_items (order_id) VALUES (?1)"), {orderId},
            {{QStringLiteral("order_items"), UpdateKind::insert}});
    }

    qint64 count(const QString &table)
    {
        // Table names cannot be bound; these come from the test itself.
        const SqlResult r = db().select(QStringLiteral("SELECT count(*) FROM ") + table);
        return std::get<qint64>(r.rows.at(0).at(0));
    }

    // Every widened set delivered so far, in order.
    QList<TableUpdates> notices;
};
