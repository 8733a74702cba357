/*
 * Runs a MenuRepository over a temporary database and checks what it lists, changes and refuses.
 * Tests write through the repository as the signed-in manager, then read back either through its
 * queries, which leave out inactive rows, or straight from the tables, which show them. Live
 * queries load and refresh with a delay, so their results are waited for before they are compared.
 * Refusals are compared by their exact message, and changing the session's actor changes what the
 * same repository allows.
 */
#include "data/repositories/menu_repository.h"

#include "data/db/app_database.h"
#include "data/db/tables/data_errors.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/wait_for.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the rows, so comparing the result with a list checks sorting as well as
// membership.
template<class Row> QList<qint64> idsOf(const QList<Row> &rows)
{
    QList<qint64> ids;
    for (const Row &row : rows)
        ids.append(row.id);
    return ids;
}

const QString tableTaken = u"Tên bàn đã tồn tại."_s;
const QString nameEmpty = u"Tên không được để trống."_s;

class MenuStoreTest : public ::testing::Test
{
protected:
    MenuStoreTest() { session.signIn(manager); }

    // Waits for the first result and returns a reference tied to the query. With a temporary
    // query, as in idsOf(settled(menu.watchTables())), use it within the same expression; a query
    // kept in a variable can be read again later.
    template<class T> static const T &settled(const std::unique_ptr<LiveQuery<T>> &query)
    {
        EXPECT_TRUE(waitFor([&] { return !query->isLoading(); }));
        return *query->value();
    }
    // Reads by id with no filter on the active flag, so a deactivated row is still found;
    // product() and table() work the same way.
    Category category(qint64 id)
    {
        const auto &c = db->categories();
        return c.select().where(c.id.equals(id)).getSingle();
    }
    Product product(qint64 id)
    {
        const auto &p = db->products();
        return p.select().where(p.id.equals(id)).getSingle();
    }
    DiningTable table(qint64 id)
    {
        const auto &t = db->diningTables();
        return t.select().where(t.id.equals(id)).getSingle();
    }
    // Counts inactive tables too, which lets a test tell a revived row from a new one.
    qsizetype tableCount() { return db->diningTables().select().get().size(); }

    // Members are built in the order declared: menu's initializer uses db and session, so both
    // must stay above it.
    TempDatabase db;
    TestSession session;
    MenuRepository menu {StoreContext(db.db(), systemClock, session.actorFn())};
    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
};

} // namespace

TEST_F(MenuStoreTest, CategoriesAndProductsAreListedBySortOrderThenId)
{
    const qint64 drinks = menu.addCategory(u"  Đồ uống "_s);
    const qint64 cakes = menu.addCategory(u"Bánh"_s);
    const auto &c = db->categories();
    // Set directly in the table: both categories start at 0, where the lower id (drinks) would
    // come first. With -1 the later cakes row must lead, which proves that the sort order outranks
    // the id.
    c.update({.sortOrder = qint64(-1)}, c.id.equals(cakes));
    EXPECT_EQ(category(drinks).name, u"Đồ uống"_s);
    EXPECT_EQ(category(drinks).sortOrder, 0);
    EXPECT_EQ(idsOf(settled(menu.watchCategories())), (QList<qint64> {cakes, drinks}));

    const qint64 latte = menu.addProduct(drinks, u"Latte"_s, 45000);
    const qint64 tea = menu.addProduct(drinks, u"Trà"_s, 0); // a price of 0 is fine
    menu.addProduct(cakes, u"Bánh mì"_s, 20000);
    EXPECT_EQ(idsOf(settled(menu.watchProducts(drinks))), (QList<qint64> {latte, tea}));

    menu.updateProduct(latte, u" Latte đá "_s, 50000);
    EXPECT_EQ(product(latte).name, u"Latte đá"_s);
    EXPECT_EQ(product(latte).priceVnd, 50000);
    menu.renameCategory(drinks, u"Cà phê"_s);
    EXPECT_EQ(category(drinks).name, u"Cà phê"_s);
}

TEST_F(MenuStoreTest, DeactivatingACategoryHidesItsProductsButKeepsTheirRowsAndOptions)
{
    const qint64 drinks = menu.addCategory(u"Đồ uống"_s);
    const qint64 latte = menu.addProduct(drinks, u"Latte"_s, 45000);
    const qint64 size = menu.addOption(latte, u"Size L"_s, 10000);
    // Both queries are opened before the change and kept alive. The size checks below show that
    // each held one row, so turning empty later is a real update and not a query that never
    // loaded.
    auto categories = menu.watchCategories();
    auto products = menu.watchProducts(drinks);
    ASSERT_EQ(settled(categories).size(), 1);
    ASSERT_EQ(settled(products).size(), 1);

    menu.deactivateCategory(drinks);
    EXPECT_TRUE(waitFor([&] { return categories->value()->isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return products->value()->isEmpty(); }));
    // The product was switched off by the category call alone; its row, name and option are still
    // there.
    EXPECT_FALSE(product(latte).isActive);
    EXPECT_EQ(product(latte).name, u"Latte"_s);
    EXPECT_EQ(idsOf(menu.optionsOf(latte)), QList<qint64> {size});
}

TEST_F(MenuStoreTest, OptionsKeepTheirSignedDifferenceAndHideWhenDeactivated)
{
    const qint64 drinks = menu.addCategory(u"Đồ uống"_s);
    const qint64 latte = menu.addProduct(drinks, u"Latte"_s, 45000);
    // Unlike a product's price, an option's difference may be negative and is stored with its
    // sign.
    const qint64 small = menu.addOption(latte, u"Size S"_s, -5000);
    const qint64 large = menu.addOption(latte, u"Size L"_s, 10000);
    const qint64 oat = menu.addOption(latte, u"Sữa yến mạch"_s, 0);
    EXPECT_EQ(menu.optionsOf(latte).first().priceDeltaVnd, -5000);
    menu.deactivateOption(large);
    EXPECT_EQ(idsOf(menu.optionsOf(latte)), (QList<qint64> {small, oat}));
    EXPECT_EQ(idsOf(settled(menu.watchOptions(latte))), (QList<qint64> {small, oat}));

    // A group's options, of every product in it and of no other group, follow each change.
    const qint64 tea = menu.addProduct(drinks, u"Trà"_s, 20000);
    const qint64 lemon = menu.addOption(tea, u"Chanh"_s, 0);
    // Builds a category, a product and an option in one go; this option belongs to another group
    // and must stay out of the drinks list.
    menu.addOption(menu.addProduct(menu.addCategory(u"Bánh"_s), u"Bánh mì"_s, 15000), u"Nóng"_s, 0);
    const auto ofDrinks = menu.watchCategoryOptions(drinks);
    EXPECT_EQ(idsOf(settled(ofDrinks)), (QList<qint64> {small, oat, lemon}));
    const qint64 ice = menu.addOption(tea, u"Đá"_s, 0);
    // The query may still hold the old list just after the insert, so wait for the new id before
    // comparing the whole list.
    EXPECT_TRUE(waitFor([&] { return idsOf(*ofDrinks->value()).contains(ice); }));
    EXPECT_EQ(idsOf(*ofDrinks->value()), (QList<qint64> {small, oat, lemon, ice}));
    menu.deactivateProduct(latte);
    EXPECT_FALSE(product(latte).isActive);
    // Deactivating the product leaves its options alone: small and oat are still returned, and
    // large stays hidden from before.
    EXPECT_EQ(menu.optionsOf(latte).size(), 2);
}

TEST_F(MenuStoreTest, WritesRefuseInTheOrderPermissionPriceNameAndWriteNothing)
{
    const qint64 drinks = menu.addCategory(u"Đồ uống"_s);
    const qint64 latte = menu.addProduct(drinks, u"Latte"_s, 45000);
    const QString priceBad = u"Giá không được âm."_s;
    const QString signIn = u"Vui lòng đăng nhập."_s;
    const QString notAllowed = u"Bạn không có quyền thực hiện thao tác này."_s;
    struct Case
    {
        const char *name;
        std::function<void()> call;
        QString message;
    };
    // These run as the manager, so permission is no obstacle. "negative price first" has both a
    // blank name and a price of -1; getting the price message shows that the price is checked
    // before the name.
    const Case cases[] = {
        {"empty category", [&] { menu.addCategory(u"  "_s); }, nameEmpty},
        {"empty rename", [&] { menu.renameCategory(drinks, u"\t"_s); }, nameEmpty},
        {"negative price first", [&] { menu.addProduct(drinks, u" "_s, -1); }, priceBad},
        {"negative update", [&] { menu.updateProduct(latte, u"Latte"_s, -1); }, priceBad},
        {"empty product", [&] { menu.addProduct(drinks, u""_s, 0); }, nameEmpty},
        {"empty option", [&] { menu.addOption(latte, u" "_s, 0); }, nameEmpty},
        {"empty table", [&] { menu.addTable(u"   "_s); }, nameEmpty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.call), c.message);
    }

    session.signIn(cashier);
    // Wrong in all three ways: a cashier, a price of -1 and an empty name. The permission message
    // must win.
    EXPECT_EQ(refusalOf([&] { menu.addProduct(drinks, u""_s, -1); }), notAllowed);
    EXPECT_EQ(refusalOf([&] { menu.addTable(u"Bàn 1"_s); }), notAllowed);
    session.signOut();
    // The names and prices here are valid, so only the missing sign-in can refuse them. No option
    // or table exists yet, and a permitted write to a missing id would pass silently, so the
    // refusal must not depend on finding the row.
    const std::function<void()> writes[] = {
        [&] { menu.addCategory(u"Bánh"_s); },
        [&] { menu.renameCategory(drinks, u"Bánh"_s); },
        [&] { menu.deactivateCategory(drinks); },
        [&] { menu.addProduct(drinks, u"Trà"_s, 1); },
        [&] { menu.updateProduct(latte, u"Trà"_s, 1); },
        [&] { menu.deactivateProduct(latte); },
        [&] { menu.addOption(latte, u"Size"_s, 1); },
        [&] { menu.deactivateOption(1); },
        [&] { menu.addTable(u"Bàn 1"_s); },
        [&] { menu.renameTable(1, u"Bàn 1"_s); },
        [&] { menu.deactivateTable(1); },
    };
    for (const auto &write : writes)
        EXPECT_EQ(refusalOf(write), signIn);

    // Only the two rows from the set-up remain, with their first values; no refused call left a
    // row or a change.
    EXPECT_EQ(category(drinks), (Category {drinks, u"Đồ uống"_s, 0, true}));
    EXPECT_EQ(product(latte).priceVnd, 45000);
    EXPECT_EQ(db->categories().select().get().size(), 1);
    EXPECT_EQ(db->products().select().get().size(), 1);
    EXPECT_TRUE(db->productOptions().select().get().isEmpty());
    EXPECT_EQ(tableCount(), 0);
}

TEST_F(MenuStoreTest, OverlongNamesAreRefusedByTheDataLayer)
{
    // Exactly 100 characters is accepted and 101 is refused; for products the border lies between
    // 150 and 151.
    const qint64 drinks = menu.addCategory(QString(100, u'c'));
    EXPECT_THROW(menu.addCategory(QString(101, u'c')), InvalidDataError);
    EXPECT_NO_THROW(menu.addProduct(drinks, QString(150, u'p'), 0));
    EXPECT_THROW(menu.addProduct(drinks, QString(151, u'p'), 0), InvalidDataError);
    EXPECT_THROW(menu.addTable(QString(51, u't')), InvalidDataError);
    EXPECT_EQ(tableCount(), 0);
}

TEST_F(MenuStoreTest, AddTableBringsBackAnInactiveTableWithTheSameLabel)
{
    const qint64 one = menu.addTable(u"  Bàn 1 "_s);
    const qint64 two = menu.addTable(u"Bàn 2"_s);
    EXPECT_EQ(table(one).label, u"Bàn 1"_s);
    EXPECT_EQ(refusalOf([&] { menu.addTable(u"Bàn 1"_s); }), tableTaken);
    const qint64 lowerCase = menu.addTable(u"bàn 1"_s); // labels compare with case
    EXPECT_NE(lowerCase, one);

    const auto &t = db->diningTables();
    // A sort order of 7 makes the revival visible: the last check expects 0 again, so adding the
    // label resets the order as well as the active flag.
    t.update({.sortOrder = qint64(7)}, t.id.equals(one));
    menu.deactivateTable(one);
    EXPECT_EQ(idsOf(settled(menu.watchTables())), (QList<qint64> {two, lowerCase}));
    const qsizetype rows = tableCount();
    // The old id comes back and the row count stays the same, so the row was reused and not
    // inserted again.
    EXPECT_EQ(menu.addTable(u"Bàn 1"_s), one);
    EXPECT_EQ(tableCount(), rows);
    EXPECT_EQ(table(one), (DiningTable {one, u"Bàn 1"_s, 0, true}));
}

TEST_F(MenuStoreTest, RenameTableRefusesAnyOtherTablesLabel)
{
    const qint64 one = menu.addTable(u"Bàn 1"_s);
    const qint64 old = menu.addTable(u"Bàn cũ"_s);
    menu.deactivateTable(old);
    // An inactive table's label still counts as taken here, whereas addTable would revive that
    // table. The label is trimmed before it is compared.
    EXPECT_EQ(refusalOf([&] { menu.renameTable(one, u" Bàn cũ "_s); }), tableTaken);
    EXPECT_NO_THROW(menu.renameTable(one, u"Bàn 1"_s)); // its own label
    menu.renameTable(one, u"  Sân vườn "_s);
    EXPECT_EQ(table(one).label, u"Sân vườn"_s);
    // Writes to a missing id change nothing and report nothing.
    EXPECT_NO_THROW(menu.renameTable(999, u"Bàn 9"_s));
    EXPECT_NO_THROW(menu.deactivateTable(999));
    EXPECT_NO_THROW(menu.renameCategory(999, u"X"_s));
    EXPECT_NO_THROW(menu.updateProduct(999, u"X"_s, 1));
    EXPECT_NO_THROW(menu.deactivateProduct(999));
    // Renaming the missing id 999 did not create a table.
    EXPECT_EQ(tableCount(), 2);
}

TEST_F(MenuStoreTest, TheDuplicateMessageUsesTheShopsTableWord)
{
    // Shares the database and session with menu; only the label source differs, so the manager's
    // rights still apply while the message names the salon's word.
    MenuRepository salon(StoreContext(
        db.db(), systemClock, session.actorFn(), [] { return LabelSet::fromTemplate(u"salon"); }));
    salon.addTable(u"Ghế 1"_s);
    EXPECT_EQ(refusalOf([&] { salon.addTable(u"Ghế 1"_s); }), u"Tên ghế / phòng đã tồn tại."_s);
}

TEST_F(MenuStoreTest, TableLabelsIncludeInactiveTables)
{
    const qint64 one = menu.addTable(u"Bàn 1"_s);
    const qint64 two = menu.addTable(u"Bàn 2"_s);
    menu.deactivateTable(two);
    EXPECT_EQ(idsOf(settled(menu.watchTables())), QList<qint64> {one});
    // This store is given no session actor. Signing out before using it shows that reading labels
    // and adding a table work with nobody signed in.
    MenuRepository bare(StoreContext::internal(db.db()));
    session.signOut();
    EXPECT_EQ(bare.tableLabels(), (QHash<qint64, QString> {{one, u"Bàn 1"_s}, {two, u"Bàn 2"_s}}));
    EXPECT_NO_THROW(bare.addTable(u"Bàn 3"_s));
}
