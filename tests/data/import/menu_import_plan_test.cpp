/*
 * Checks how a menu import plan becomes category, product and option rows, running importPlan
 * against a temporary database. The fixture signs a manager in, builds the repository on that
 * database and session, and turns the tables into short texts that whole lists can be compared
 * with. The tests cover pricing and options, matching against rows already there, hiding the old
 * menu first, and refusals that must leave the tables as they were. Expected ids such as 1 or 3
 * rely on each test starting from empty tables.
 */
#include "data/repositories/menu_repository.h"

#include "data/db/app_database.h"
#include "data/db/tables/data_errors.h"
#include "support/fake_clock.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ImportProduct product(const QString &name, QList<ImportVariant> variants)
{
    return {name, std::move(variants)};
}

MenuImportPlan planOf(QList<ImportCategory> categories)
{
    return {std::move(categories), {}};
}

class MenuImportPlanTest : public ::testing::Test
{
protected:
    MenuImportPlanTest() { session.signIn(manager); }

    // Every row of the menu tables, active or not, as "name sortOrder active" texts.
    QStringList categories()
    {
        QStringList out;
        const auto &c = db->categories();
        // Ordering by id lists rows as they were created, so expected lists follow plan order. The
        // active flag prints as 1 or 0.
        for (const Category &row : c.select().orderBy({c.id.asc()}).get())
            out.append(u"%1 %2 %3"_s.arg(row.name).arg(row.sortOrder).arg(row.isActive));
        return out;
    }
    // Each text is "categoryId:name price #sortOrder active", as in "1:Bạc xỉu 25000 #1 1".
    QStringList products()
    {
        QStringList out;
        const auto &p = db->products();
        for (const Product &row : p.select().orderBy({p.id.asc()}).get())
            out.append(u"%1:%2 %3 #%4 %5"_s.arg(row.categoryId).arg(row.name).arg(row.priceVnd).arg(row.sortOrder).arg(row.isActive));
        return out;
    }
    QStringList options()
    {
        QStringList out;
        const auto &o = db->productOptions();
        for (const ProductOption &row : o.select().orderBy({o.id.asc()}).get())
            out.append(u"%1:%2 %3"_s.arg(row.productId).arg(row.name).arg(row.priceDeltaVnd));
        return out;
    }
    // The order is categories, products and options created, then products skipped.
    static QString counts(const MenuImportSummary &s)
    {
        return u"%1 %2 %3 %4"_s.arg(s.categoriesCreated).arg(s.productsCreated).arg(s.optionsCreated).arg(s.productsSkipped);
    }

    TempDatabase db;
    TestSession session;
    // Must stay declared after db and session, since its initializer uses both. Signing in or out
    // later in a test changes whom the repository sees as the actor.
    MenuRepository menu {StoreContext(db.db(), systemClock, session.actorFn())};
    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};

    // Each product is a separate case: sizes out of price order, a blank size beside a named one,
    // a single blank size, and two sizes at one price.
    const MenuImportPlan drinks = planOf({
        {u"Cà phê"_s,
            {product(u"Bạc xỉu"_s, {{u"L"_s, 35000}, {u"S"_s, 25000}, {u"M"_s, 29000}}),
                product(u"Đen đá"_s, {{QString(), 20000}, {u"L"_s, 25000}}),
                product(u"Nâu"_s, {{QString(), 22000}})}},
        {u"Trà"_s, {product(u"Trà đào"_s, {{u"M"_s, 30000}, {u"S"_s, 30000}})}},
    });
};

} // namespace

TEST_F(MenuImportPlanTest, CheapestVariantIsThePriceAndEachSizeAnOption)
{
    // The 7 options are 3 for Bạc xỉu, 2 for Đen đá and 2 for Trà đào; Nâu, with its single blank
    // size, gets none.
    EXPECT_EQ(counts(menu.importPlan(drinks, false)), u"2 4 7 0"_s);
    EXPECT_EQ(categories(), (QStringList {u"Cà phê 1 1"_s, u"Trà 2 1"_s}));
    EXPECT_EQ(products(), (QStringList {u"1:Bạc xỉu 25000 #1 1"_s, u"1:Đen đá 20000 #2 1"_s,
                              u"1:Nâu 22000 #3 1"_s, u"2:Trà đào 30000 #1 1"_s}));
    // Dearest first in the sheet still gives options cheapest first; equal prices keep order.
    EXPECT_EQ(options(), (QStringList {u"1:Size S 0"_s, u"1:Size M 4000"_s, u"1:Size L 10000"_s,
                             u"2:Tùy chọn 0"_s, u"2:Size L 5000"_s, u"4:Size M 0"_s, u"4:Size S 0"_s}));
}

TEST_F(MenuImportPlanTest, ExistingActiveRowsAreMatchedWithoutRegardToCase)
{
    const qint64 coffee = menu.addCategory(u"CÀ PHÊ"_s);
    const qint64 hidden = menu.addCategory(u"Trà"_s);
    menu.deactivateCategory(hidden);
    const auto &c = db->categories();
    // With 7 on the hidden row, numbering from the active rows alone would give the new Trà 1
    // instead of 8.
    c.update({.sortOrder = qint64(7)}, c.id.equals(hidden));
    menu.addProduct(coffee, u"nâu"_s, 1000);
    const qint64 old = menu.addProduct(coffee, u"Đen đá"_s, 1000);
    menu.deactivateProduct(old); // a hidden product does not block the import

    EXPECT_EQ(counts(menu.importPlan(drinks, false)), u"1 3 7 1"_s);
    // New categories sort after every existing one, inactive ones too; the matched name
    // stays as stored.
    EXPECT_EQ(categories(), (QStringList {u"CÀ PHÊ 0 1"_s, u"Trà 7 0"_s, u"Trà 8 1"_s}));
    // Skips the two products added by hand above.
    EXPECT_EQ(products().mid(2), (QStringList {u"1:Bạc xỉu 25000 #1 1"_s, u"1:Đen đá 20000 #2 1"_s,
                                    u"3:Trà đào 30000 #1 1"_s}));

    // The same plan again creates nothing and skips every product.
    EXPECT_EQ(counts(menu.importPlan(drinks, false)), u"0 0 0 4"_s);
}

TEST_F(MenuImportPlanTest, HidingFirstCreatesEverythingAnew)
{
    menu.importPlan(drinks, false);
    const qint64 table = menu.addTable(u"Bàn 1"_s);
    EXPECT_EQ(counts(menu.importPlan(drinks, true)), u"2 4 7 0"_s);
    EXPECT_EQ(categories(), (QStringList {u"Cà phê 1 0"_s, u"Trà 2 0"_s, u"Cà phê 3 1"_s, u"Trà 4 1"_s}));
    EXPECT_EQ(products().size(), 8);
    // Only the trailing active flag can match " 0", because no price starts with 0 and the sort
    // order follows a "#".
    EXPECT_EQ(products().filter(u" 0"_s).size(), 4);
    EXPECT_EQ(options().size(), 14);
    EXPECT_EQ(menu.tableLabels().value(table), u"Bàn 1"_s);
}

TEST_F(MenuImportPlanTest, RefusalsWriteNothing)
{
    menu.importPlan(drinks, false);
    // Taken before the refused calls, so the first comparison in the loop below also proves that
    // those two wrote nothing.
    const QStringList before = categories() + products() + options();

    session.signIn(cashier);
    EXPECT_EQ(refusalOf([&] { menu.importPlan(drinks, true); }),
        u"Bạn không có quyền thực hiện thao tác này."_s);
    session.signOut();
    EXPECT_EQ(refusalOf([&] { menu.importPlan(drinks, true); }), u"Vui lòng đăng nhập."_s);
    // Without a manager signed in, the plans below would be refused for the missing login and
    // never reach the length checks.
    session.signIn(manager);

    // A size of 96 characters makes an option name of 101: the whole import rolls back,
    // the hiding included.
    const QList<MenuImportPlan> tooLong = {
        planOf({{u"Mới"_s, {product(u"A"_s, {{QString(96, u'x'), 1}, {u"S"_s, 2}})}}}),
        planOf({{QString(101, u'n'), {product(u"A"_s, {{QString(), 1}})}}}),
        planOf({{u"Mới"_s, {product(QString(151, u'p'), {{QString(), 1}})}}}),
    };
    for (const MenuImportPlan &plan : tooLong) {
        EXPECT_THROW(menu.importPlan(plan, true), InvalidDataError);
        EXPECT_EQ(categories() + products() + options(), before);
    }
    // At the limits it goes through.
    EXPECT_EQ(counts(menu.importPlan(planOf({{QString(100, u'n'), {product(QString(150, u'p'),
                                                              {{QString(95, u'x'), 1}, {u"S"_s, 2}})}}}),
                  false)),
        u"1 1 2 0"_s);
}
