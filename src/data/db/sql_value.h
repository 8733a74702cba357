#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

// One value that crosses the executor seam: SQL NULL, an integer, a double, a text or a
// blob. Booleans, date-times and enums are converted before they reach it.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Bound arguments of one statement, in the order of its positional parameters ?1 … ?n.
using SqlArgs = QList<SqlValue>;

inline bool isNull(const SqlValue &value) { return std::holds_alternative<std::monostate>(value); }

// The rows of one select: the result-column names once, then one list of values per row,
// in column order.
struct SqlResult
{
    QStringList columns;
    QList<QList<SqlValue>> rows;
};

// One row of a result, read by result-column name (a joined query prefixes each table's
// columns, as "orders.id").
class SqlRow
{
public:
    SqlRow(std::shared_ptr<const QStringList> columns, QList<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {
    }

    // The value of the named result column, or none when the result has no such column.
    std::optional<SqlValue> value(const QString &column) const
    {
        const qsizetype i = columns_->indexOf(column);
        if (i < 0)
            return std::nullopt;
        return values_.at(i);
    }
    const QStringList &columns() const { return *columns_; }
    const QList<SqlValue> &values() const { return values_; }

private:
    std::shared_ptr<const QStringList> columns_;
    QList<SqlValue> values_;
};

// The rows of a result as row objects that share one column list.
inline QList<SqlRow> rowsOf(const SqlResult &result)
{
    auto columns = std::make_shared<const QStringList>(result.columns);
    QList<SqlRow> rows;
    rows.reserve(result.rows.size());
    for (const auto &values : result.rows)
        rows.append(SqlRow(columns, values));
    return rows;
}
