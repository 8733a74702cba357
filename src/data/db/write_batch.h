#pragma once

#include "data/db/sql_value.h"
#include "data/db/table_update.h"

#include <QList>

// Writes whose results nobody reads, collected in order to run as one call
// (AppDatabase::writeBatch): the statements, and the tables they report as written. A LAN
// client sends them to the host as one message. The typed tables add their inserts and
// updates to it (Table::insertInto, Table::updateInto).
class WriteBatch
{
public:
    void add(SqlStatement statement, const TableUpdate &update)
    {
        statements_.append(std::move(statement));
        updates_.insert(update);
    }

    const QList<SqlStatement> &statements() const { return statements_; }
    const TableUpdates &updates() const { return updates_; }
    bool isEmpty() const { return statements_.isEmpty(); }
    qsizetype size() const { return statements_.size(); }

private:
    QList<SqlStatement> statements_;
    TableUpdates updates_;
};
