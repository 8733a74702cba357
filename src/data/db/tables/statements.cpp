/*
 * Turns table schemas, column maps and expressions into SQL text together with the arguments to
 * bind to it. Inserts, upserts and the SET part of an update pair a cached text with values read
 * from the map at each call. Selects, deletes, filters and the inserts with a computed column are
 * rendered anew, each expression adding to the text and the argument list in one step. Text and
 * arguments must therefore grow in the same order: a clause rendered out of turn would shift what
 * the later ones bind.
 */
#include "data/db/tables/statements.h"

#include <QHash>

#include <functional>
#include <mutex>

// The statement cache: the SQL text of a typed write depends only on its shape (the kind of
// statement, the table and alias, the columns written), never on the values, which are bound.
// Each shape's text is built once and kept for the life of the program; the set of shapes a
// program uses is small and fixed by its code.
namespace {

enum class ShapeKind { reference, insert, upsert, updateSet };

// The cache key. The columns stand in map order, so the same columns in another order are another
// shape: the numbers ?1 … ?n follow that order. The alias is left empty for inserts and upserts,
// whose text does not use it.
struct Shape
{
    ShapeKind kind;
    // Compared and hashed by address, not by content, so a schema must stay at one address for as
    // long as its texts are cached; the static ones behind tableSchema() do.
    const TableSchema *schema;
    QString alias;
    QStringList columns;

    // Compares all four fields. A new field that affects the text has to be part of this and of
    // qHash, or one statement would be handed the text of another.
    friend bool operator==(const Shape &, const Shape &) = default;
};

size_t qHash(const Shape &shape, size_t seed = 0)
{
    return qHashMulti(seed, int(shape.kind), quintptr(shape.schema), shape.alias, shape.columns);
}

QStringList columnsOf(const ColumnMap &map)
{
    QStringList names;
    names.reserve(map.size());
    for (const ColumnValue &entry : map)
        names.append(entry.column);
    return names;
}

template<class Build> QString cachedText(const Shape &shape, Build &&build)
{
    // Statics of a template exist once per instantiation: every caller passes its own lambda type
    // and so gets its own mutex and its own table of texts.
    static std::mutex mutex;
    static QHash<Shape, QString> texts;
    {
        const std::lock_guard lock(mutex);
        const auto found = texts.constFind(shape);
        // The copy is made while the lock is still held, because an insert by another thread may
        // move the entries.
        if (found != texts.cend())
            return *found;
    }
    // Built without the lock, so other threads can look up texts meanwhile. Two threads that miss
    // the same shape both build it, and the second insert replaces the text with an equal one.
    const QString text = build();
    const std::lock_guard lock(mutex);
    texts.insert(shape, text);
    return text;
}

// The values of a map bound to ?1 … ?n in column order, as the cached texts expect.
SqlArgs valuesOf(const ColumnMap &map)
{
    SqlArgs args;
    args.reserve(map.size());
    for (const ColumnValue &entry : map)
        args.append(entry.value);
    return args;
}

QString quotedColumnList(const ColumnMap &map)
{
    QStringList names;
    for (const ColumnValue &entry : map)
        names.append(entry.column);
    return quotedNames(names);
}

QString buildInsertText(const TableSchema &schema, const ColumnMap &map)
{
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(schema.name);
    if (map.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    return sql + QStringLiteral(" (") + quotedColumnList(map) + QStringLiteral(") VALUES (")
        + placeholders(map.size()) + QLatin1Char(')');
}

QString buildUpsertText(const TableSchema &schema, const ColumnMap &map)
{
    QString sql = buildInsertText(schema, map);
    if (map.isEmpty()) {
        // An upsert of defaults: nothing to take over on a conflict.
        return sql + QStringLiteral(" ON CONFLICT DO NOTHING");
    }
    // With the key "id" and a map of id and name, the text ends in ON CONFLICT("id") DO UPDATE SET
    // "name" = excluded."name". The new values are taken from the proposed row, so nothing is
    // bound twice and the arguments are those of the plain insert.
    const QStringList key = schema.keyColumns();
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
    // Only the key is named as the conflict target: a clash with another unique constraint still
    // fails the statement.
    sql += QStringLiteral(" ON CONFLICT(") + quotedKey.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += assignments.isEmpty()
        ? QStringLiteral(" DO NOTHING")
        : QStringLiteral(" DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
    return sql;
}

QString buildUpdateSetText(const TableSchema &schema, const QString &alias, const ColumnMap &map)
{
    QString sql = QStringLiteral("UPDATE ") + tableReference(schema, alias) + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        // SQLite numbers parameters from 1, and SET takes bare column names, without the alias.
        sql += quoteIdentifier(map.at(i).column) + QStringLiteral(" = ?") + QString::number(i + 1);
    }
    return sql;
}

} // namespace

QString tableReference(const TableSchema &schema, const QString &alias)
{
    return cachedText({ShapeKind::reference, &schema, alias, {}}, [&] {
        QString reference = quoteIdentifier(schema.name);
        if (alias != schema.name)
            reference += QStringLiteral(" AS ") + quoteIdentifier(alias);
        return reference;
    });
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

QString placeholders(qsizetype count)
{
    QString sql;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += QLatin1Char('?') + QString::number(i + 1);
    }
    return sql;
}

QString insertText(const QString &table, const QStringList &columns)
{
    // The arg() overload with several texts replaces all the markers in one pass, so a %2 inside a
    // name would not be taken for a marker.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(table), quotedNames(columns), placeholders(columns.size()));
}

SqlStatement insertStatement(const TableSchema &schema, const ColumnMap &map)
{
    const QString sql = cachedText({ShapeKind::insert, &schema, QString(), columnsOf(map)},
        [&] { return buildInsertText(schema, map); });
    return {sql, valuesOf(map)};
}

static void appendWhere(SqlStatement &statement, const Expression &where)
{
    // Without a filter the statement covers every row; updateAll() relies on this.
    if (where.isEmpty())
        return;
    statement.sql += QStringLiteral(" WHERE ");
    where.render(statement.sql, statement.args);
}

// The map's values in its order, bound, except that the column `column` takes `value` (given
// the map's own value of that column).
static Expression valuesWith(const ColumnMap &map, const QString &column,
    const std::function<Expression(const ColumnValue &)> &value)
{
    Expression values;
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (i > 0)
            values += Expression::sql(QStringLiteral(", "));
        const ColumnValue &entry = map.at(i);
        // `value` runs only if the map holds `column`; otherwise nothing is substituted.
        values += entry.column == column ? value(entry) : Expression::argument(entry.value);
    }
    return values;
}

SqlStatement insertNumberedStatement(const TableSchema &schema, const QString &alias,
    const ColumnMap &map, const QString &numberColumn, const Expression &number,
    const Expression &scope)
{
    // If the scope matches the numbers 4 and 7, MAX gives 7 and the row takes 8. If it matches no
    // row, MAX is NULL, NULL + 1 stays NULL and COALESCE falls back to the map's value. The
    // aggregate is also what makes the SELECT yield exactly one row, even from no match; without
    // `numberColumn` in the map it would yield one per matched row.
    const Expression values = valuesWith(map, numberColumn, [&](const ColumnValue &entry) {
        return expression_detail::call(u"COALESCE",
            expression_detail::call(u"MAX", number) + Expression::sql(QStringLiteral(" + 1, "))
                + Expression::argument(entry.value));
    });
    SqlStatement statement;
    statement.sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(schema.name)
        + QStringLiteral(" (") + quotedColumnList(map) + QStringLiteral(") SELECT ");
    values.render(statement.sql, statement.args);
    statement.sql += QStringLiteral(" FROM ") + tableReference(schema, alias);
    appendWhere(statement, scope);
    return statement;
}

SqlStatement insertTakingLastIdStatement(
    const TableSchema &schema, const ColumnMap &map, const QString &idColumn)
{
    // Only right after a write of one row: after anything else the id is null, which the
    // column refuses (insertUnansweredTakingLastIdChecked takes only a column that is not null).
    const Expression values = valuesWith(map, idColumn, [](const ColumnValue &) {
        // The map's own value for this column is dropped, not bound. A CASE without ELSE gives
        // NULL when its condition fails.
        return Expression::sql(
            QStringLiteral("CASE WHEN changes() = 1 THEN last_insert_rowid() END"));
    });
    SqlStatement statement;
    statement.sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(schema.name)
        + QStringLiteral(" (") + quotedColumnList(map) + QStringLiteral(") VALUES (");
    values.render(statement.sql, statement.args);
    statement.sql += QStringLiteral(")");
    return statement;
}

SqlStatement upsertStatement(const TableSchema &schema, const ColumnMap &map)
{
    const QString sql = cachedText({ShapeKind::upsert, &schema, QString(), columnsOf(map)},
        [&] { return buildUpsertText(schema, map); });
    return {sql, valuesOf(map)};
}

SqlStatement updateStatement(
    const TableSchema &schema, const QString &alias, const ColumnMap &map, const Expression &where)
{
    // SET needs at least one assignment. The assertion is normally absent from release builds, so
    // callers must rule out an empty map themselves.
    Q_ASSERT(!map.isEmpty());
    SqlStatement statement;
    statement.sql = cachedText({ShapeKind::updateSet, &schema, alias, columnsOf(map)},
        [&] { return buildUpdateSetText(schema, alias, map); });
    // The map's values must come before the filter's, since the cached text calls them ?1 … ?n.
    // With two columns and a filter of one argument, the filter's is the third.
    statement.args = valuesOf(map);
    appendWhere(statement, where);
    return statement;
}

SqlStatement deleteStatement(
    const TableSchema &schema, const QString &alias, const Expression &where)
{
    // An empty `where` deletes every row of the table.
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
        // With "*" and one expression this gives SELECT *, … AS "e0"; with no plain columns the
        // first expression takes no comma.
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
    // An offset without a limit is ignored, as SQLite knows OFFSET only as part of LIMIT. Limit 20
    // with offset 40 reads the 41st to the 60th row.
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
