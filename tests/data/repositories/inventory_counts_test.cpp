/*
 * Confirms stock counts through the screens repository and checks what a count leaves behind: its
 * own record, its lines, the adjusting movements, the new balances and one audit entry. A count
 * sets the stock to the counted quantity and writes the difference from the system's quantity as a
 * movement at the average cost. Its parts stand or fall together, so the failure tests look for
 * leftovers in several tables.
 */
#include "inventory_fixture.h"

#include "data/db/database_error.h"
#include "data/db/tables/data_errors.h"

using namespace inventory_test;

namespace {

class CountsTest : public InventoryFixture
{
protected:
    // A balance is quantity, value and average cost in thousandths of a đồng: 1,000 g at 50 đồng
    // are worth 50,000. Milk starts below zero, with a negative value to match.
    const qint64 coffee = addIngredient(u("Cà phê"), {1000, 50'000, 50'000});
    const qint64 milk = addIngredient(u("Sữa"), {-20, -800, 40'000});
    const qint64 sugar = addIngredient(u("Đường"), {300, 6'000, 20'000});

    // Leaves out the opening movements that the fixture writes, so the indexes in the tests refer
    // to adjustments alone.
    QList<StockMovement> adjustments()
    {
        const auto &t = db->stockMovements();
        return t.select().where(t.kind.equals(StockKind::countAdjust)).orderBy({t.id.asc()}).get();
    }
};

} // namespace

TEST_F(CountsTest, CountBringsTheLedgerToTheCountedQuantities)
{
    // Coffee falls by 300 at 50 đồng, so its value drops by 15,000. Milk rises from -20 to 50,
    // which is 70 at 40 đồng or 2,800, and its value goes from -800 to 2,000. The average costs do
    // not change.
    const qint64 id = screens.confirmCount({{coffee, 700}, {milk, 50}, {sugar, 300}}, u("  cuối  tuần "));

    EXPECT_EQ(balance(coffee), (StockBalance {700, 35'000, 50'000}));
    EXPECT_EQ(balance(milk), (StockBalance {50, 2'000, 40'000}));
    EXPECT_EQ(balance(sugar), (StockBalance {300, 6'000, 20'000}));

    const QList<StockMovement> moves = adjustments();
    ASSERT_EQ(moves.size(), 2); // sugar matched: no movement
    EXPECT_EQ(moves[0].qty, -300);
    EXPECT_EQ(moves[0].valueVnd, -15'000);
    EXPECT_EQ(moves[1].qty, 70);
    EXPECT_EQ(moves[1].valueVnd, 2'800); // an addition at the average cost
    for (const StockMovement &m : moves) {
        EXPECT_EQ(m.countId, id);
        EXPECT_EQ(m.note, QString(u("Kiểm kê #") + QString::number(id)));
        EXPECT_EQ(m.businessDate, u("2026-12-14"));
    }

    const QList<StockCountLine> lines = screens.countLines(id);
    // Sugar keeps its line with a difference of 0, so the record shows that it was counted.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].systemQty, 1000);
    EXPECT_EQ(lines[0].countedQty, 700);
    EXPECT_EQ(lines[0].diffQty, -300);
    EXPECT_EQ(lines[0].diffValueVnd, -15'000);
    EXPECT_EQ(lines[1].diffQty, 70);
    EXPECT_EQ(lines[2].ingredientId, sugar);
    EXPECT_EQ(lines[2].diffQty, 0);
    EXPECT_EQ(lines[2].diffValueVnd, 0);

    const StockCount count = screens.counts().first();
    EXPECT_EQ(count.id, id);
    EXPECT_EQ(count.note, u("cuối tuần"));
    EXPECT_EQ(count.businessDate, u("2026-12-14"));
    EXPECT_EQ(count.countedAt, clock.now());
    EXPECT_EQ(count.createdByName, owner.name());

    const AuditLogData audit = auditRows().last();
    EXPECT_EQ(audit.action, u("stock_count_confirmed"));
    // The entry counts lines and differences separately: three ingredients, of which coffee and
    // milk differ.
    EXPECT_EQ(audit.detail, QString(u("Kiểm kê #") + QString::number(id) + u(": 3 nguyên liệu, 2 dòng lệch")));
    EXPECT_EQ(audit.targetType, u("stock_count"));
}

TEST_F(CountsTest, AdditionIsValuedAtTheAverage)
{
    // 200 more at 50 đồng add 10,000. A note of spaces alone is stored as no note.
    screens.confirmCount({{coffee, 1200}}, u("   "));
    EXPECT_EQ(adjustments().first().valueVnd, 10'000);
    EXPECT_EQ(balance(coffee), (StockBalance {1200, 60'000, 50'000}));
    EXPECT_EQ(screens.counts().first().note, std::nullopt);
}

TEST_F(CountsTest, ReversingAnAdjustmentKeepsItsCount)
{
    const qint64 id = screens.confirmCount({{coffee, 700}}, {});
    const qint64 reversal = screens.reverse(adjustments().first().id, u("đếm sai"));
    const auto &t = db->stockMovements();
    // The reversal is a new movement that carries the count's id, so both can be traced to the
    // same count.
    EXPECT_EQ(t.select().where(t.id.equals(reversal)).getSingle().countId, id);
    EXPECT_EQ(balance(coffee).qty, 1000);
}

TEST_F(CountsTest, RefusalsWriteNothing)
{
    // A repeated ingredient is refused even when both quantities agree and another line stands
    // between them.
    const std::pair<QList<CountInput>, QString> cases[] = {
        {{}, u("Chưa nhập số đếm nào.")},
        {{{coffee, 5}, {milk, 1}, {coffee, 5}}, u("Một nguyên liệu bị nhập hai lần.")},
        {{{coffee, -1}}, u("Số đếm không hợp lệ.")},
        {{{coffee, 1'000'000'001}}, u("Số đếm không hợp lệ.")},
    };
    for (const auto &[lines, message] : cases)
        EXPECT_EQ(refusalOf([&] { screens.confirmCount(lines, {}); }), message);
    EXPECT_EQ(refusalOf([&] { screens.confirmCount({{coffee, 1}}, QString(201, u'x')); }),
        u("Ghi chú tối đa 200 ký tự."));
    EXPECT_TRUE(screens.counts().isEmpty());
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(CountsTest, AMissingIngredientRollsTheWholeCountBack)
{
    // Coffee comes first and is valid, so its change must be undone when 9999 turns out not to
    // exist. The error is a DataError, not one of the refusals worded for the user.
    EXPECT_THROW(screens.confirmCount({{coffee, 700}, {9999, 5}}, u("hỏng")), DataError);
    EXPECT_TRUE(screens.counts().isEmpty());
    EXPECT_TRUE(adjustments().isEmpty());
    EXPECT_TRUE(db->stockCountLines().select().get().isEmpty());
    EXPECT_EQ(balance(coffee), (StockBalance {1000, 50'000, 50'000}));
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(CountsTest, CountsListTheFiftyNewest)
{
    qint64 last = 0;
    // Sugar already stands at 300, so these counts write no movement and are recorded all the
    // same.
    for (int i = 0; i < 52; ++i)
        last = screens.confirmCount({{sugar, 300}}, {});
    const QList<StockCount> list = screens.counts();
    ASSERT_EQ(list.size(), 50);
    EXPECT_EQ(list.first().id, last);
    // Ids rise by one for each count, so fifty rows end 49 below the newest; the first two counts
    // are cut off.
    EXPECT_EQ(list.last().id, last - 49);
}
