/*
 * Checks how the inventory repository keeps ingredients and their packs: cleaning and limits of
 * input, renaming, hiding, the low stock list, access rights and the order of names. Two functions
 * called addIngredient are in use. The one on screens applies the rules and writes an audit entry,
 * while the fixture's own inserts a row with any stock and audits nothing. Refusals are compared
 * by their message, and the tests then look at rows or the audit log to see that nothing was
 * written.
 */
#include "inventory_fixture.h"

#include "data/db/tables/data_errors.h"

#include <functional>

using namespace inventory_test;

namespace {

class IngredientsTest : public InventoryFixture
{
protected:
    // Reads the row directly from the table, so it also finds hidden ingredients and needs no
    // permission.
    Ingredient row(qint64 id)
    {
        const auto &t = db->ingredients();
        return t.select().where(t.id.equals(id)).getSingle();
    }
    // Keeps the order of the rows, because the tests compare order as well as content.
    QStringList names(const QList<Ingredient> &rows)
    {
        QStringList out;
        for (const Ingredient &r : rows)
            out << r.name;
        return out;
    }
};

} // namespace

TEST_F(IngredientsTest, AddCleansStartsEmptyAndAudits)
{
    // Spaces at the ends are removed and runs inside the name become one. The audit detail below
    // shows the cleaned name, not the typed one.
    const qint64 id = screens.addIngredient(u("  Cà   phê hạt "), u(" g "), 500);
    const Ingredient r = row(id);
    EXPECT_EQ(r.name, u("Cà phê hạt"));
    EXPECT_EQ(r.unit, u("g"));
    EXPECT_EQ(r.minStock, 500);
    EXPECT_TRUE(r.isActive);
    // A new ingredient starts with no stock; the 500 is only its threshold for the low stock list.
    EXPECT_EQ(balance(id), (StockBalance {0, 0, 0}));
    EXPECT_EQ(r.createdAt, clock.now());

    const AuditLogData audit = auditRows().last();
    EXPECT_EQ(audit.action, u("stock_setting_changed"));
    EXPECT_EQ(audit.detail, u("Thêm nguyên liệu \"Cà phê hạt\" (g)"));
    EXPECT_EQ(audit.actorName, owner.name());
}

TEST_F(IngredientsTest, InputRulesRefuseBeforeWriting)
{
    const qint64 hidden = screens.addIngredient(u("Đường đen"), u("g"), 0);
    screens.setIngredientActive(hidden, false);
    // Adding and hiding have already written entries, so the check at the end compares with this
    // number and not with zero.
    const qint64 auditBefore = auditRows().size();
    struct Case
    {
        const char *what;
        QString name;
        QString unit;
        qint64 minStock;
        QString refusal;
    };
    // The failing values lie one past their limits: 81 characters for a name, 13 for a unit,
    // 1,000,000,001 for the threshold.
    const Case cases[] = {
        {"blank name", u("   "), u("g"), 0, u("Cần nhập tên nguyên liệu.")},
        {"name of 81", QString(81, u'a'), u("g"), 0, u("Tên nguyên liệu tối đa 80 ký tự.")},
        {"blank unit", u("Sữa"), u("  "), 0, u("Cần nhập đơn vị dùng (g, ml, cái...).")},
        {"unit of 13", u("Sữa"), QString(13, u'x'), 0, u("Đơn vị tối đa 12 ký tự.")},
        {"negative threshold", u("Sữa"), u("ml"), -1, u("Ngưỡng tồn không hợp lệ.")},
        {"threshold too high", u("Sữa"), u("ml"), 1'000'000'001, u("Ngưỡng tồn không hợp lệ.")},
        // Full Unicode letter case: "Đ" meets "đ", and hidden names count.
        {"hidden name in other case", u("đƯỜNG ĐEN"), u("g"), 0, u("Nguyên liệu này đã có.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf([&] { screens.addIngredient(c.name, c.unit, c.minStock); }), c.refusal)
            << c.what;
    // The argument true includes hidden ingredients, so the one remaining row is the hidden one
    // from the start.
    EXPECT_EQ(screens.ingredients(true).size(), 1);
    EXPECT_EQ(auditRows().size(), auditBefore);

    // The limits themselves are accepted.
    EXPECT_NO_THROW(screens.addIngredient(QString(80, u'a'), QString(12, u'x'), 1'000'000'000));
}

TEST_F(IngredientsTest, UpdateRenamesAndAuditsTheArrowOnlyOnARename)
{
    const qint64 milk = screens.addIngredient(u("Sữa tươi"), u("ml"), 0);
    screens.addIngredient(u("Sữa đặc"), u("g"), 0);

    // The search for duplicates has to leave out the row being changed, or a change of letter case
    // would collide with itself.
    screens.updateIngredient(milk, 200, u("SỮA TƯƠI")); // own name in other case is fine
    EXPECT_EQ(auditRows().last().detail, u("Sửa nguyên liệu \"Sữa tươi\" → \"SỮA TƯƠI\", ngưỡng tồn 200"));
    // After trimming, the name equals the stored one, so the audit text has no arrow and reports
    // only the threshold.
    screens.updateIngredient(milk, 0, u(" SỮA TƯƠI "));
    EXPECT_EQ(auditRows().last().detail, u("Sửa nguyên liệu \"SỮA TƯƠI\", ngưỡng tồn 0"));
    EXPECT_EQ(row(milk).unit, u("ml"));
    EXPECT_EQ(row(milk).minStock, 0);

    // Matches the other ingredient, "Sữa đặc", in spite of the different case.
    EXPECT_EQ(refusalOf([&] { screens.updateIngredient(milk, 0, u("sữa ĐẶC")); }),
        u("Nguyên liệu này đã có."));
    EXPECT_EQ(refusalOf([&] { screens.updateIngredient(milk, -1, u("Sữa")); }),
        u("Ngưỡng tồn không hợp lệ."));
    // An unknown id raises a DataError rather than a message for the user.
    EXPECT_THROW(screens.updateIngredient(9999, 0, u("X")), DataError);
    // The refused updates also leave the name from the last successful one in place.
    EXPECT_EQ(row(milk).name, u("SỮA TƯƠI"));
}

TEST_F(IngredientsTest, HidingKeepsStockPacksAndRecipes)
{
    // The fixture's version is used because the test needs stock from the start.
    const qint64 coffee = addIngredient(u("Cà phê"), {1000, 50'000, 50'000});
    const qint64 product = addProduct(u("Bạc xỉu"));
    addRecipeLine(product, coffee, 18);
    screens.addPack(coffee, u("Bao 1 kg"), 1000);

    // Hiding only changes the active flag. The row stays, so balance, packs and recipe lines that
    // point to it remain usable when it is shown again.
    screens.setIngredientActive(coffee, false);
    EXPECT_EQ(auditRows().last().detail, u("Ẩn nguyên liệu \"Cà phê\""));
    EXPECT_FALSE(row(coffee).isActive);
    EXPECT_EQ(balance(coffee), (StockBalance {1000, 50'000, 50'000}));
    EXPECT_EQ(screens.packsOf(coffee).size(), 1);
    EXPECT_EQ(screens.recipeOf(product).size(), 1);
    // The plain list leaves hidden ingredients out; the next line asks for them too.
    EXPECT_TRUE(screens.ingredients().isEmpty());
    EXPECT_EQ(screens.ingredients(true).size(), 1);

    screens.setIngredientActive(coffee, true);
    EXPECT_EQ(auditRows().last().detail, u("Hiện nguyên liệu \"Cà phê\""));
    EXPECT_TRUE(row(coffee).isActive);
}

TEST_F(IngredientsTest, PacksAreCheckedKeptInOrderAndDeletedWithoutAudit)
{
    const qint64 milk = screens.addIngredient(u("Sữa"), u("ml"), 0);
    const qint64 auditBefore = auditRows().size();

    const qint64 carton = screens.addPack(milk, u(" Thùng  24 hộp "), 24'000);
    const qint64 box = screens.addPack(milk, u("Hộp"), 1000);
    // Packs come in the order they were added: the carton stays first although "Hộp" would precede
    // "Thùng" by name.
    const QList<IngredientPack> packs = screens.packsOf(milk);
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].id, carton);
    EXPECT_EQ(packs[0].name, u("Thùng 24 hộp"));
    EXPECT_EQ(packs[1].qtyBase, 1000);

    // Lambdas have different types, so std::function is what lets them share one array.
    const std::pair<std::function<void()>, QString> refusals[] = {
        {[&] { screens.addPack(milk, u(" "), 10); }, u("Cần nhập tên quy cách (vd. Thùng 24 hộp).")},
        {[&] { screens.addPack(milk, QString(61, u'a'), 10); }, u("Tên quy cách tối đa 60 ký tự.")},
        {[&] { screens.addPack(milk, u("Lốc"), 0); }, u("Số lượng quy đổi không hợp lệ.")},
        {[&] { screens.addPack(milk, u("Lốc"), 1'000'000'001); }, u("Số lượng quy đổi không hợp lệ.")},
    };
    for (const auto &[action, message] : refusals)
        EXPECT_EQ(refusalOf(action), message);

    screens.removePack(box);
    screens.removePack(box); // gone already: nothing happens
    EXPECT_EQ(screens.packsOf(milk).size(), 1);
    // Adding and removing packs writes no audit entries, unlike changes to the ingredient itself.
    EXPECT_EQ(auditRows().size(), auditBefore);
}

TEST_F(IngredientsTest, LowStockListsWhatNeedsAttentionLowestFirst)
{
    // Sets threshold and quantity directly, so a row can hold any combination. withMovement
    // decides whether the quantity is passed to addIngredient and so gets an opening movement;
    // with a quantity of 0 there is none either way.
    const auto make = [&](const char *name, qint64 minStock, qint64 qty, bool withMovement) {
        const qint64 id = addIngredient(u(name), withMovement ? StockBalance {qty, 0, 0} : StockBalance {});
        const auto &t = db->ingredients();
        t.update(IngredientsCompanion {.minStock = minStock, .stockQty = qty}, t.id.equals(id));
        return id;
    };
    // A quantity equal to the threshold is already low, 10 against 10, while 11 is not.
    make("at threshold", 10, 10, true);
    make("above threshold", 10, 11, true);
    make("negative", 0, -5, true);
    make("never moved at 0", 0, 0, false);
    const qint64 emptied = make("emptied", 0, 0, false);
    // What separates this row from "never moved at 0" is a movement. The fixture writes none for
    // zero stock, so one is added here by hand.
    db->stockMovements().insert(StockMovementsCompanion::insert({.ingredientId = emptied,
        .kind = StockKind::receive, .qty = 0, .businessDate = u("2026-12-01"), .createdAt = clock.now()}));
    const qint64 hidden = make("hidden negative", 0, -50, true);
    screens.setIngredientActive(hidden, false);

    // Sorted by quantity: -5, 0, 10. The ingredient that never moved is absent although it also
    // stands at 0, and the hidden one is absent although -50 would be the lowest.
    EXPECT_EQ(names(screens.lowStock()),
        (QStringList {u("negative"), u("emptied"), u("at threshold")}));
}

TEST_F(IngredientsTest, OperationsNeedManageInventory)
{
    const qint64 id = screens.addIngredient(u("Sữa"), u("ml"), 0);
    const qint64 pack = screens.addPack(id, u("Hộp"), 1000);
    // Reading operations are included because they need the same permission as the writing ones.
    // The list runs twice, so a call that got through would also change the data checked at the
    // end.
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"ingredients", [&] { screens.ingredients(true); }},
        {"addIngredient", [&] { screens.addIngredient(u("Trà"), u("g"), 0); }},
        {"updateIngredient", [&] { screens.updateIngredient(id, 5, u("Sữa 2")); }},
        {"setIngredientActive", [&] { screens.setIngredientActive(id, false); }},
        {"packsOf", [&] { screens.packsOf(id); }},
        {"addPack", [&] { screens.addPack(id, u("Thùng"), 10); }},
        {"removePack", [&] { screens.removePack(pack); }},
        {"lowStock", [&] { screens.lowStock(); }},
    };
    session.signIn(cashier);
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), u("Bạn không có quyền thực hiện thao tác này.")) << name;
    // Without a session the message asks for a login, which is a different refusal from lacking
    // the right.
    session.signOut();
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), u("Vui lòng đăng nhập.")) << name;
    session.signIn(owner);
    // One pack and one ingredient are left, so neither the additions nor the removal took effect
    // in either round.
    EXPECT_EQ(screens.packsOf(id).size(), 1);
    EXPECT_EQ(screens.ingredients(true).size(), 1);
}

// The stock list, its drop-downs and the stock reports read names in the order of the
// Vietnamese alphabet, with numbers as numbers: "Đ" after "D", not after "Z".
TEST_F(IngredientsTest, ListsAreInTheOrderOfVietnameseNames)
{
    // Added out of order, with number 27 before 3, so the order of insertion cannot pass for the
    // sorted one.
    for (const char *name : {"Tiêu đen xay", "Đường cát", "Gạo số 27", "Bia lon", "cam",
             "Nước mắm", "Gạo số 3", "Dầu ăn", "Ấm trà", "An"})
        screens.addIngredient(u(name), u("g"), 0);
    // Comparing character codes would put "cam" after the capitals, "Ấm trà" and "Đường cát" at
    // the end, and 27 before 3. Here letter case does not separate names, "Ấ" comes after "A" and
    // before "B", and digits compare by their value.
    const QStringList expected {u("An"), u("Ấm trà"), u("Bia lon"), u("cam"), u("Dầu ăn"),
        u("Đường cát"), u("Gạo số 3"), u("Gạo số 27"), u("Nước mắm"), u("Tiêu đen xay")};
    EXPECT_EQ(names(screens.ingredients()), expected);
    EXPECT_EQ(names(screens.ingredients(true)), expected);
}
