#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// One value that crosses the executor seam: SQL NULL, an integer, a double, a text or a
// blob. Booleans, date-times and enums are converted before they reach it.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Bound arguments of one statement, in the order of its positional parameters ?1 … ?n.
using SqlArgs = QList<SqlValue>;

// A complete statement: SQL with positional parameters and their values.
struct SqlStatement
{
    QString sql;
    SqlArgs args;
};

inline bool isNull(const SqlValue &value) { return std::holds_alternative<std::monostate>(value); }

// The rows of one select: the result-column names once, then one list of values per row,
// in column order.
struct SqlResult
{
    QStringList columns;
    QList<QList<SqlValue>> rows;
};

// The result-column names of one select, shared by its rows, with the positions that
// readers resolved against them: a reader looks its columns up once per result, under a key
// of its own (a table and a prefix), and then reads every row by position.
class ResultColumns
{
public:
    explicit ResultColumns(QStringList names)
        : names_(std::move(names))
    {
    }

    const QStringList &names() const { return names_; }

    // The positions resolved under (`owner`, `prefix`); `resolve(names)` computes them the
    // first time and they are kept for the result's other rows.
    template<class Resolve>
    QList<qsizetype> positions(const void *owner, QStringView prefix, Resolve &&resolve) const
    {
        const std::lock_guard lock(mutex_);
        for (const Layout &layout : layouts_)
            if (layout.owner == owner && layout.prefix == prefix)
                return layout.positions;
        layouts_.append({owner, prefix.toString(), resolve(names_)});
        return layouts_.last().positions;
    }

private:
    struct Layout
    {
        const void *owner;
        QString prefix;
        QList<qsizetype> positions;
    };
    QStringList names_;
    mutable std::mutex mutex_;
    mutable QList<Layout> layouts_;
};

// One row of a result, read by result-column name (a joined query prefixes each table's
// columns, as "orders.id") or by position.
class SqlRow
{
public:
    SqlRow(std::shared_ptr<const ResultColumns> columns, QList<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {
    }

    // The value of the named result column, or none when the result has no such column.
    std::optional<SqlValue> value(const QString &column) const
    {
        const qsizetype i = columns_->names().indexOf(column);
        if (i < 0)
            return std::nullopt;
        return values_.at(i);
    }
    const QStringList &columns() const { return columns_->names(); }
    const ResultColumns &resultColumns() const { return *columns_; }
    const QList<SqlValue> &values() const { return values_; }

private:
    std::shared_ptr<const ResultColumns> columns_;
    QList<SqlValue> values_;
};

// The rows of a result as row objects that share one column list.
inline QList<SqlRow> rowsOf(const SqlResult &result)
{
    auto columns = std::make_shared<const ResultColumns>(result.columns);
    QList<SqlRow> rows;
    rows.reserve(result.rows.size());
    for (const auto &values : result.rows)
        rows.append(SqlRow(columns, values));
    return rows;
}
