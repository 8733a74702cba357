/*
 * Checks the way between stored SQLite values and the typed rows and change sets. The fixture
 * tests write through the typed layer and look at the raw columns, or write raw SQL and read typed
 * rows, so that each direction is checked without trusting the other. A parameterised suite
 * damages one stored value at a time and expects the read to throw. The remaining tests need no
 * database: they build rows and companions in memory and check their text, JSON, equality, hash
 * and column map.
 */
#include "data/db/app_database_tables.h"
#include "support/temp_database.h"
#include "table_test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1709280000);

// GoogleTest makes a new fixture object for each test, so each starts with its own database and
// the first order has id 1.
class RowReader : public ::testing::Test
{
protected:
    // The pair of business date and code is unique in the schema, and the date is fixed here, so a
    // test that adds several orders must give each a different code.
    qint64 addOrder(qint64 code)
    {
        return db->orders().insert(OrdersCompanion::insert(
            {.businessDate = u"2024-03-01"_s, .code = code, .createdAt = someTime}));
    }
    // Writes a stored value past the typed layer, as an older or foreign program might have.
    void store(const QString &sql) { db->execute(sql); }

    TempDatabase db;
};

TEST_F(RowReader, EnumsReadByTheirStoredIndex)
{
    const qint64 id = addOrder(1);
    // There is no WHERE because the table holds the one order. The stored numbers are positions in
    // the enums: payment method 2 is other and status 2 is voided, while a NULL channel must
    // become an empty optional.
    store(u"UPDATE orders SET payment_method = 2, channel = NULL, status = 2"_s);
    CafeOrder order = db->orders().select().getSingle();
    EXPECT_EQ(order.paymentMethod, PaymentMethod::other);
    EXPECT_EQ(order.channel, std::nullopt);
    EXPECT_EQ(order.status, OrderStatus::voided);

    store(u"UPDATE orders SET payment_method = 3, channel = 2"_s);
    order = db->orders().select().getSingle();
    EXPECT_EQ(order.paymentMethod, PaymentMethod::card);
    EXPECT_EQ(order.channel, SalesChannel::delivery);
    store(u"UPDATE orders SET payment_method = 4"_s);
    EXPECT_EQ(db->orders().select().getSingle().paymentMethod, PaymentMethod::ewallet);

    // And are written by it.
    OrdersCompanion paid;
    // Only the payment method is set, so the update leaves the other columns as they are.
    paid.paymentMethod = PaymentMethod::transfer;
    db->orders().update(paid, db->orders().id.equals(id));
    // Reads the raw column, so a mistake made alike in writing and reading cannot hide: transfer
    // has to be stored as 1.
    EXPECT_EQ(
        db->select(u"SELECT payment_method FROM orders"_s).rows.at(0).at(0), SqlValue(qint64(1)));
}

TEST_F(RowReader, EveryStockKindRoundTrips)
{
    const qint64 ingredient = db->ingredients().insert(
        IngredientsCompanion::insert({.name = u"Sữa"_s, .unit = u"ml"_s, .createdAt = someTime}));
    // The loop takes its end from the enum's own count, while the checks below expect 8, so a new
    // kind makes this test fail until the number is changed.
    for (qint64 i = 0; i < storedEnumCount<StockKind>(); ++i)
        db->stockMovements().insert(StockMovementsCompanion::insert({.ingredientId = ingredient,
            .kind = StockKind(i),
            .qty = 1,
            .businessDate = u"2024-03-01"_s,
            .createdAt = someTime}));
    const auto &m = db->stockMovements();
    // Ids grow with each insert, so sorting by id gives back the order of the loop and row i holds
    // kind i.
    const QList<StockMovement> rows = m.select().orderBy({m.id.asc()}).get();
    // An assertion that stops the test, since rows.at(i) below must not run past the end.
    ASSERT_EQ(rows.size(), 8);
    for (qint64 i = 0; i < 8; ++i)
        EXPECT_EQ(rows.at(i).kind, StockKind(i));
    EXPECT_EQ(db->select(u"SELECT kind FROM stock_movements ORDER BY id"_s).rows.last().at(0),
        SqlValue(qint64(7)));
}

// One damaging statement for the suite below, with the table to read after it.
struct BadValue
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QString sql;
    QString table;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadValue. Without it a failure would print the struct's raw bytes.
void PrintTo(const BadValue &c, std::ostream *out)
{
    *out << c.name;
}

// RowReader already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UnreadableRow : public RowReader, public ::testing::WithParamInterface<BadValue>
{
};

// A stored value the field cannot hold fails the whole query; nothing is read as 0 or guessed.
TEST_P(UnreadableRow, FailsTheRead)
{
    // Each table the cases touch needs a row first. On an empty table the UPDATE would change
    // nothing and the read would return an empty list without throwing.
    addOrder(1);
    db->execute(u"INSERT INTO staff_users (display_name, role, pin_hash, pin_salt, pin_iterations, "
                "created_at, updated_at) VALUES ('Chủ', 0, 'h', 's', 60000, 0, 0)"_s);
    db->execute(u"INSERT INTO money_categories (name, kind) VALUES ('Điện', 1)"_s);
    db->execute(u"INSERT INTO money_entries (kind, amount_vnd, category_id, source, business_date, "
                "created_at) VALUES (1, 100, 1, 0, '2024-03-01', 0)"_s);
    db->execute(GetParam().sql);
    // Catches a misspelt table name, which the last branch of readAll would otherwise take for
    // money_entries.
    const TableDescriptor *table = db->tables().tableNamed(GetParam().table);
    ASSERT_TRUE(table);
    auto readAll = [&] {
        if (GetParam().table == u"orders"_s)
            db->orders().select().get();
        else if (GetParam().table == u"staff_users"_s)
            db->staffUsers().select().get();
        else
            db->moneyEntries().select().get();
    };
    EXPECT_THROW(readAll(), RowReadError);
}

// The enum cases use the first number past the end, such as 5 for a payment method whose last
// value is ewallet at 4, or -1. The type cases work because SQLite's INTEGER affinity keeps a
// value it cannot convert without loss: 'mười' stays text and 1.5 stays real.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableRow,
    ::testing::Values(BadValue {"statusOutOfRange", u"UPDATE orders SET status = 3"_s, u"orders"_s},
        BadValue {"negativeStatus", u"UPDATE orders SET status = -1"_s, u"orders"_s},
        BadValue {
            "paymentMethodOutOfRange", u"UPDATE orders SET payment_method = 5"_s, u"orders"_s},
        BadValue {"channelOutOfRange", u"UPDATE orders SET channel = 3"_s, u"orders"_s},
        BadValue {"roleOutOfRange", u"UPDATE staff_users SET role = 3"_s, u"staff_users"_s},
        BadValue {"sourceOutOfRange", u"UPDATE money_entries SET source = 3"_s, u"money_entries"_s},
        BadValue {"textInAnIntegerColumn", u"UPDATE orders SET code = 'mười'"_s, u"orders"_s},
        BadValue {"realInAnIntegerColumn", u"UPDATE orders SET total_vnd = 1.5"_s, u"orders"_s},
        BadValue {"integerTimeAsText", u"UPDATE orders SET created_at = 'hôm qua'"_s, u"orders"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RowReader, NullInANonNullableColumnFailsTheRead)
{
    // The result is built by hand because the table's NOT NULL constraint would refuse to store
    // such a row.
    SqlResult result;
    result.columns = {u"id"_s, u"name"_s, u"sort_order"_s, u"is_active"_s};
    result.rows = {{qint64(1), SqlValue(), qint64(0), qint64(1)}};
    EXPECT_THROW(db->categories().readRows(result), RowReadError);
    // The row is made valid first, then is_active is removed from both the column list and the
    // cells, so the missing column is the one cause left for the error.
    result.rows = {{qint64(1), u"Trà"_s, qint64(0), qint64(1)}};
    result.columns.removeLast();
    result.rows.first().removeLast();
    EXPECT_THROW(db->categories().readRows(result), RowReadError); // a missing column
}

TEST_F(RowReader, AnyNonZeroBooleanReadsTrue)
{
    // The schema's CHECK allows just 0 and 1, so a 2 can be stored only while checks are ignored.
    // The setting belongs to a connection, so it is set, used and reset through the same call.
    db.hostSql(u"PRAGMA ignore_check_constraints = ON"_s);
    db.hostSql(u"INSERT INTO categories (name, is_active) VALUES ('Trà', 2)"_s);
    db.hostSql(u"PRAGMA ignore_check_constraints = OFF"_s);
    db->execute(u"INSERT INTO categories (name, is_active) VALUES ('Khác', 0)"_s);
    const auto &c = db->categories();
    const QList<Category> rows = c.select().orderBy({c.id.asc()}).get();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0).isActive);
    EXPECT_FALSE(rows.at(1).isActive);
}

TEST_F(RowReader, DateTimesKeepWholeSecondsAndReadAsLocalTime)
{
    // The 900 milliseconds tell cutting off from rounding: the time must read back as 10:15:30,
    // not 10:15:31.
    const QDateTime written(QDate(2024, 3, 1), QTime(10, 15, 30, 900));
    db->shifts().insert(ShiftsCompanion::insert({.openedAt = written}));
    const Shift shift = db->shifts().select().getSingle();
    EXPECT_EQ(shift.openedAt, QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30)));
    // Checked on its own because QDateTime compares moments in time: the same moment in UTC would
    // pass the line above.
    EXPECT_EQ(shift.openedAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(db->select(u"SELECT opened_at FROM shifts"_s).rows.at(0).at(0),
        SqlValue(written.toSecsSinceEpoch()));
}

TEST_F(RowReader, RowsCompareAndHashByEveryField)
{
    addOrder(1);
    const CafeOrder a = db->orders().select().getSingle();
    const CafeOrder b = db->orders().select().getSingle();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // shift_id is the last column, so a comparison that stopped early would miss the change. It
    // has no foreign key, so shift 4 need not exist.
    db->execute(u"UPDATE orders SET shift_id = 4"_s);
    const CafeOrder c = db->orders().select().getSingle();
    EXPECT_NE(a, c);
    // Unequal values may share a hash in general; the test expects that these two do not.
    EXPECT_NE(qHash(a), qHash(c));

    const Category x {.id = 1, .name = u"Trà"_s, .sortOrder = 2, .isActive = true};
    Category y = x;
    EXPECT_EQ(x, y);
    EXPECT_EQ(qHash(x), qHash(y));
    y.isActive = false;
    EXPECT_NE(x, y);
}

TEST(RowForms, TextFormListsEveryFieldInColumnOrder)
{
    const Category category {.id = 1, .name = u"Trà"_s, .sortOrder = 2, .isActive = true};
    EXPECT_EQ(category.toString(), u"Category(id: 1, name: Trà, sortOrder: 2, isActive: true)"_s);

    // optionName and note are not set and must print as null. The time prints its seconds even
    // when they are 0, with no zone.
    KitchenCancel cancel {.id = 3,
        .orderId = 9,
        .productName = u"Bạc xỉu"_s,
        .qty = 1,
        .createdAt = QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
        .printed = false};
    EXPECT_EQ(cancel.toString(),
        u"KitchenCancel(id: 3, orderId: 9, productName: Bạc xỉu, optionName: "
        "null, note: null, qty: 1, createdAt: 2024-03-01T08:00:00, printed: false)"_s);

    CafeOrder order;
    order.status = OrderStatus::paid;
    order.paymentMethod = PaymentMethod::ewallet;
    // An empty text prints as nothing after the colon, which differs from the null of an unset
    // optional.
    EXPECT_TRUE(order.toString().startsWith(u"CafeOrder(id: 0, businessDate: , code: 0"_s));
    EXPECT_TRUE(order.toString().contains(u"status: OrderStatus.paid"_s));
    EXPECT_TRUE(order.toString().contains(u"paymentMethod: PaymentMethod.ewallet"_s));
    EXPECT_TRUE(order.toString().contains(u"channel: null"_s));
}

TEST(RowForms, TextFormHidesSecretsAndShortensLongTexts)
{
    StaffUser user;
    user.displayName = u"Lan"_s;
    user.role = StaffRole::manager;
    user.pinHash = u"deadbeefcafe"_s;
    user.pinSalt = u"0badf00d"_s;
    const QString text = user.toString();
    EXPECT_TRUE(text.contains(u"role: StaffRole.manager"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"pinHash: <hidden>, pinSalt: <hidden>"_s)) << qPrintable(text);
    EXPECT_FALSE(text.contains(u"deadbeef"_s));

    SecuritySecret secret {.key = u"recovery_hash"_s, .value = u"abc123"_s};
    // The key stays readable and the value alone is hidden.
    EXPECT_EQ(secret.toString(), u"SecuritySecret(key: recovery_hash, value: <hidden>)"_s);

    MoneyAttachment image;
    // Far longer than the 400 characters allowed for the whole text, so the content must be
    // replaced by its length, which is QString's own count of code units.
    image.dataBase64 = QString(300000, u'A');
    EXPECT_LT(image.toString().size(), 400);
    EXPECT_TRUE(image.toString().contains(u"(300000 UTF-16 code units)"_s));
}

TEST(RowForms, JsonFormGivesTimesInMillisecondsAndEnumsByIndex)
{
    CafeOrder order;
    order.id = 5;
    order.businessDate = u"2024-03-01"_s;
    order.status = OrderStatus::voided;
    order.createdAt = QDateTime::fromSecsSinceEpoch(1709280000);
    order.channel = SalesChannel::takeaway;
    const QJsonObject json = order.toJson();
    // One entry for each of the 27 columns of orders, those that are NULL included.
    EXPECT_EQ(json.size(), 27);
    EXPECT_EQ(json.value(u"id"_s).toInteger(), 5);
    EXPECT_EQ(json.value(u"businessDate"_s).toString(), u"2024-03-01"_s);
    EXPECT_EQ(json.value(u"status"_s).toInteger(), 2);
    // Milliseconds here, while the database column holds seconds: 1709280000 * 1000.
    EXPECT_EQ(json.value(u"createdAt"_s).toInteger(), 1709280000000);
    EXPECT_EQ(json.value(u"channel"_s).toInteger(), 1);
    // A missing key gives an undefined value, for which isNull is false, so this also proves that
    // the key is there.
    EXPECT_TRUE(json.value(u"paymentMethod"_s).isNull());
    EXPECT_TRUE(json.value(u"tableId"_s).isNull());

    const Category category {.id = 1, .name = u"Trà"_s, .sortOrder = 2, .isActive = false};
    EXPECT_EQ(category.toJson().value(u"isActive"_s), QJsonValue(false));
}

TEST(ChangeSets, InsertFormsGiveRequiredColumnsAndTheirOwnDefaults)
{
    const auto line = OrderItemsCompanion::insert({.orderId = 1,
        .productNameSnapshot = u"Trà đá"_s,
        .unitPriceVnd = 5000,
        .lineTotalVnd = 5000});
    // quantity appears although the caller did not pass it, because the insert form supplies 1.
    // kitchen_sent_qty is absent, which leaves it to the column's DEFAULT.
    EXPECT_EQ(line.toColumns(),
        ColumnMap({{u"order_id"_s, qint64(1)}, {u"product_name_snapshot"_s, u"Trà đá"_s},
            {u"unit_price_vnd"_s, qint64(5000)}, {u"quantity"_s, qint64(1)},
            {u"line_total_vnd"_s, qint64(5000)}}));
    EXPECT_TRUE(ShopProfileCompanion::insert().toColumns().isEmpty());
    const auto setting = AppSettingsCompanion::insert({.key = u"menu_seeded"_s, .value = u"1"_s});
    EXPECT_EQ(setting.toColumns(), ColumnMap({{u"key"_s, u"menu_seeded"_s}, {u"value"_s, u"1"_s}}));
}

// A companion field has three states: absent leaves the column out of the statement, null writes
// NULL, and a value writes that value. Treating null as absent would make it impossible to clear a
// column.
TEST(ChangeSets, PresentNullDiffersFromAbsent)
{
    OrdersCompanion withNull;
    withNull.note = std::nullopt;
    OrdersCompanion absent;
    EXPECT_NE(withNull, absent);
    EXPECT_EQ(withNull.toColumns(), ColumnMap({{u"note"_s, SqlValue()}}));
    EXPECT_TRUE(absent.toColumns().isEmpty());
    EXPECT_TRUE(withNull.toString().contains(u"note: null"_s));
    EXPECT_TRUE(withNull.toString().contains(u"tableId: absent"_s));
}

TEST(ChangeSets, CompareAndHashByColumnMap)
{
    // One side is filled field by field and the other through the insert form; they are equal
    // because their columns are, however they were built.
    CategoriesCompanion a;
    a.name = u"Trà"_s;
    a.isActive = true;
    CategoriesCompanion b = CategoriesCompanion::insert({.name = u"Trà"_s, .isActive = true});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.isActive = false;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(a.toString(),
        u"CategoriesCompanion(id: absent, name: Trà, sortOrder: absent, isActive: true)"_s);
}

} // namespace
