#pragma once

#include "data/db/tables/column_map.h"
#include "data/db/tables/expression.h"
#include "data/db/tables/table_schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The SQL of the typed statements. Identifiers come from the table schema, values are bound.

// "name", or "name" AS "alias" when the alias differs.
QString tableReference(const TableSchema &schema, const QString &alias);

// "a", "b": each name quoted as an identifier.
QString quotedNames(const QStringList &names);
// ?1, ?2, … ?count.
QString placeholders(qsizetype count);
// INSERT INTO "t" ("a", "b") VALUES (?1, ?2): one row of the named columns, bound in order.
QString insertText(const QString &table, const QStringList &columns);

// INSERT INTO "t" ("a", "b") VALUES (?1, ?2), or DEFAULT VALUES for an empty map.
SqlStatement insertStatement(const TableSchema &schema, const ColumnMap &map);

// INSERT INTO "t" ("a", "n", …) SELECT ?1, COALESCE(MAX(<number>) + 1, ?2), … FROM "t" WHERE …:
// one row of the map's values, except that the column `numberColumn` takes one above the
// largest `number` among the rows matched by `scope`, or its value in the map when none
// matches. The map must hold `numberColumn`.
SqlStatement insertNumberedStatement(const TableSchema &schema, const QString &alias,
    const ColumnMap &map, const QString &numberColumn, const Expression &number,
    const Expression &scope);

// INSERT INTO "t" ("a", "k", …) VALUES (?1, CASE WHEN changes() = 1 THEN last_insert_rowid()
// END, …): one row of the map's values, except that the column `idColumn` takes the id of the
// row the connection inserted last, or null when the statement before it did not write exactly
// one row. The map must hold `idColumn`.
SqlStatement insertTakingLastIdStatement(
    const TableSchema &schema, const ColumnMap &map, const QString &idColumn);

// The insert above, and on a conflict of the table's key an update of the present columns
// other than the key from the proposed row (excluded."col"); DO NOTHING when only key columns
// are present.
SqlStatement upsertStatement(const TableSchema &schema, const ColumnMap &map);

// UPDATE "t" SET "a" = ?1 … [WHERE …]. The map must not be empty.
SqlStatement updateStatement(
    const TableSchema &schema, const QString &alias, const ColumnMap &map, const Expression &where);

// DELETE FROM "t" [WHERE …].
SqlStatement deleteStatement(
    const TableSchema &schema, const QString &alias, const Expression &where);

struct SelectParts
{
    QString columns; // the result columns, already rendered ("*" or a list)
    Expression from; // the FROM clause's body, joins and their conditions included
    QList<Expression> columnExpressions; // rendered after `columns`, each AS "e<i>"
    Expression where;
    QList<Expression> groupBy;
    QList<OrderingTerm> orderBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

SqlStatement selectStatement(const SelectParts &parts);
