/*
 * Builds one SELECT over joined tables and reads its result back by table or by expression. The
 * builder calls collect sources, expressions and clauses, statement() assembles them, get() runs
 * the SQL on the first table's database, and read() wraps each result row in a JoinedRow. Writing
 * and reading must agree on result names: a table column is "alias.column", an added expression is
 * "e" and its position in the list. Tables are kept by pointer, so they must outlive the select.
 */
#include "data/db/tables/joined_select.h"

#include "data/db/app_database.h"
#include "data/db/tables/statements.h"

// One key column that is not NULL is enough. A table whose columns the select left out also counts
// as having no row, because none of its keys is found.
bool JoinedRow::hasRowOf(const TableDescriptor &table) const
{
    // An unmatched outer join gives NULL in every column, the key included.
    for (const QString &key : table.schema().keyColumns()) {
        const std::optional<SqlValue> value = row_.value(table.alias() + QLatin1Char('.') + key);
        if (value && !isNull(*value))
            return true;
    }
    return false;
}

QString JoinedRow::resultName(const Expression &expression) const
{
    // Found by equal parts, arguments included, so an expression built again in the same way
    // matches. The first one added is e0.
    const qsizetype i = expressions_->indexOf(expression);
    if (i < 0)
        throw RowReadError(QStringLiteral("The expression was not added to the select"));
    return QStringLiteral("e%1").arg(i);
}

SqlValue JoinedRow::valueOf(const QString &name) const
{
    // An empty optional means that the result lacks the column; a stored NULL passes through, and
    // the reading type decides whether it is allowed.
    const std::optional<SqlValue> value = row_.value(name);
    if (!value)
        throw RowReadError(QStringLiteral("The result has no column %1").arg(name));
    return *value;
}

JoinedSelect::JoinedSelect(const TableDescriptor &from, bool withColumns)
{
    // The empty join text marks the first source, for which statement() writes no ON.
    sources_.append({&from, QString(), Expression(), withColumns});
}

JoinedSelect &JoinedSelect::join(
    const QString &kind, const TableDescriptor &table, const Expression &on, bool withColumns)
{
    sources_.append({&table, kind, on, withColumns});
    return *this;
}

JoinedSelect &JoinedSelect::innerJoin(
    const TableDescriptor &table, const Expression &on, bool withColumns)
{
    return join(QStringLiteral(" INNER JOIN "), table, on, withColumns);
}

JoinedSelect &JoinedSelect::leftOuterJoin(
    const TableDescriptor &table, const Expression &on, bool withColumns)
{
    return join(QStringLiteral(" LEFT OUTER JOIN "), table, on, withColumns);
}

JoinedSelect &JoinedSelect::addExpression(const Expression &expression)
{
    // Copy on write: rows already read keep the list they were read with.
    expressions_ = std::make_shared<QList<Expression>>(*expressions_);
    expressions_->append(expression);
    return *this;
}

JoinedSelect &JoinedSelect::where(const Expression &condition)
{
    where_ = where_ && condition;
    return *this;
}

JoinedSelect &JoinedSelect::groupBy(const QList<Expression> &expressions)
{
    groupBy_ += expressions;
    return *this;
}

JoinedSelect &JoinedSelect::orderBy(const QList<OrderingTerm> &terms)
{
    orderBy_ += terms;
    return *this;
}

// A later call replaces both values, so leaving out `offset` drops an earlier one.
JoinedSelect &JoinedSelect::limit(qint64 count, std::optional<qint64> offset)
{
    limit_ = count;
    offset_ = offset;
    return *this;
}

SqlStatement JoinedSelect::statement() const
{
    SelectParts parts;
    QStringList columns;
    for (const Source &source : sources_) {
        const TableDescriptor &table = *source.table;
        if (source.withColumns) {
            // The dot of the result name stands inside one quoted identifier, as in "orders"."id"
            // AS "orders.id". This keeps columns of the same name in two tables apart.
            for (const ColumnSpec &column : table.schema().columns)
                columns.append(quoteIdentifier(table.alias()) + QLatin1Char('.')
                    + quoteIdentifier(column.name) + QStringLiteral(" AS ")
                    + quoteIdentifier(table.alias() + QLatin1Char('.') + column.name));
        }
        parts.from += Expression::sql(source.join + tableReference(table.schema(), table.alias()));
        if (!source.join.isEmpty())
            parts.from += Expression::sql(QStringLiteral(" ON ")) + source.on;
    }
    parts.columns = columns.join(QStringLiteral(", "));
    parts.columnExpressions = *expressions_;
    parts.where = where_;
    parts.groupBy = groupBy_;
    parts.orderBy = orderBy_;
    parts.limit = limit_;
    parts.offset = offset_;
    return selectStatement(parts);
}

// Lists table names rather than aliases, so a table joined to itself appears once.
QStringList JoinedSelect::readsTables() const
{
    QStringList tables;
    for (const Source &source : sources_)
        if (!tables.contains(source.table->sqlName()))
            tables.append(source.table->sqlName());
    return tables;
}

// `result` must come from this select's statement with no expression missing, since the rows look
// up positions in the current list.
QList<JoinedRow> JoinedSelect::read(const SqlResult &result) const
{
    QList<JoinedRow> rows;
    for (const SqlRow &row : rowsOf(result))
        rows.append(JoinedRow(row, expressions_));
    return rows;
}

QList<JoinedRow> JoinedSelect::get() const
{
    const SqlStatement query = statement();
    return read(sources_.first().table->database().select(query.sql, query.args));
}

JoinedRow JoinedSelect::getSingle() const
{
    // No LIMIT is added: all rows are read, and the error can give their real count.
    const QList<JoinedRow> rows = get();
    if (rows.size() != 1)
        throw SingleRowError(sources_.first().table->sqlName(), rows.size());
    return rows.first();
}

std::optional<JoinedRow> JoinedSelect::getSingleOrNull() const
{
    const QList<JoinedRow> rows = get();
    if (rows.size() > 1)
        throw SingleRowError(sources_.first().table->sqlName(), rows.size());
    return rows.isEmpty() ? std::nullopt : std::optional<JoinedRow>(rows.first());
}
