#include "data/db/tables/statements.h"

QString tableReference(const TableSchema &schema, const QString &alias)
{
    QString reference = quoteIdentifier(schema.name);
    if (alias != schema.name)
        reference += QStringLiteral(" AS ") + quoteIdentifier(alias);
    return reference;
}

static void appendPlaceholders(QString &sql, SqlArgs &args, const ColumnMap &map)
{
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        Expression::argument(map.at(i).value).render(sql, args);
    }
}

static QString columnList(const ColumnMap &map)
{
    QStringList names;
    for (const ColumnValue &entry : map)
        names.append(quoteIdentifier(entry.column));
    return names.join(QStringLiteral(", "));
}

SqlStatement insertStatement(const TableSchema &schema, const ColumnMap &map)
{
    SqlStatement statement;
    statement.sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(schema.name);
    if (map.isEmpty()) {
        statement.sql += QStringLiteral(" DEFAULT VALUES");
        return statement;
    }
    statement.sql += QStringLiteral(" (") + columnList(map) + QStringLiteral(") VALUES (");
    appendPlaceholders(statement.sql, statement.args, map);
    statement.sql += QLatin1Char(')');
    return statement;
}

SqlStatement upsertStatement(const TableSchema &schema, const ColumnMap &map)
{
    const QStringList key = schema.keyColumns();
    SqlStatement statement = insertStatement(schema, map);
    if (map.isEmpty()) {
        // An upsert of defaults: nothing to take over on a conflict.
        statement.sql += QStringLiteral(" ON CONFLICT DO NOTHING");
        return statement;
    }
    QStringList quotedKey;
    for (const QString &column : key)
        quotedKey.append(quoteIdentifier(column));
    QStringList assignments;
    for (const ColumnValue &entry : map) {
        if (key.contains(entry.column))
            continue;
        const QString column = quoteIdentifier(entry.column);
        assignments.append(column + QStringLiteral(" = excluded.") + column);
    }
    statement.sql += QStringLiteral(" ON CONFLICT(") + quotedKey.join(QStringLiteral(", "))
        + QLatin1Char(')');
    statement.sql += assignments.isEmpty()
        ? QStringLiteral(" DO NOTHING")
        : QStringLiteral(" DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
    return statement;
}

static void appendWhere(SqlStatement &statement, const Expression &where)
{
    if (where.isEmpty())
        return;
    statement.sql += QStringLiteral(" WHERE ");
    where.render(statement.sql, statement.args);
}

SqlStatement updateStatement(
    const TableSchema &schema, const QString &alias, const ColumnMap &map, const Expression &where)
{
    Q_ASSERT(!map.isEmpty());
    SqlStatement statement;
    statement.sql
        = QStringLiteral("UPDATE ") + tableReference(schema, alias) + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (i > 0)
            statement.sql += QStringLiteral(", ");
        statement.sql += quoteIdentifier(map.at(i).column) + QStringLiteral(" = ");
        Expression::argument(map.at(i).value).render(statement.sql, statement.args);
    }
    appendWhere(statement, where);
    return statement;
}

SqlStatement deleteStatement(
    const TableSchema &schema, const QString &alias, const Expression &where)
{
    SqlStatement statement;
    statement.sql = QStringLiteral("DELETE FROM ") + tableReference(schema, alias);
    appendWhere(statement, where);
    return statement;
}

SqlStatement selectStatement(const SelectParts &parts)
{
    SqlStatement statement;
    statement.sql = QStringLiteral("SELECT ") + parts.columns;
    for (qsizetype i = 0; i < parts.columnExpressions.size(); ++i) {
        if (i > 0 || !parts.columns.isEmpty())
            statement.sql += QStringLiteral(", ");
        parts.columnExpressions.at(i).render(statement.sql, statement.args);
        statement.sql += QStringLiteral(" AS ") + quoteIdentifier(QStringLiteral("e%1").arg(i));
    }
    statement.sql += QStringLiteral(" FROM ");
    parts.from.render(statement.sql, statement.args);
    appendWhere(statement, parts.where);
    for (qsizetype i = 0; i < parts.groupBy.size(); ++i) {
        statement.sql += i == 0 ? QStringLiteral(" GROUP BY ") : QStringLiteral(", ");
        parts.groupBy.at(i).render(statement.sql, statement.args);
    }
    for (qsizetype i = 0; i < parts.orderBy.size(); ++i) {
        statement.sql += i == 0 ? QStringLiteral(" ORDER BY ") : QStringLiteral(", ");
        parts.orderBy.at(i).expression.render(statement.sql, statement.args);
        statement.sql
            += parts.orderBy.at(i).descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    }
    if (parts.limit) {
        statement.sql += QStringLiteral(" LIMIT ");
        Expression::argument(*parts.limit).render(statement.sql, statement.args);
        if (parts.offset) {
            statement.sql += QStringLiteral(" OFFSET ");
            Expression::argument(*parts.offset).render(statement.sql, statement.args);
        }
    }
    return statement;
}
