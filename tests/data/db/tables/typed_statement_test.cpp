/*
 * Runs the typed query and write API of the table classes against a temporary database and
 * compares the outcome with literal rows, ids and counts. Companions carry column values into
 * inserts and updates; the columns of a table object build conditions, which a select, a joined
 * select, an update or a delete takes, and result rows come back as typed records. The fixture
 * seeds the same products before each of its tests, so expectations name rows by the ids that
 * seeding gives them. The last test does without the fixture and opens a new database for each of
 * its cases.
 */
#include "data/db/tables/joined_select.h"
#include "support/temp_database.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A fixed moment keeps the orders independent of the clock on the machine that runs the tests.
const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1709280000);

// Six products in two categories: prices 0, 5000, 10000, 18000, 20000, 25000 (ids 1 to 6),
// sort orders 3, 1, 2, 1, 2, 3, the last two inactive.
class TypedStatements : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object and calls this before each test, so no test sees
    // another's writes. Insertion order is part of the contract: the expectations use literal ids,
    // and moving or inserting a sample row here would shift them.
    void SetUp() override
    {
        // Coffee goes in first and so gets id 1, tea id 2. Later tests write these numbers
        // directly, as in categoryId.equals(1).
        const qint64 coffee
            = db->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        const qint64 tea = db->categories().insert(CategoriesCompanion::insert({.name = u"Trà"_s}));
        struct Sample
        {
            qint64 category;
            QString name;
            qint64 price, sort;
            bool active;
        };
        const QList<Sample> products {
            {tea, u"Nước"_s, 0, 3, true},
            {tea, u"Trà đá"_s, 5000, 1, true},
            {coffee, u"Nước suối"_s, 10000, 2, true},
            {tea, u"Trà chanh"_s, 18000, 1, true},
            {coffee, u"Cà phê đen"_s, 20000, 2, false},
            {coffee, u"Cà phê sữa"_s, 25000, 3, false},
        };
        for (const auto &[category, name, price, sort, active] : products)
            db->products().insert(ProductsCompanion::insert({.categoryId = category,
                .name = name,
                .priceVnd = price,
                .sortOrder = sort,
                .isActive = active}));
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as the selection.
    QList<qint64> ids(const QList<Product> &rows)
    {
        QList<qint64> result;
        for (const Product &row : rows)
            result << row.id;
        return result;
    }

    TempDatabase db;
};

// One condition and the ids of the products it must select, in ascending order, because the loop
// sorts by id before comparing.
struct Filter
{
    // Shown through SCOPED_TRACE when an expectation fails, since all the cases share the same
    // EXPECT_EQ line.
    const char *name;
    // Takes the table as a parameter, so the condition is built only when the loop has the
    // database at hand. std::function gives the differently typed lambdas one type that a list can
    // hold.
    std::function<Expression(const ProductsTable &)> where;
    QList<qint64> ids;
};

TEST_F(TypedStatements, ConditionsSelectTheMatchingRows)
{
    // Several cases pin down edges. The "textBetween" case includes both ends: "Trà chanh" (4)
    // sorts after "Trà" and before "Trà đá" (2), which is itself the upper bound. The "not" case
    // needs its brackets kept in the SQL: negating only the first comparison would also let in
    // sort order 3 and give 1, 3, 5, 6 instead of 3, 5. In the last case the quotes must stay part
    // of a bound value; pasted into the SQL, the text would make the condition true for all six
    // products.
    const QList<Filter> filters {
        {"equals", [](const auto &p) { return p.priceVnd.equals(5000); }, {2}},
        {"notEquals", [](const auto &p) { return p.sortOrder.notEquals(1); }, {1, 3, 5, 6}},
        {"smaller", [](const auto &p) { return p.priceVnd.isSmallerThan(10000); }, {1, 2}},
        {"smallerOrEqual", [](const auto &p) { return p.priceVnd.isSmallerOrEqual(10000); },
            {1, 2, 3}},
        {"bigger", [](const auto &p) { return p.priceVnd.isBiggerThan(20000); }, {6}},
        {"biggerOrEqual", [](const auto &p) { return p.priceVnd.isBiggerOrEqual(20000); }, {5, 6}},
        {"betweenIsInclusive", [](const auto &p) { return p.priceVnd.isBetween(5000, 18000); },
            {2, 3, 4}},
        {"textBetween", [](const auto &p) { return p.name.isBetween(u"Trà"_s, u"Trà đá"_s); },
            {2, 4}},
        {"in",
            [](const auto &p) {
                // 7 is no product's price, so a listed value without a match adds nothing; 0 and
                // 25000 give products 1 and 6.
                return p.priceVnd.isIn({0, 25000, 7});
            },
            {1, 6}},
        {"inNothing", [](const auto &p) { return p.priceVnd.isIn({}); }, {}},
        {"notIn",
            [](const auto &p) {
                return p.sortOrder.isNotIn({1, 2});
            },
            {1, 6}},
        {"boolean", [](const auto &p) { return p.isActive.equals(false); }, {5, 6}},
        {"and", [](const auto &p) { return p.isActive.equals(true) && p.sortOrder.equals(2); },
            {3}},
        {"or", [](const auto &p) { return p.priceVnd.equals(0) || p.priceVnd.equals(25000); },
            {1, 6}},
        {"not", [](const auto &p) { return !(p.sortOrder.equals(1) || p.sortOrder.equals(3)); },
            {3, 5}},
        {"andBindsInsideOr",
            [](const auto &p) {
                return p.priceVnd.equals(0) || (p.isActive.equals(false) && p.sortOrder.equals(3));
            },
            {1, 6}},
        {"valuesAreNeverSpliced", [](const auto &p) { return p.name.equals(u"x' OR '1'='1"_s); },
            {}},
    };
    const auto &p = db->products();
    for (const Filter &f : filters) {
        SCOPED_TRACE(f.name);
        // SQL promises no row order without ORDER BY, so the sort by id makes the list comparison
        // dependable.
        EXPECT_EQ(ids(p.select().where(f.where(p)).orderBy({p.id.asc()}).get()), f.ids);
    }
}

// One order gets a table and the other leaves tableId unset, which is stored as NULL. getSingle
// also proves that exactly one row matches each test, as it throws on none or several.
TEST_F(TypedStatements, NullTestsOnANullableColumn)
{
    const auto &o = db->orders();
    const qint64 table
        = db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
    auto atTable = OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 1, .createdAt = someTime});
    atTable.tableId = table;
    const qint64 first = o.insert(atTable);
    const qint64 second = o.insert(OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 2, .createdAt = someTime}));
    EXPECT_EQ(o.select().where(o.tableId.isNull()).getSingle().id, second);
    EXPECT_EQ(o.select().where(o.tableId.isNotNull()).getSingle().id, first);
    // Neither insert gives a status, so both orders matching shows that a new order starts as
    // open.
    EXPECT_EQ(o.select().where(o.status.equals(OrderStatus::open)).get().size(), 2);
}

TEST_F(TypedStatements, OrderingAndLimit)
{
    const auto &p = db->products();
    // The second term decides between equal sort orders: 4 (18000) comes before 2 (5000), then 5
    // before 3, then 6 before 1.
    EXPECT_EQ(ids(p.select().orderBy({p.sortOrder.asc(), p.priceVnd.desc()}).get()),
        QList<qint64>({4, 2, 5, 3, 6, 1}));
    EXPECT_EQ(ids(p.select().orderBy({p.priceVnd.desc()}).limit(2).get()), QList<qint64>({6, 5}));
    // The second argument is the number of rows to skip. By falling price the ids run 6, 5, 4, 3,
    // 2, 1; skipping three and taking two leaves 3, 2.
    EXPECT_EQ(
        ids(p.select().orderBy({p.priceVnd.desc()}).limit(2, 3).get()), QList<qint64>({3, 2}));
}

// Both readers refuse more than one row, here products 2 and 4 with sort order 1. They differ only
// on an empty result: getSingle throws, getSingleOrNull answers nullopt.
TEST_F(TypedStatements, SingleRowReads)
{
    const auto &p = db->products();
    EXPECT_EQ(p.select().where(p.id.equals(3)).getSingle().name, u"Nước suối"_s);
    EXPECT_THROW(p.select().where(p.id.equals(99)).getSingle(), SingleRowError);
    EXPECT_THROW(p.select().where(p.sortOrder.equals(1)).getSingle(), SingleRowError);
    EXPECT_EQ(p.select().where(p.id.equals(99)).getSingleOrNull(), std::nullopt);
    EXPECT_EQ(p.select().where(p.id.equals(3)).getSingleOrNull()->priceVnd, 10000);
    EXPECT_THROW(p.select().where(p.sortOrder.equals(1)).getSingleOrNull(), SingleRowError);
}

TEST_F(TypedStatements, AStatementCanBeRunAgainByAWatcher)
{
    const auto &p = db->products();
    const auto query = p.select().where(p.name.equals(u"Trà đá"_s)).orderBy({p.id.desc()}).limit(1);
    // Gives the SQL and its arguments without running them. The limit is bound like any other
    // value, as ?2 after the name, so the order of the arguments must follow the numbering in the
    // text.
    const SqlStatement statement = query.statement();
    EXPECT_EQ(statement.sql,
        uR"(SELECT * FROM "products" WHERE "products"."name" = ?1 ORDER BY "products"."id" DESC LIMIT ?2)"_s);
    EXPECT_EQ(statement.args, SqlArgs({u"Trà đá"_s, qint64(1)}));
    // Names the tables whose changes can alter the result, which is what a watcher needs to know
    // when to run the statement again.
    EXPECT_EQ(query.readsTables(), QStringList({u"products"_s}));
    // Running the statement through the database and passing the raw rows to read must give the
    // same typed rows as get would.
    EXPECT_EQ(ids(query.read(db->select(statement.sql, statement.args))), QList<qint64>({2}));
}

TEST_F(TypedStatements, UpdateAndDeleteByFilter)
{
    const auto &p = db->products();
    ProductsCompanion cheaper;
    cheaper.priceVnd = 1000;
    // Category 1 is coffee, whose products are 3, 5 and 6; the answer is the number of rows
    // changed.
    EXPECT_EQ(p.update(cheaper, p.categoryId.equals(1)), 3);
    EXPECT_EQ(ids(p.select().where(p.priceVnd.equals(1000)).orderBy({p.id.asc()}).get()),
        QList<qint64>({3, 5, 6}));
    // An empty condition is refused instead of being taken as "every row", so a filter that was
    // never filled in can't rewrite the whole table. deleteWhere keeps the same rule below;
    // emptying a table takes an explicit deleteAll.
    EXPECT_THROW(p.update(cheaper, Expression()), DataError);
    // A companion with no column set has nothing to write: the answer is 0 although product 1
    // exists, and no error is raised.
    EXPECT_EQ(p.update(ProductsCompanion(), p.id.equals(1)), 0);

    EXPECT_EQ(p.deleteWhere(p.isActive.equals(false)), 2);
    EXPECT_THROW(p.deleteWhere(Expression()), DataError);
    // Products 5 and 6 went with the filtered delete; the four left show that the refused one
    // removed nothing.
    EXPECT_EQ(p.select().get().size(), 4);
    EXPECT_EQ(p.deleteAll(), 4);
}

TEST_F(TypedStatements, InsertReturnsTheNewId)
{
    EXPECT_EQ(db->categories().insert(CategoriesCompanion::insert({.name = u"Khác"_s})), 3);
}

// The condition passed to insertNumbered sets the scope: the new row gets the largest number among
// the matching rows plus one, or the number it carries when no row matches. Each category
// therefore counts on its own.
TEST_F(TypedStatements, ANumberedInsertTakesTheNextNumberOfItsScope)
{
    const auto &p = db->products();
    const qint64 juice = db->categories().insert(CategoriesCompanion::insert({.name = u"Nước ép"_s}));
    // Reads the row back by its new id, because the stored number can differ from the 7 set in the
    // companion.
    const auto added = [&](qint64 category, const QString &name) {
        auto row = ProductsCompanion::insert({.categoryId = category, .name = name, .priceVnd = 1});
        row.sortOrder = 7; // the number when the scope has none yet
        const qint64 id = p.insertNumbered(row, p.sortOrder, p.categoryId.equals(category));
        return p.select().where(p.id.equals(id)).getSingle();
    };
    // Coffee's largest is 3, whether its products are active or not.
    EXPECT_EQ(added(1, u"Bạc xỉu"_s).sortOrder, 4);
    EXPECT_EQ(added(1, u"Cà phê muối"_s).sortOrder, 5);
    EXPECT_EQ(added(juice, u"Cam"_s).sortOrder, 7);
    EXPECT_EQ(added(juice, u"Ổi"_s).sortOrder, 8);

    // The number must be given: it is the scope's first.
    EXPECT_THROW(p.insertNumbered(ProductsCompanion::insert({.categoryId = juice,
                                      .name = u"Dứa"_s,
                                      .priceVnd = 1}),
                     p.sortOrder, p.categoryId.equals(juice)),
        DataError);
    // Six seeded products and the four added above; the refused insert left no row.
    EXPECT_EQ(p.select().get().size(), 10);
}

TEST_F(TypedStatements, UpsertKeepsOneRowPerKey)
{
    const auto &s = db->appSettings();
    s.insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = u"print_mode"_s, .value = u"auto"_s}));
    s.insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = u"print_mode"_s, .value = u"manual"_s}));
    const QList<AppSetting> rows = s.select().get();
    ASSERT_EQ(rows.size(), 1);
    // The second write met the existing key and replaced its value instead of adding a row or
    // failing.
    EXPECT_EQ(rows.first().value, u"manual"_s);
    EXPECT_EQ(s.select().where(s.key.equals(u"none"_s)).getSingleOrNull(), std::nullopt);

    // On a table with an id, the id is the key; absent columns keep their values.
    CategoriesCompanion renamed;
    renamed.id = 1;
    renamed.name = u"Cà phê phin"_s;
    db->categories().insertOnConflictUpdate(renamed);
    const auto &c = db->categories();
    const Category category = c.select().where(c.id.equals(1)).getSingle();
    EXPECT_EQ(category.name, u"Cà phê phin"_s);
    EXPECT_TRUE(category.isActive);
    EXPECT_EQ(c.select().get().size(), 2);
}

TEST_F(TypedStatements, JoinsReadEachTableThroughItsPrefix)
{
    const auto &p = db->products();
    const auto &c = db->categories();
    // Products and categories both have columns called id and name. Selecting each under a name
    // with its table in front, such as "products.id", lets readTable pick the right one from a
    // joined row.
    JoinedSelect query(p);
    query.innerJoin(c, c.id.equalsColumn(p.categoryId))
        .where(c.name.equals(u"Trà"_s))
        .orderBy({p.id.asc()});
    const QList<JoinedRow> rows = query.get();
    ASSERT_EQ(rows.size(), 3);
    // The tea products by id are 1, 2 and 4, so index 1 is product 2.
    EXPECT_EQ(rows.at(1).readTable(p).name, u"Trà đá"_s);
    EXPECT_EQ(rows.at(1).readTable(c).name, u"Trà"_s);
    EXPECT_EQ(query.readsTables(), QStringList({u"products"_s, u"categories"_s}));
    EXPECT_TRUE(query.statement().sql.contains(uR"("products"."id" AS "products.id")"_s));
}

TEST_F(TypedStatements, AggregatesPerGroupAndOverNoRows)
{
    const auto &o = db->orders();
    const auto &i = db->orderItems();
    const qint64 withLines = o.insert(OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 1, .createdAt = someTime}));
    // This order has no lines. The outer join must still give it a row, and that row shows what
    // each aggregate answers when there is nothing to add up.
    const qint64 empty = o.insert(OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 2, .createdAt = someTime}));
    for (qint64 price : {5000, 20000})
        i.insert(OrderItemsCompanion::insert({.orderId = withLines,
            .productNameSnapshot = u"Trà"_s,
            .unitPriceVnd = price,
            .lineTotalVnd = price}));

    // The same column objects are added to the query and later used to read its rows, so they are
    // kept in variables.
    const auto lines = i.id.count();
    const auto total = i.lineTotalVnd.sum();
    const auto dearest = i.unitPriceVnd.max();
    JoinedSelect perOrder(o);
    perOrder.leftOuterJoin(i, i.orderId.equalsColumn(o.id), false)
        .addColumn(lines)
        .addColumn(total)
        .addColumn(dearest)
        .groupBy({o.id.expression()})
        .orderBy({o.id.asc()});
    const QList<JoinedRow> rows = perOrder.get();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).readTable(o).id, withLines);
    EXPECT_EQ(rows.at(0).read(lines), 2);
    EXPECT_EQ(rows.at(0).read(total), 25000);
    EXPECT_EQ(rows.at(0).read(dearest), 20000);
    EXPECT_EQ(rows.at(1).readTable(o).id, empty);
    // COUNT skips NULL, and the unmatched order's only joined row has a NULL line id, hence 0. SUM
    // and MAX over nothing but NULLs are NULL, so they read as nullopt and callers must not expect
    // 0.
    EXPECT_EQ(rows.at(1).read(lines), 0);
    EXPECT_EQ(rows.at(1).read(total), std::nullopt);
    EXPECT_EQ(rows.at(1).read(dearest), std::nullopt);

    // One row of aggregates over one table, with a condition that matches nothing.
    const auto all = countAll();
    const auto maxCode = o.code.max();
    JoinedSelect none(o, false);
    none.addColumn(all).addColumn(maxCode).where(o.businessDate.equals(u"2024-03-02"_s));
    // Aggregates without GROUP BY give exactly one row even when the condition matches nothing, so
    // getSingle doesn't throw here.
    const JoinedRow row = none.getSingle();
    EXPECT_EQ(row.read(all), 0);
    EXPECT_EQ(row.read(maxCode), std::nullopt);
}

// The order has no table, so the joined columns are all NULL. A caller that uses an outer join
// must read that side with readTableOrNull, as readTable throws; the order's own side reads
// normally either way.
TEST_F(TypedStatements, AnUnmatchedOuterJoinReadsAsNone)
{
    const auto &o = db->orders();
    const auto &t = db->diningTables();
    o.insert(OrdersCompanion::insert(
        {.businessDate = u"2024-03-01"_s, .code = 1, .createdAt = someTime}));
    JoinedSelect query(o);
    query.leftOuterJoin(t, t.id.equalsColumn(o.tableId));
    const JoinedRow row = query.getSingle();
    EXPECT_EQ(row.readTableOrNull(t), std::nullopt);
    EXPECT_THROW(row.readTable(t), RowReadError);
    EXPECT_EQ(row.readTableOrNull(o)->code, 1);
}

// An alias changes the name that qualifies the columns, not the table behind it, so alias and
// sqlName can differ. Two descriptors are equal only if the alias and the database agree too; an
// alias equal to the table's own name makes no difference.
TEST_F(TypedStatements, DescriptorsCompareByTableAliasAndDatabase)
{
    const ProductsTable excluded = db->products().createAlias(u"excluded"_s);
    EXPECT_EQ(excluded.alias(), u"excluded"_s);
    EXPECT_EQ(excluded.sqlName(), u"products"_s);
    EXPECT_NE(static_cast<const TableDescriptor &>(excluded), db->products());
    EXPECT_EQ(static_cast<const TableDescriptor &>(db->products().createAlias(u"products"_s)),
        db->products());
    TempDatabase other;
    EXPECT_NE(static_cast<const TableDescriptor &>(other->products()), db->products());
    QString sql;
    SqlArgs args;
    // render writes the condition's SQL and collects its values in args. The column is qualified
    // by the alias, which a statement using that alias depends on.
    excluded.priceVnd.isBiggerThan(0).render(sql, args);
    EXPECT_EQ(sql, uR"("excluded"."price_vnd" > ?1)"_s);
}

// A line that names its order by the id the order's insert answered: only inside a
// transaction, where nothing of another machine or job comes between; outside one it is
// refused and leaves no line. Another write in between changes nothing of which order it names.
TEST(ReferringToAnInsert, OnlyInsideATransactionAndNamingThatRow)
{
    struct Case
    {
        const char *name;
        bool inTransaction;
        QString before; // a write between the order's insert and the line's, if any
        bool kept;
    };
    const Case cases[] = {
        {"right after the order's insert", true, QString(), true},
        {"outside a transaction", false, QString(), false},
        {"after a write that changed no row", true,
            u"UPDATE orders SET note = NULL WHERE id = -1"_s, true},
        {"after an insert of two rows", true,
            u"INSERT INTO categories (name) VALUES ('a'), ('b')"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case leaves one order in it at most, so the getSingle at the end
        // can only find this case's order.
        TempDatabase db;
        const auto &items = db->orderItems();
        const auto insertLine = [&] {
            // The insert's answer is kept whole as a WriteAnswer, not turned into a plain id as
            // elsewhere, because insertReferring takes it to identify the order.
            const WriteAnswer order = db->orders().insert(OrdersCompanion::insert(
                {.businessDate = u"2024-03-01"_s, .code = qint64(1),
                    .createdAt = QDateTime::fromSecsSinceEpoch(1709280000)}));
            if (!c.before.isEmpty())
                db->customStatement(c.before);
            // The 0 only fills a required field; insertReferring puts the order's id into the
            // column named after the companion. In the case that inserts two categories first, the
            // latest id generated belongs to a category, and the line must still name the order.
            items.insertReferring(OrderItemsCompanion::insert({.orderId = 0,
                                      .productNameSnapshot = u"Trà"_s,
                                      .unitPriceVnd = 5000,
                                      .lineTotalVnd = 5000}),
                items.orderId, order);
        };
        bool refused = false;
        try {
            if (c.inTransaction)
                db->transaction(insertLine);
            else
                insertLine();
        } catch (const std::exception &) {
            // The refusal reaches the caller as an exception, and one thrown inside the
            // transaction would pass through it to here as well.
            refused = true;
        }
        EXPECT_EQ(refused, !c.kept);
        const QList<OrderItem> lines = items.select().get();
        if (c.kept) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines.at(0).orderId, db->orders().select().getSingle().id);
        } else {
            EXPECT_TRUE(lines.isEmpty());
        }
    }
}

} // namespace
