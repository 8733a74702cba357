#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The storage description of a table's columns: what the creation statement, the write checks,
// the text forms and the backup services read. The typed row and change-set classes are made
// from the same column lists (table_definitions.h).

// How a column's value is stored; the SQL type follows from it.
enum class ColumnKind { integer, text, boolean, dateTime, enumeration };

enum class Nullability { notNull, nullable };

// What an insert must give: nothing for the assigned auto-increment id, a value for a
// non-nullable column without default, anything for the rest.
enum class InsertRule { assigned, required, optional };

// The parts of a column declaration that vary from column to column. Written with designated
// initialisers in the column lists.
struct ColumnOptions
{
    std::optional<qint64> defaultInteger {}; // booleans as 1 or 0
    std::optional<QStringView> defaultText {}; // written quoted, quotes doubled
    QStringView check {}; // the check after the quoted column name: ">= 0"
    QStringView constraint {}; // constraint text, as "REFERENCES orders (id)"
    int minLength = -1; // text bounds in UTF-16 units; -1 = unbounded
    int maxLength = -1;
    int since = 0; // schema version that added the column; 0 = with its table
    bool secret = false; // never quoted in text forms and errors
    bool primaryKey = false; // part of a key that is not an auto-increment id
};

struct ColumnSpec
{
    QString name; // SQL name
    QString field; // row and change-set field name
    ColumnKind kind;
    Nullability nullability;
    InsertRule insert;
    ColumnOptions options;

    bool isNullable() const { return nullability == Nullability::nullable; }
    bool isAutoIncrement() const { return insert == InsertRule::assigned; }
    bool hasDefault() const { return options.defaultInteger || options.defaultText; }
    QString sqlType() const
    {
        return kind == ColumnKind::text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
    }

    // The declaration inside CREATE TABLE and ALTER TABLE … ADD COLUMN.
    QString declaration() const;
};

struct TableSchema
{
    QString name; // SQL name
    QString rowClass; // "Category"
    QString companionClass; // "CategoriesCompanion"
    int since = 1; // schema version that created the table
    QList<ColumnSpec> columns;
    QStringList primaryKey; // given for tables whose key is not an auto-increment id
    QList<QStringList> uniqueKeys;

    QString createStatement() const;
    // The creation statement of the table as it stood at schema version `version`: only the
    // columns that version had. Tests use it to write files of older versions.
    QString createStatementAt(int version) const;
    QString addColumnStatement(const ColumnSpec &column) const;
    const ColumnSpec *column(QStringView sqlName) const;
    qsizetype columnIndex(QStringView sqlName) const;
    // The key an upsert conflicts on: the auto-increment id or the declared primary key.
    QStringList keyColumns() const;
    // The columns of the table as it stood at schema version `version`, in order.
    QList<ColumnSpec> columnsAt(int version) const;
    int columnSince(const ColumnSpec &column) const;
};

struct IndexDefinition
{
    QString name;
    QString table;
    QString createStatement;
    int since = 1;
};

// An identifier in double quotes, inner quotes doubled.
QString quoteIdentifier(QStringView name);
// A text as an SQL literal in single quotes, inner quotes doubled.
QString quoteTextLiteral(QStringView text);
