/*
 * Checks recipes of products and options, the start date of stock tracking, and the input rules
 * they rest on. A recipe goes in as a list of lines, is merged to one line per ingredient,
 * replaces the stored recipe as a whole and leaves one audit row. The tests save through screens
 * and read back the stored lines and the audit rows. The input rules are static functions of the
 * repository, so their tests need no database and run as tables of cases.
 */
#include "inventory_fixture.h"

#include "data/db/tables/data_errors.h"

#include <functional>

using namespace inventory_test;

namespace {

using Entries = QList<IngredientQuantities::Entry>;

// The members are built in the order they are declared, and the option needs its product's id, so
// latte must stay above large. Adding these rows writes no audit rows, which the exact audit
// counts in the tests rely on.
class RecipeTest : public InventoryFixture
{
protected:
    const qint64 coffee = addIngredient(u("Cà phê"));
    const qint64 milk = addIngredient(u("Sữa"));
    const qint64 latte = addProduct(u("Cà phê sữa"));
    const qint64 large = addOption(latte, u("Size L"));

    // Reduces each line to ingredient and quantity in the order the store returns them, so
    // comparisons check the order as well. It reads through screens and therefore needs someone
    // signed in who may manage inventory.
    Entries stored(qint64 productId)
    {
        Entries entries;
        for (const RecipeLine &line : screens.recipeOf(productId))
            entries.append({line.ingredientId, line.qty});
        return entries;
    }
    // The quantity here is a change to the product's recipe and may be negative.
    Entries storedOption(qint64 optionId)
    {
        Entries entries;
        for (const OptionRecipeLine &line : screens.optionRecipeOf(optionId))
            entries.append({line.ingredientId, line.qtyDelta});
        return entries;
    }
};

} // namespace

// Repeated lines add up at the place of the first one: {1, 10}, {2, 5}, {1, 7} becomes {1, 17},
// {2, 5}. The limits apply to each line before adding, so two lines of 600'000'000 pass although
// their sum is above the limit for one line.
TEST(RecipeMerge, SumsInPlaceOfFirstLineAndChecksEachLine)
{
    const QString refused = u("Định lượng không hợp lệ.");
    struct Case
    {
        const char *what;
        QList<RecipeInput> lines;
        // True for option recipes, whose lines may take away as well as add. A line of 0 is
        // refused either way, but lines that cancel out, such as 10 and -10, are accepted and
        // leave no entry.
        bool isSigned;
        Entries merged; // when accepted
        // Defaults to true, so only the refused cases spell it out.
        bool accepted = true;
    };
    const Case cases[] = {
        {"repeated ingredient", {{1, 10}, {2, 5}, {1, 7}}, false, {{1, 17}, {2, 5}}},
        {"empty", {}, false, {}},
        {"sums are not limited", {{1, 600'000'000}, {1, 600'000'000}}, false, {{1, 1'200'000'000}}},
        {"largest quantity", {{1, 1'000'000'000}}, false, {{1, 1'000'000'000}}},
        {"quantity too large", {{1, 1'000'000'001}}, false, {}, false},
        {"zero quantity", {{1, 5}, {2, 0}}, false, {}, false},
        {"negative quantity", {{1, -1}}, false, {}, false},
        {"signed zero sum is dropped", {{1, 10}, {2, 3}, {1, -10}}, true, {{2, 3}}},
        {"signed largest take", {{1, -1'000'000'000}}, true, {{1, -1'000'000'000}}},
        {"signed zero line", {{1, 0}}, true, {}, false},
        {"signed too large", {{1, -1'000'000'001}}, true, {}, false},
    };
    for (const Case &c : cases) {
        if (c.accepted) {
            EXPECT_EQ(InventoryRepository::merge(c.lines, c.isSigned).entries(), c.merged)
                << c.what;
        } else {
            EXPECT_EQ(refusalOf([&] { InventoryRepository::merge(c.lines, c.isSigned); }), refused)
                << c.what;
        }
    }
}

TEST_F(RecipeTest, SaveReplacesTheWholeRecipeAndAudits)
{
    // Gives the next save something to replace: milk must end up at 5, not 99 or 104.
    screens.setRecipe(latte, {{milk, 99}});
    screens.setRecipe(latte, {{coffee, 10}, {milk, 5}, {coffee, 7}});
    EXPECT_EQ(stored(latte), (Entries {{coffee, 17}, {milk, 5}}));

    // An empty list is a valid save that clears the recipe, and it is audited like any other.
    screens.setRecipe(latte, {});
    EXPECT_TRUE(stored(latte).isEmpty());

    const QList<AuditLogData> rows = auditRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].action, u("recipe_changed"));
    // Counts ingredients after merging: three lines were entered, but coffee appears twice.
    EXPECT_EQ(rows[1].detail, u("Công thức \"Cà phê sữa\": 2 nguyên liệu"));
    EXPECT_EQ(rows[1].targetType, u("product"));
    EXPECT_EQ(rows[1].targetId, QString::number(latte));
    EXPECT_EQ(rows[1].actorName, owner.name());
    EXPECT_EQ(rows[2].detail, u("Công thức \"Cà phê sữa\": 0 nguyên liệu"));
}

TEST_F(RecipeTest, OptionSaveKeepsSignedChanges)
{
    // Coffee adds 10 and takes away 10, so it vanishes, and only the milk change is stored and
    // counted in the audit text.
    screens.setOptionRecipe(large, {{coffee, 10}, {milk, -5}, {coffee, -10}});
    EXPECT_EQ(storedOption(large), (Entries {{milk, -5}}));

    const AuditLogData row = auditRows().last();
    EXPECT_EQ(row.action, u("recipe_changed"));
    EXPECT_EQ(row.detail, u("Công thức tùy chọn \"Size L\": 1 nguyên liệu"));
    EXPECT_EQ(row.targetType, u("product_option"));
    EXPECT_EQ(row.targetId, QString::number(large));
}

// A save replaces all lines, so one that fails must not leave the old lines deleted or the new
// ones half written. Each failure has to keep both old recipes and add no audit row.
TEST_F(RecipeTest, FailedSaveKeepsTheOldRecipe)
{
    screens.setRecipe(latte, {{coffee, 18}});
    screens.setOptionRecipe(large, {{coffee, 5}});
    const qint64 auditBefore = auditRows().size();

    EXPECT_EQ(refusalOf([&] {
        // The valid milk line comes first, so a store that wrote line by line before checking
        // would leave it behind.
        screens.setRecipe(latte, {{milk, 5}, {coffee, 0}});
    }),
        u("Định lượng không hợp lệ."));
    // An unknown ingredient fails in the database as a DatabaseError, while an unknown product or
    // option is a DataError. Neither is a refusal with a text for the user.
    EXPECT_THROW(screens.setRecipe(latte, {{milk, 5}, {9999, 1}}), DatabaseError);
    EXPECT_THROW(screens.setOptionRecipe(large, {{9999, 1}}), DatabaseError);
    EXPECT_THROW(screens.setRecipe(9999, {{milk, 5}}), DataError);
    EXPECT_THROW(screens.setOptionRecipe(9999, {{milk, 5}}), DataError);

    EXPECT_EQ(stored(latte), (Entries {{coffee, 18}}));
    EXPECT_EQ(storedOption(large), (Entries {{coffee, 5}}));
    EXPECT_EQ(auditRows().size(), auditBefore);
}

TEST_F(RecipeTest, TrackingStartIsTodayOrEarlier)
{
    EXPECT_EQ(screens.startDate(), std::nullopt);

    // Tomorrow is refused, and the date stays unset rather than falling back to today.
    EXPECT_EQ(refusalOf([&] { screens.setStartDate(clock.now().addDays(1)); }),
        u("Ngày bắt đầu theo dõi kho không được ở tương lai."));
    EXPECT_EQ(screens.startDate(), std::nullopt);

    // Later than the clock's 09:30 but still today, so it is accepted: only the day counts, and
    // only the day is stored.
    screens.setStartDate(QDateTime(QDate(2026, 12, 14), QTime(23, 59)));
    EXPECT_EQ(screens.startDate(), u("2026-12-14"));
    screens.setStartDate(QDateTime(QDate(2024, 2, 29), QTime(0, 0))); // earlier than the last
    EXPECT_EQ(screens.startDate(), u("2024-02-29"));

    const QList<AuditLogData> rows = auditRows();
    // The two accepted dates; the refused one left no row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].action, u("stock_setting_changed"));
    EXPECT_EQ(rows[1].detail, u("Bật theo dõi kho từ ngày 2024-02-29"));
    // A setting belongs to no single record, so the audit row names no target.
    EXPECT_EQ(rows[1].targetType, std::nullopt);
    EXPECT_EQ(rows[1].targetId, std::nullopt);
}

TEST_F(RecipeTest, ScreenOperationsNeedManageInventory)
{
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"startDate", [&] { screens.startDate(); }},
        {"setStartDate", [&] { screens.setStartDate(clock.now()); }},
        {"recipeOf", [&] { screens.recipeOf(latte); }},
        {"optionRecipeOf", [&] { screens.optionRecipeOf(large); }},
        {"setRecipe",
            [&] {
                screens.setRecipe(latte, {{coffee, 1}});
            }},
        {"setOptionRecipe",
            [&] {
                screens.setOptionRecipe(large, {{coffee, 1}});
            }},
    };
    struct Who
    {
        // Empty stands for nobody signed in.
        std::optional<Actor> actor;
        QString refusal;
    };
    const Who people[] = {
        {std::nullopt, u("Vui lòng đăng nhập.")},
        {cashier, u("Bạn không có quyền thực hiện thao tác này.")},
    };
    for (const Who &who : people) {
        who.actor ? session.signIn(*who.actor) : session.signOut();
        for (const auto &[name, operation] : operations)
            EXPECT_EQ(refusalOf(operation), who.refusal) << name;
        // Reading whether an order's stock can come back is no screen operation.
        EXPECT_FALSE(screens.hasOpenSaleMovements(1));
    }
    // Read from the tables directly, because the cashier is still signed in here and the screen
    // reads would be refused.
    EXPECT_TRUE(db->recipeLines().select().get().isEmpty());
    EXPECT_TRUE(db->optionRecipeLines().select().get().isEmpty());
    EXPECT_TRUE(db->appSettings()
                    .select()
                    .where(db->appSettings().key.equals(u("inventory_start")))
                    .get()
                    .isEmpty());
    EXPECT_TRUE(auditRows().isEmpty());

    // The same calls now pass, so the refusals above came from the person's rights and not from
    // bad arguments.
    session.signIn(manager);
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), QString()) << name;
}

TEST(InventoryInput, CleanTrimsCollapsesAndLimits)
{
    const QString label = u("Tên nguyên liệu");
    struct Case
    {
        QString text;
        int max;
        QString cleaned;
        QString refusal;
    };
    // The length is measured after cleaning: 80 letters with a space at each end pass a limit of
    // 80. It counts UTF-16 units, so 79 letters and one emoji, which takes two, make 81 and are
    // refused.
    const Case cases[] = {
        {u("  Sữa \t tươi\n"), 80, u("Sữa tươi"), {}},
        {u(" \t "), 80, u(""), {}},
        {QString(), 80, u(""), {}},
        {QString(80, u'a'), 80, QString(80, u'a'), {}},
        {QString(81, u'a'), 80, {}, u("Tên nguyên liệu tối đa 80 ký tự.")},
        {QString(79, u'a') + u("😀"), 80, {}, u("Tên nguyên liệu tối đa 80 ký tự.")},
        {u(" ") + QString(80, u'a') + u(" "), 80, QString(80, u'a'), {}},
    };
    for (const Case &c : cases) {
        if (c.refusal.isEmpty())
            EXPECT_EQ(InventoryRepository::clean(c.text, c.max, label), c.cleaned) << c.text.size();
        else
            EXPECT_EQ(
                refusalOf([&] { InventoryRepository::clean(c.text, c.max, label); }), c.refusal);
    }
}

// The flag only moves the lower limit from 1 to 0; negative numbers and anything above 10^9 are
// refused either way.
TEST(InventoryInput, CheckQtyAcceptsOneToABillion)
{
    struct Case
    {
        qint64 value;
        bool allowZero;
        bool accepted;
    };
    const Case cases[] = {
        {1, false, true},
        {1'000'000'000, false, true},
        {0, false, false},
        {0, true, true},
        {-1, true, false},
        {1'000'000'001, true, false},
        {1'000'000'001, false, false},
    };
    for (const Case &c : cases) {
        // An accepted value must come back unchanged. For a refused one, checkQty throws before
        // the comparison, and the text is checked below, with the label at its start.
        const QString refusal = refusalOf([&] {
            EXPECT_EQ(
                InventoryRepository::checkQty(c.value, u("Ngưỡng tồn"), c.allowZero), c.value);
        });
        EXPECT_EQ(refusal, c.accepted ? QString() : u("Ngưỡng tồn không hợp lệ.")) << c.value;
    }
}
