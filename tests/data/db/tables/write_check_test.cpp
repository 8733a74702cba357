/*
 * Checks what the table layer refuses to write: text outside a column's length bounds, required
 * columns left out, and nulls in columns that take none. The length cases hand one column straight
 * to checkIntegrity with its schema, so they touch no database. The WriteCheck tests write through
 * a temporary database and, in several cases, count rows afterwards to see that the refused write
 * stored nothing. Both sides read the failure list carried by InvalidDataError, where a column
 * such as display_name appears under its field name, displayName.
 */
#include "data/db/tables/column_map.h"
#include "data/db/tables/schema.h"
#include "data/db/tables/statements.h"
#include "domain/app_exception.h"
#include "support/temp_database.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Reason = InvalidDataError::Reason;
using Failure = InvalidDataError::Failure;

namespace {

// A refused write is a program fault, never a sentence for the user.
static_assert(!std::is_base_of_v<AppException, InvalidDataError>);
// Code that catches DatabaseError therefore catches a refused write as well.
static_assert(std::is_base_of_v<DatabaseError, InvalidDataError>);

// One row of the table below: a text put into one column, and the failure it must give. The name
// becomes the suffix of the test's name, so it must be unique and made of letters and digits.
struct LengthCase
{
    const char *name;
    QString table;
    QString column;
    QString text;
    std::optional<Failure> failure; // none: accepted
};

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as LengthCase.
// Without it a failing case would print as raw bytes.
void PrintTo(const LengthCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each x is one UTF-16 code unit, so the result's size() is exactly n.
QString units(qsizetype n)
{
    return QString(n, u'x');
}

// U+1D11E is one character of two UTF-16 code units.
QString clefs(qsizetype n)
{
    // Starts from 2n letters and swaps each pair "xx" for one clef. Two code units replace two, so
    // the size stays 2n: clefs(50) is 50 characters and 100 code units.
    return QString(n * 2, QChar()).fill(u'x').replace(u"xx"_s, u"\U0001D11E"_s);
}

// Turns the thrown error into a value, so accepted and refused texts can be compared in the same
// way.
std::optional<Failure> checkOne(const LengthCase &c)
{
    // The lookup's result is dereferenced at once, so a case must name a table that exists.
    const TableSchema &schema = *findTableSchema(c.table);
    try {
        // With false, columns left out are no failure: the products cases give just a name and are
        // accepted at 150 units, although an insert without a price is refused further down.
        checkIntegrity(schema, {{c.column, c.text}}, false, [] { return u"set"_s; });
    } catch (const InvalidDataError &error) {
        // One bad column must give one failure. If the list were empty, value(0) would still
        // return a default Failure rather than read out of range, and the expectation above it
        // reports the miss.
        EXPECT_EQ(error.failures().size(), 1);
        return error.failures().value(0);
    }
    return std::nullopt;
}

class LengthBound : public ::testing::TestWithParam<LengthCase>
{
};

// An accepted text gives nullopt, which equals the empty failure of its case, so one comparison
// serves both outcomes.
TEST_P(LengthBound, IsCheckedInUtf16CodeUnitsAsGiven)
{
    EXPECT_EQ(checkOne(GetParam()), GetParam().failure);
}

// The bound in a failure is the column's limit and not the length of the text: 101 units in a
// category name give 100 here.
Failure tooLong(const char16_t *field, int bound)
{
    return {QString::fromUtf16(field), Reason::tooLong, bound};
}
Failure tooShort(const char16_t *field, int bound)
{
    return {QString::fromUtf16(field), Reason::tooShort, bound};
}

// Most columns get a pair of cases, one text at the limit and one a unit beyond it. A blank on
// each side of 99 letters makes 101 units and is refused; trimming would have let it through as
// 99. Fifty clefs make 100 units and pass, and one more letter makes 101. Business dates have 10
// as both lower and upper bound, so "2024-3-1" with its 8 units is too short. QString() is a null
// string in Qt, yet it must count as text of length 0, hence tooShort and not notNullable.
INSTANTIATE_TEST_SUITE_P(EveryBoundedColumn, LengthBound,
    ::testing::Values(LengthCase {"categoryName100", u"categories"_s, u"name"_s, units(100), {}},
        LengthCase {
            "categoryName101", u"categories"_s, u"name"_s, units(101), tooLong(u"name", 100)},
        LengthCase {
            "categoryNameEmpty", u"categories"_s, u"name"_s, QString(), tooShort(u"name", 1)},
        LengthCase {"surrogatePairsCountTwice", u"categories"_s, u"name"_s, clefs(50), {}},
        LengthCase {"surrogatePairsOverTheBound", u"categories"_s, u"name"_s, clefs(50) + u"x"_s,
            tooLong(u"name", 100)},
        LengthCase {"blanksAreNotTrimmed", u"categories"_s, u"name"_s, u" "_s + units(99) + u" "_s,
            tooLong(u"name", 100)},
        LengthCase {"aBlankIsText", u"categories"_s, u"name"_s, u" "_s, {}},
        LengthCase {"productName150", u"products"_s, u"name"_s, units(150), {}},
        LengthCase {"productName151", u"products"_s, u"name"_s, units(151), tooLong(u"name", 150)},
        LengthCase {"optionName100", u"product_options"_s, u"name"_s, units(100), {}},
        LengthCase {
            "optionName101", u"product_options"_s, u"name"_s, units(101), tooLong(u"name", 100)},
        LengthCase {"tableLabel50", u"dining_tables"_s, u"label"_s, units(50), {}},
        LengthCase {
            "tableLabel51", u"dining_tables"_s, u"label"_s, units(51), tooLong(u"label", 50)},
        LengthCase {"displayName50", u"staff_users"_s, u"display_name"_s, units(50), {}},
        LengthCase {"displayName51", u"staff_users"_s, u"display_name"_s, units(51),
            tooLong(u"displayName", 50)},
        LengthCase {"displayNameEmpty", u"staff_users"_s, u"display_name"_s, QString(),
            tooShort(u"displayName", 1)},
        LengthCase {"moneyCategory60", u"money_categories"_s, u"name"_s, units(60), {}},
        LengthCase {
            "moneyCategory61", u"money_categories"_s, u"name"_s, units(61), tooLong(u"name", 60)},
        LengthCase {"ingredientName80", u"ingredients"_s, u"name"_s, units(80), {}},
        LengthCase {
            "ingredientName81", u"ingredients"_s, u"name"_s, units(81), tooLong(u"name", 80)},
        LengthCase {"unit12", u"ingredients"_s, u"unit"_s, units(12), {}},
        LengthCase {"unit13", u"ingredients"_s, u"unit"_s, units(13), tooLong(u"unit", 12)},
        LengthCase {"unitEmpty", u"ingredients"_s, u"unit"_s, QString(), tooShort(u"unit", 1)},
        LengthCase {"packName60", u"ingredient_packs"_s, u"name"_s, units(60), {}},
        LengthCase {
            "packName61", u"ingredient_packs"_s, u"name"_s, units(61), tooLong(u"name", 60)},
        LengthCase {"orderDate10", u"orders"_s, u"business_date"_s, u"2024-03-01"_s, {}},
        LengthCase {"orderDate9", u"orders"_s, u"business_date"_s, u"2024-3-01"_s,
            tooShort(u"businessDate", 10)},
        LengthCase {"orderDate11", u"orders"_s, u"business_date"_s, u"2024-03-011"_s,
            tooLong(u"businessDate", 10)},
        LengthCase {"voucherDateUnpadded", u"money_entries"_s, u"business_date"_s, u"2024-3-1"_s,
            tooShort(u"businessDate", 10)},
        LengthCase {"movementDate11", u"stock_movements"_s, u"business_date"_s, units(11),
            tooLong(u"businessDate", 10)},
        LengthCase {"countDate9", u"stock_counts"_s, u"business_date"_s, units(9),
            tooShort(u"businessDate", 10)},
        LengthCase {"unboundedNote", u"orders"_s, u"note"_s, units(5000), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for each test, so each starts with its own database and the
// counts can be compared with 0.
class WriteCheck : public ::testing::Test
{
protected:
    // The table name is joined into the statement because SQL takes no bound parameter in that
    // place. Pass literals.
    qint64 count(const QString &table)
    {
        return std::get<qint64>(db->select(u"SELECT COUNT(*) FROM "_s + table).rows.at(0).at(0));
    }
    // A valid row whose id the product tests use as their categoryId. The transaction test uses it
    // as the good write that has to be undone.
    qint64 addCategory()
    {
        return db->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
    }

    TempDatabase db;
};

TEST_F(WriteCheck, InsertWithoutARequiredColumnRunsNoSql)
{
    const qint64 category = addCategory();
    // Filled field by field so that priceVnd can stay absent. The other two fields are valid,
    // which leaves the price as the one expected failure.
    ProductsCompanion product;
    product.categoryId = category;
    product.name = u"Cà phê đen"_s;
    try {
        db->products().insert(product);
        // FAIL records the failure and returns from the test; it does not throw, so the catch
        // below cannot hide it.
        FAIL() << "the insert was accepted";
    } catch (const InvalidDataError &error) {
        EXPECT_EQ(error.failures(), QList<Failure>({{u"priceVnd"_s, Reason::missingRequired}}));
    }
    EXPECT_EQ(count(u"products"_s), 0);
}

TEST_F(WriteCheck, UpdateWritesOnlyThePresentColumns)
{
    const qint64 category = addCategory();
    const auto &products = db->products();
    const qint64 id = products.insert(
        ProductsCompanion::insert({.categoryId = category, .name = u"Trà đá"_s, .priceVnd = 5000}));

    // A fresh companion with one field set. The fields not set are absent, which is different from
    // null, and must not appear in the UPDATE at all.
    ProductsCompanion deactivate;
    deactivate.isActive = false;
    // Builds the statement from the same columns and condition as the real update below, so its
    // text can be checked without tracing the database.
    const SqlStatement statement = updateStatement(
        products.schema(), products.alias(), deactivate.toColumns(), products.id.equals(id));
    EXPECT_EQ(
        statement.sql, uR"(UPDATE "products" SET "is_active" = ?1 WHERE "products"."id" = ?2)"_s);
    // Arguments follow the placeholders: the new values first, then those of the condition. The
    // bool is bound as the integer 0.
    EXPECT_EQ(statement.args, SqlArgs({qint64(0), id}));

    // The result is the number of rows changed. Reading the row back then shows that price and
    // name kept their values.
    EXPECT_EQ(products.update(deactivate, products.id.equals(id)), 1);
    const Product stored = products.select().getSingle();
    EXPECT_FALSE(stored.isActive);
    EXPECT_EQ(stored.priceVnd, 5000);
    EXPECT_EQ(stored.name, u"Trà đá"_s);
}

TEST_F(WriteCheck, PresentNullInANonNullableColumnIsRefused)
{
    try {
        // Raw columns allow a name that is present but null. That gives notNullable, while a
        // column not given at all gives missingRequired.
        db->categories().insertColumns({{u"name"_s, SqlValue()}, {u"sort_order"_s, qint64(1)}});
        FAIL() << "the insert was accepted";
    } catch (const InvalidDataError &error) {
        EXPECT_EQ(error.failures(), QList<Failure>({{u"name"_s, Reason::notNullable}}));
    }
    // A nullable column takes it.
    OrdersCompanion order = OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 1, .createdAt = QDateTime::currentDateTime()});
    order.note = std::nullopt;
    EXPECT_NO_THROW(db->orders().insert(order));
    EXPECT_EQ(count(u"categories"_s), 0);
}

TEST_F(WriteCheck, EveryFailureIsNamedInColumnOrder)
{
    // The hash and the salt are set so that they cause no failure themselves but could show up in
    // the message. The name is one unit over its limit of 50, and the remaining required fields
    // are left out.
    StaffUsersCompanion user;
    user.displayName = units(51);
    user.pinHash = u"9f86d081884c7d659a2feaa0c55ad015"_s;
    user.pinSalt = u"a3f1c0de"_s;
    try {
        db->staffUsers().insert(user);
        FAIL() << "the insert was accepted";
    } catch (const InvalidDataError &error) {
        // The check must go on after the first failure and collect all five. The lists are
        // compared in order, so a change in the schema's column order shows up here.
        EXPECT_EQ(error.failures(),
            QList<Failure>({{u"displayName"_s, Reason::tooLong, 50},
                {u"role"_s, Reason::missingRequired}, {u"pinIterations"_s, Reason::missingRequired},
                {u"createdAt"_s, Reason::missingRequired},
                {u"updatedAt"_s, Reason::missingRequired}}));
        const QString message = error.message();
        EXPECT_TRUE(message.contains(u"StaffUsersCompanion("_s)) << qPrintable(message);
        EXPECT_TRUE(message.contains(u"displayName: too long, at most 50"_s))
            << qPrintable(message);
        // Secrets are never quoted.
        EXPECT_FALSE(message.contains(u"9f86d081"_s)) << qPrintable(message);
        EXPECT_FALSE(message.contains(u"a3f1c0de"_s)) << qPrintable(message);
        // The field is still listed, with a marker in place of its value.
        EXPECT_TRUE(message.contains(u"pinHash: <hidden>"_s)) << qPrintable(message);
    }
    EXPECT_EQ(count(u"staff_users"_s), 0);
}

TEST_F(WriteCheck, AnImageIsNotQuotedWhole)
{
    MoneyAttachmentsCompanion image;
    image.entryId = 1;
    // Two million characters against a message limit of 1000, so the value has to be shortened or
    // left out. The absent createdAt is what causes the refusal.
    image.dataBase64 = QString(2'000'000, u'A');
    try {
        db->moneyAttachments().insert(image);
        FAIL() << "the insert was accepted";
    } catch (const InvalidDataError &error) {
        EXPECT_LT(error.message().size(), 1000);
        EXPECT_TRUE(error.message().contains(u"createdAt: required on insert but absent"_s));
    }
}

TEST_F(WriteCheck, InsideATransactionTheRefusalRollsBackTheWhole)
{
    // The first category is valid and written before the second, with 101 units, is refused. The
    // error leaves the body, and the count of 0 shows that the valid one was undone too.
    EXPECT_THROW(db->transaction([&] {
        addCategory();
        db->categories().insert(CategoriesCompanion::insert({.name = units(101)}));
    }),
        InvalidDataError);
    EXPECT_EQ(count(u"categories"_s), 0);
}

} // namespace
