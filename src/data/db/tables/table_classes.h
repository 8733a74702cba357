/*
 * Expands the column lists of table_definitions.h into C++ types by passing small per-column
 * macros to each list, so that fields, member pointers, insert members and column objects all
 * follow the order of the list. Each row and change set exposes its fields through members() and
 * hands itself whole to helpers such as rowJson and companionColumns. Values for a write go from
 * the Insert aggregate through insert() into a companion, and from there through toColumns() into
 * a ColumnMap. The Def struct then binds the row, companion and column types of a table into the
 * single argument of Table.
 */
#pragma once

#include "data/db/tables/column_traits.h"
#include "data/db/tables/expression.h"
#include "data/db/tables/record_forms.h"
#include "data/db/tables/schema.h"
#include "data/db/tables/table.h"
#include "data/db/tables/table_definitions.h"
#include "data/db/tables/value.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <tuple>

// For each of the 23 tables (table_definitions.h), made from its column list:
// - the row class (`Category`): one immutable value per row, one field per column;
// - the change set (`CategoriesCompanion`): each field absent, or present with a value (or
//   with null for a nullable column); its insert form takes the required columns;
// - the column objects (`CategoriesColumns`) and the descriptor (`CategoriesTable`).
//
//   Insert:   db.products().insert(ProductsCompanion::insert(
//                 {.categoryId = id, .name = name, .priceVnd = 20000, .sortOrder = 1}));
//   Update:   db.products().update(ProductsCompanion{.isActive = false}, p.id.equals(id));
//   Select:   p.select().where(p.isActive.equals(true)).orderBy({p.sortOrder.asc()}).get();

#define KORVANE_ROW_FIELD(field, sql, Type, null, insert, ...)                                     \
    FieldType<Type, Nullability::null> field {};
// Ends in a comma for each column, so members() must build its tuple with braces, where a trailing
// comma is legal; parentheses would not compile. Self is the alias each generated class declares,
// since the column lists never receive the class name.
#define KORVANE_MEMBER_POINTER(field, ...) &Self::field,
// Wraps the field type once more, so the nullable note of an order is a Value around a
// std::optional and "not given" stays apart from "set to null". The insert rule is ignored here:
// even the assigned id can be set on a companion directly.
#define KORVANE_COMPANION_FIELD(field, sql, Type, null, insert, ...)                               \
    Value<FieldType<Type, Nullability::null>> field {};
// Reads columnAlias_ while the object is being constructed, so that member must stay declared
// before the columns. The empty u"" prefix joins with the plain SQL name into one UTF-16 literal,
// as in u"" "name".
#define KORVANE_COLUMN_OBJECT(field, sql, Type, null, insert, ...)                                 \
    Column<FieldType<Type, Nullability::null>> field {columnAlias_, columnSpec(u"" sql)};

// Picks the member by pasting the insert rule onto the macro name. A new rule therefore needs both
// a KORVANE_INSERT_MEMBER_ and a KORVANE_INSERT_COPY_ macro, or the expansion fails to compile.
#define KORVANE_INSERT_MEMBER(field, sql, Type, null, insert, ...)                                 \
    KORVANE_INSERT_MEMBER_##insert(field, Type, null)
// Expands to nothing, so naming .id in the insert form of such a table is a compile error.
#define KORVANE_INSERT_MEMBER_assigned(field, Type, null)
// Carries no initializer, unlike the other rules. Whether an Insert can be built from nothing then
// rests on Required, which is what the requires clause on the argument-free insert() tests.
#define KORVANE_INSERT_MEMBER_required(field, Type, null)                                          \
    Required<FieldType<Type, Nullability::null>> field;
// The braces let a caller skip this member in a designated initializer and leave the column out of
// the insert.
#define KORVANE_INSERT_MEMBER_optional(field, Type, null)                                          \
    Value<FieldType<Type, Nullability::null>> field {};
// An order item inserted without .quantity gets 1 here. The column has no default option, so a
// companion built directly, without the insert form, must set the quantity itself.
#define KORVANE_INSERT_MEMBER_startsAtOne(field, Type, null)                                       \
    Value<FieldType<Type, Nullability::null>> field = Type(1);

// Runs inside insert() and relies on its names: values is the parameter, companion the local
// result.
#define KORVANE_INSERT_COPY(field, sql, Type, null, insert, ...) KORVANE_INSERT_COPY_##insert(field)
// Copies nothing, so the id of the companion stays as initialized.
#define KORVANE_INSERT_COPY_assigned(field)
// Unwraps the Required with value() before the companion wraps it again in its own Value.
#define KORVANE_INSERT_COPY_required(field) companion.field = values.field.value();
// Copies the whole wrapper, not its content, so an absent column stays absent.
#define KORVANE_INSERT_COPY_optional(field) companion.field = values.field;
// Needs no test for a missing value, because the member already holds 1 unless the caller gave
// another, such as .quantity = 3.
#define KORVANE_INSERT_COPY_startsAtOne(field) companion.field = values.field;

// Comments in the body must use the block form, since a line comment would run on through the
// backslashes and swallow the rest. In the Columns class the private alias stands before the
// public column objects because members are initialized in declaration order. columnSpec() depends
// on the schema knowing every SQL name in the list. Companions compare field by field but hash
// through toColumns(), so equal companions must produce equal column maps.
#define KORVANE_DECLARE_TABLE(Class, RowClass, accessor, sql, since, COLUMNS, unique)              \
    struct RowClass                                                                                \
    {                                                                                              \
        using Self = RowClass;                                                                     \
        static constexpr TableId sourceTable = TableId::Class;                                     \
        COLUMNS(KORVANE_ROW_FIELD)                                                                 \
        static constexpr auto members() { return std::tuple {COLUMNS(KORVANE_MEMBER_POINTER)}; }   \
        QString toString() const { return rowText(*this); }                                        \
        QJsonObject toJson() const { return rowJson(*this); }                                      \
        friend bool operator==(const RowClass &, const RowClass &) = default;                      \
        friend size_t qHash(const RowClass &row, size_t seed = 0) { return rowHash(row, seed); }   \
    };                                                                                             \
                                                                                                   \
    struct Class##Companion                                                                        \
    {                                                                                              \
        using Self = Class##Companion;                                                             \
        static constexpr TableId sourceTable = TableId::Class;                                     \
        COLUMNS(KORVANE_COMPANION_FIELD)                                                           \
        static constexpr auto members() { return std::tuple {COLUMNS(KORVANE_MEMBER_POINTER)}; }   \
                                                                                                   \
        /* The columns an insert may give: required ones cannot be left out. */                    \
        struct Insert                                                                              \
        {                                                                                          \
            COLUMNS(KORVANE_INSERT_MEMBER)                                                         \
        };                                                                                         \
        static Class##Companion insert(const Insert &values)                                       \
        {                                                                                          \
            Class##Companion companion;                                                            \
            COLUMNS(KORVANE_INSERT_COPY)                                                           \
            return companion;                                                                      \
        }                                                                                          \
        /* A table whose every column is optional inserts a row of defaults. */                    \
        template<class I = Insert>                                                                 \
        requires std::default_initializable<I>                                                     \
        static Class##Companion insert() { return insert(I {}); }                                  \
                                                                                                   \
        ColumnMap toColumns() const { return companionColumns(*this); }                            \
        QString toString() const { return companionText(*this); }                                  \
        friend bool operator==(const Class##Companion &, const Class##Companion &) = default;      \
        friend size_t qHash(const Class##Companion &c, size_t seed = 0)                            \
        {                                                                                          \
            return qHash(c.toColumns(), seed);                                                     \
        }                                                                                          \
    };                                                                                             \
                                                                                                   \
    class Class##Columns                                                                           \
    {                                                                                              \
    public:                                                                                        \
        explicit Class##Columns(const QString &alias)                                              \
            : columnAlias_(alias)                                                                  \
        { }                                                                                        \
                                                                                                   \
    private:                                                                                       \
        static const ColumnSpec &columnSpec(QStringView name)                                      \
        {                                                                                          \
            return *tableSchema(TableId::Class).column(name);                                      \
        }                                                                                          \
        QString columnAlias_;                                                                      \
                                                                                                   \
    public:                                                                                        \
        COLUMNS(KORVANE_COLUMN_OBJECT)                                                             \
    };                                                                                             \
                                                                                                   \
    struct Class##Def                                                                              \
    {                                                                                              \
        static constexpr TableId sourceTable = TableId::Class;                                     \
        using Row = RowClass;                                                                      \
        using Companion = Class##Companion;                                                        \
        using Columns = Class##Columns;                                                            \
    };                                                                                             \
    using Class##Table = Table<Class##Def>;

// Each entry yields five names, for example CafeOrder, OrdersCompanion, OrdersColumns, OrdersDef
// and OrdersTable. The row name is given separately because it may not clash with the table's own.
// No semicolon follows, as the macro body ends with one.
KORVANE_TABLES(KORVANE_DECLARE_TABLE)
