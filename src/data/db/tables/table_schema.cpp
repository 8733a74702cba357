/*
 * Writes the SQL that creates and extends tables from their column descriptions, and answers
 * lookups on those descriptions. A column's declaration is built in one place, so CREATE TABLE and
 * ADD COLUMN give it the same text. Schema versions act as a filter on the column list before the
 * statement is joined together.
 */
#include "data/db/tables/table_schema.h"

#include <limits>

QString quoteIdentifier(QStringView name)
{
    QString quoted = name.toString();
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString quoteTextLiteral(QStringView text)
{
    QString quoted = text.toString();
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A non-null integer column qty with default 0 and check >= 0 gives "qty" INTEGER NOT NULL DEFAULT
// 0 CHECK("qty" >= 0). Check and constraint texts go in as they are, unquoted.
QString ColumnSpec::declaration() const
{
    const QString quotedName = quoteIdentifier(name);
    QString sql = quotedName + QLatin1Char(' ') + sqlType();
    sql += isNullable() ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // When both defaults are set, the integer one wins.
    if (options.defaultInteger)
        sql += QStringLiteral(" DEFAULT ") + QString::number(*options.defaultInteger);
    else if (options.defaultText)
        sql += QStringLiteral(" DEFAULT ") + quoteTextLiteral(*options.defaultText);
    if (!options.check.isEmpty())
        sql += QStringLiteral(" CHECK(") + quotedName + QLatin1Char(' ') + options.check.toString()
            + QLatin1Char(')');
    // SQLite accepts AUTOINCREMENT only on an INTEGER primary key, so such a column cannot be of
    // kind text, nor can its table also list a primaryKey.
    if (isAutoIncrement())
        sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    // A null in a nullable boolean still passes, because SQLite fails a CHECK only when it is
    // false, not when it is null.
    if (kind == ColumnKind::boolean)
        sql += QStringLiteral(" CHECK (") + quotedName + QStringLiteral(" IN (0, 1))");
    if (!options.constraint.isEmpty())
        sql += QLatin1Char(' ') + options.constraint.toString();
    return sql;
}

static QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

QString TableSchema::createStatement() const
{
    // No column's version can exceed the largest int, so this keeps them all.
    return createStatementAt(std::numeric_limits<int>::max());
}

QString TableSchema::createStatementAt(int version) const
{
    QStringList declarations;
    for (const ColumnSpec &column : columnsAt(version))
        declarations.append(column.declaration());
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(name)
        + QStringLiteral(" (") + declarations.join(QStringLiteral(", "));
    if (!primaryKey.isEmpty())
        sql += QStringLiteral(", PRIMARY KEY (") + quotedList(primaryKey) + QLatin1Char(')');
    for (const QStringList &unique : uniqueKeys)
        sql += QStringLiteral(", UNIQUE (") + quotedList(unique) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

QString TableSchema::addColumnStatement(const ColumnSpec &column) const
{
    // SQLite refuses to add a PRIMARY KEY column this way, and a NOT NULL one needs a default that
    // is not null.
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(name) + QStringLiteral(" ADD COLUMN ")
        + column.declaration() + QLatin1Char(';');
}

const ColumnSpec *TableSchema::column(QStringView sqlName) const
{
    const qsizetype i = columnIndex(sqlName);
    // Points into the columns list, so it holds only while that list is unchanged.
    return i < 0 ? nullptr : &columns.at(i);
}

qsizetype TableSchema::columnIndex(QStringView sqlName) const
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == sqlName)
            return i;
    return -1;
}

// The declared key comes first, then the auto-increment column; a table with neither gives an
// empty list.
QStringList TableSchema::keyColumns() const
{
    if (!primaryKey.isEmpty())
        return primaryKey;
    for (const ColumnSpec &column : columns)
        if (column.isAutoIncrement())
            return {column.name};
    return {};
}

int TableSchema::columnSince(const ColumnSpec &column) const
{
    // In a table from version 3, a column with since 0 counts as 3 and one with since 5 as 5.
    return column.options.since > 0 ? column.options.since : since;
}

QList<ColumnSpec> TableSchema::columnsAt(int version) const
{
    QList<ColumnSpec> present;
    for (const ColumnSpec &column : columns)
        if (columnSince(column) <= version)
            present.append(column);
    return present;
}
