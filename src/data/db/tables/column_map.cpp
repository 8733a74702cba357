/*
 * Hashes a change set's column map, renders it as text and checks it against a table schema.
 * Rendering and checking walk the schema's columns and look each one up in the map by name, so
 * their per-column output follows schema order whatever order the map has. The check gathers its
 * failures and throws them together, so one error reports them all.
 */
#include "data/db/tables/column_map.h"

#include "data/db/tables/field_forms.h"

// Each entry's hash seeds the next, so the same entries in another order usually hash differently,
// in keeping with the order-sensitive list equality.
size_t qHash(const ColumnMap &map, size_t seed)
{
    for (const ColumnValue &entry : map)
        seed = sqlValueHash(entry.value, qHash(entry.column, seed));
    return seed;
}

// Null means the column is absent, which differs from a present entry holding NULL. The pointer
// leads into `map` and lasts only while the map is unchanged.
static const SqlValue *valueOf(const ColumnMap &map, const QString &column)
{
    for (const ColumnValue &entry : map)
        if (entry.column == column)
            return &entry.value;
    return nullptr;
}

static QString storedValueText(const ColumnSpec &column, const SqlValue &value)
{
    // Tested before the value is looked at, so a secret column does not even reveal whether it is
    // NULL.
    if (column.options.secret)
        return hiddenValueText();
    return std::visit(
        [](const auto &v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return QStringLiteral("null");
            else if constexpr (std::is_same_v<V, QString>)
                return shortenedText(v);
            else if constexpr (std::is_same_v<V, QByteArray>)
                return QStringLiteral("<%1 bytes>").arg(v.size());
            else
                return QString::number(v);
        },
        value);
}

QString columnMapText(const TableSchema &schema, const ColumnMap &map)
{
    QStringList fields;
    for (const ColumnSpec &column : schema.columns) {
        const SqlValue *value = valueOf(map, column.name);
        fields.append(column.field + QStringLiteral(": ")
            + (value ? storedValueText(column, *value) : QStringLiteral("absent")));
    }
    return schema.companionClass + QLatin1Char('(') + fields.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

using Failure = InvalidDataError::Failure;
using Reason = InvalidDataError::Reason;

static std::optional<Failure> checkValue(const ColumnSpec &column, const SqlValue &value)
{
    if (isNull(value)) {
        if (column.isNullable())
            return std::nullopt;
        return Failure {column.field, Reason::notNullable};
    }
    const auto *text = std::get_if<QString>(&value);
    if (!text)
        return std::nullopt;
    const int min = column.options.minLength;
    const int max = column.options.maxLength;
    // A negative bound sets no limit, and both bounds are inclusive: with 2 and 5, sizes 2 to 5
    // pass, 1 gives tooShort with bound 2, and 6 gives tooLong with bound 5.
    if (min >= 0 && text->size() < min)
        return Failure {column.field, Reason::tooShort, min};
    if (max >= 0 && text->size() > max)
        return Failure {column.field, Reason::tooLong, max};
    return std::nullopt;
}

void checkIntegrity(const TableSchema &schema, const ColumnMap &map, bool isInsert,
    const std::function<QString()> &changeSetText)
{
    QList<Failure> failures;
    for (const ColumnSpec &column : schema.columns) {
        if (const SqlValue *value = valueOf(map, column.name)) {
            if (auto failure = checkValue(column, *value))
                failures.append(*failure);
        } else if (isInsert && column.insert == InsertRule::required) {
            failures.append({column.field, Reason::missingRequired});
        }
    }
    // A column the table does not have never reaches SQL either.
    for (const ColumnValue &entry : map)
        if (!schema.column(entry.column))
            failures.append({entry.column, Reason::unknownColumn});
    if (!failures.isEmpty())
        throw InvalidDataError(changeSetText(), failures);
}
