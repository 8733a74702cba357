/*
 * Feeds small in-memory inventory inputs to the stock, flow, waste, receipt, count and cost
 * reports and compares the results with exact expected text. Two helpers build ingredients and
 * stock movements; the tests put them into a ReportInput for a date range and pass it to one
 * report function at a time, or to the function that builds the whole group. Most expected values
 * are display strings, so wording, number format, row order and column position are all pinned.
 * Some tests change the same input between calls, so the order of their statements matters.
 */
#include "data/reports/inventory_report.h"

#include "report_fixture.h"

using namespace Qt::StringLiterals;
using namespace reportfx;

namespace {

// Leaves the average cost unset; a test that needs one assigns it in the ingredient list
// afterwards.
Ingredient ingredient(qint64 id, const QString &name, qint64 stock, qint64 min,
    qint64 value = 0, bool active = true)
{
    Ingredient i;
    i.id = id;
    i.name = name;
    i.unit = u"g"_s;
    i.stockQty = stock;
    i.minStock = min;
    i.stockValueVnd = value;
    i.isActive = active;
    return i;
}

// Quantity and value carry their own signs, so stock that leaves is passed as negative in both.
// The business date is the first ten characters of the timestamp, which must therefore start with
// yyyy-MM-dd.
StockMovement move(qint64 id, qint64 ingredient, StockKind kind, qint64 qty, qint64 value,
    const QString &created = u"2025-03-01 08:00:00"_s)
{
    StockMovement m;
    m.id = id;
    m.ingredientId = ingredient;
    m.kind = kind;
    m.qty = qty;
    m.valueVnd = value;
    m.createdAt = at(created);
    m.businessDate = created.left(10);
    return m;
}

} // namespace

TEST(InventoryReport, StockStatusesAndHiddenIngredientsOutOfTheTotal)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // One ingredient per status: 3 against a minimum of 5 is low, 3 against 0 is enough, 0 is out
    // even with a minimum set, and -2 is negative stock. The hidden one has plenty and a large
    // value, so adding it to the total by mistake would show.
    in.inventory.ingredients = {ingredient(1, u"Sữa"_s, 3, 5, 30'000),
        ingredient(2, u"Đường"_s, 3, 0, 6'000), ingredient(3, u"Cà phê"_s, 0, 5),
        ingredient(4, u"Bột"_s, -2, 0, -1'000), ingredient(5, u"Ca cao"_s, 10, 1, 50'000, false)};
    // Average costs are in thousandths of a đồng: 12,500 prints as 12,50 and 25,000 as a whole 25.
    // The ingredients left without an average get a blank cell, not a zero.
    in.inventory.ingredients[0].avgCostMilli = 12'500;
    in.inventory.ingredients[1].avgCostMilli = 25'000;
    const ReportTable t = inventoryStock(in);
    // Rows are sorted by name in Vietnamese order, not input order; comparing plain code points
    // would put Đường after Sữa. The hidden ingredient stays listed with a suffix.
    EXPECT_EQ(column(t, 0),
        (QStringList {u"Bột"_s, u"Ca cao (đã ẩn)"_s, u"Cà phê"_s, u"Đường"_s, u"Sữa"_s}));
    EXPECT_EQ(column(t, 6), (QStringList {u"Âm kho"_s, u"Đủ"_s, u"Hết"_s, u"Đủ"_s, u"Sắp hết"_s}));
    EXPECT_EQ(column(t, 4), (QStringList {u""_s, u""_s, u""_s, money(25), u"12,50\u00A0₫"_s}));
    // 30,000 + 6,000 + 0 - 1,000 = 35,000: negative stock lowers the total, while the hidden
    // 50,000 is left out.
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng giá trị"_s, u""_s, u""_s, u""_s, u""_s, money(35'000), u""_s}));

    const ReportTable none = inventoryStock(inputFor(u"2025-03-01"_s, u"2025-03-01"_s));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.total);
    EXPECT_EQ(none.emptyText, u"Chưa có nguyên liệu."_s);
}

TEST(InventoryReport, FlowColumnsByMovementKindFromTheOpeningBefore)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    in.inventory.ingredients = {ingredient(1, u"Sữa"_s, 0, 0), ingredient(2, u"Đường"_s, 0, 0),
        ingredient(3, u"Bột"_s, 0, 0)};
    // Id 99 has an opening quantity and value but no ingredient, so it must add neither a row nor
    // its 1 đồng to the total.
    in.inventory.qtyBefore = {{1, 1'000}, {2, 500}, {99, 5}};
    in.inventory.valueBefore = {{1, 20'000}, {2, 4'000}, {99, 1}};
    in.inventory.movements = {move(1, 1, StockKind::receive, 2'000, 40'000),
        move(2, 1, StockKind::sale, -300, -6'000), move(3, 1, StockKind::saleReturn, 100, 2'000),
        move(4, 1, StockKind::waste, -50, -1'000), move(5, 1, StockKind::internalUse, -20, -400),
        move(6, 1, StockKind::countAdjust, -30, -600), move(7, 1, StockKind::reversal, 10, 200),
        move(8, 1, StockKind::opening, 5, 100)};
    const ReportTable t = inventoryFlow(in);
    EXPECT_EQ(t.columns.at(4).title, u"Bán (trừ theo công thức)"_s);
    // Bột has no movement at all and no opening: not listed; id 99 is no ingredient.
    EXPECT_EQ(column(t, 0), (QStringList {u"Đường"_s, u"Sữa"_s}));
    // Sữa opens at 1,000. Incoming is 2,000 received + 5 opening stock, sales are -300 + 100
    // returned, and adjustments are -30 + 10 reversed. The closing stock is 1,000 + 2,005 - 200 -
    // 50 - 20 - 20 = 2,715, and its value is the opening 20,000 plus the signed value of every
    // movement.
    EXPECT_EQ(rowTexts(t, 1),
        (QStringList {u"Sữa"_s, u"g"_s, u"1.000"_s, u"2.005"_s, u"-200"_s, u"-50"_s, u"-20"_s,
            u"-20"_s, u"2.715"_s, money(54'300)}));
    // Movements only before the range: opening equals closing.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Đường"_s, u"g"_s, u"500"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
            u"500"_s, money(4'000)}));
    EXPECT_EQ(totalTexts(t).last(), money(58'300));

    // The reversal of a receipt takes back what came in: it counts in "Nhập", not among the
    // adjustments, so the receipt and its reversal net to nothing there.
    in.inventory.receiptReversalIds = {7};
    // Movement 7 now moves between columns: incoming becomes 2,005 + 10 = 2,015 and adjustments
    // fall back to -30. The closing 2,715 is unchanged, because only the classification differs.
    EXPECT_EQ(rowTexts(inventoryFlow(in), 1).mid(3, 6),
        (QStringList {u"2.015"_s, u"-200"_s, u"-50"_s, u"-20"_s, u"-30"_s, u"2.715"_s}));
}

TEST(InventoryReport, WasteCountsAndReceiptsWithTheirTotals)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    in.inventory.ingredients = {ingredient(1, u"Sữa"_s, 0, 0)};
    // The later loss is put first in the movement list, so the expected rows show that the report
    // sorts by date.
    StockMovement waste = move(1, 1, StockKind::waste, -50, -1'000, u"2025-03-02 09:00:00"_s);
    waste.note = u"Hỏng"_s;
    waste.createdByName = u"Lan"_s;
    // Ingredient 9 is not in the list: its row is kept with a dash for the name and a blank unit,
    // and its value still counts in the total.
    StockMovement use = move(2, 9, StockKind::internalUse, -20, -400, u"2025-03-01 09:00:00"_s);
    StockMovement three = move(3, 1, StockKind::receive, 3, 10'000, u"2025-03-01 07:00:00"_s);
    three.supplier = u"Vinamilk"_s;
    three.packName = u"Hộp 1L"_s;
    StockMovement four = move(4, 1, StockKind::receive, 4, 10'000, u"2025-03-01 08:00:00"_s);
    // A receipt of zero units has no unit cost; its cell must stay blank instead of dividing by
    // zero.
    StockMovement zero = move(5, 1, StockKind::receive, 0, 0, u"2025-03-01 08:30:00"_s);
    in.inventory.movements = {waste, use, three, four, zero};

    const ReportTable w = inventoryWaste(in);
    // Losses are stored as negative movements but shown as positive amounts, so -20 and -400
    // appear as 20 and 400.
    EXPECT_EQ(rowTexts(w, 0),
        (QStringList {u"01/03/2025"_s, u"Dùng nội bộ"_s, u"—"_s, u"20"_s, u""_s, money(400),
            u""_s, u"—"_s}));
    EXPECT_EQ(rowTexts(w, 1),
        (QStringList {u"02/03/2025"_s, u"Hủy kho"_s, u"Sữa"_s, u"50"_s, u"g"_s, money(1'000),
            u"Hỏng"_s, u"Lan"_s}));
    EXPECT_EQ(totalTexts(w).at(5), money(1'400));

    const ReportTable r = inventoryReceipts(in);
    // (10,000 × 2000 + 3) / 6 = 3,333,333 thousandths; 4 units give 2,500 đồng exactly.
    EXPECT_EQ(column(r, 7), (QStringList {u"3.333,33\u00A0₫"_s, money(2'500), u""_s}));
    EXPECT_EQ(r.columns.at(7).kind, ColKind::unitCost);
    // The cell holds a fractional number rather than ready-made text, so the unit cost keeps its
    // decimals as a value.
    EXPECT_TRUE(std::holds_alternative<double>(r.rows.at(0).at(7)));
    EXPECT_EQ(rowTexts(r, 0).mid(0, 4),
        (QStringList {u"01/03/2025"_s, u"Vinamilk"_s, u"Sữa"_s, u"Hộp 1L"_s}));
    EXPECT_EQ(totalTexts(r).at(6), money(20'000));
    EXPECT_EQ(receiptUnitCostMilli(10'000, 3), 3'333'333);
    EXPECT_EQ(receiptUnitCostMilli(5, 2), 2'500); // half up
    // 1,000 / 3 = 333.33 thousandths, which rounds down to 333.
    EXPECT_EQ(receiptUnitCostMilli(1, 3), 333);

    StockCount count;
    count.id = 4;
    count.countedAt = at(u"2025-03-02 21:00:00"_s);
    StockCountLine line;
    line.ingredientId = 1;
    line.systemQty = 100;
    line.countedQty = 90;
    line.diffQty = -10;
    line.diffValueVnd = -2'000;
    // Each entry pairs a count session with one of its lines: the session gives the number and
    // date, the line gives the ingredient and quantities. The difference is counted minus system,
    // 90 - 100 = -10, and unlike in the waste table its sign is kept.
    in.inventory.counts = {{count, line}};
    const ReportTable c = inventoryCounts(in);
    EXPECT_EQ(rowTexts(c, 0),
        (QStringList {u"#4"_s, u"02/03/2025"_s, u"Sữa"_s, u"g"_s, u"100"_s, u"90"_s, u"-10"_s,
            money(-2'000), u"—"_s}));
    EXPECT_EQ(totalTexts(c).at(7), money(-2'000));
}

TEST(InventoryReport, CostOfGoodsOnlyForOrdersPaidSinceTrackingStarted)
{
    // Both orders are created with a total of 0, so the revenue expected below can only come from
    // the sold items.
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    CafeOrder before = paidOrder(1, u"2025-03-01"_s, 0); // paid the day before tracking
    CafeOrder tracked = paidOrder(2, u"2025-03-02"_s, 0);
    in.paid = {before, tracked};
    in.items = {SoldItem {1, 10, u"Cà phê"_s, u"Cà phê"_s, 5, 100'000},
        SoldItem {2, 10, u"Cà phê"_s, u"Cà phê"_s, 2, 50'000},
        SoldItem {2, 12, u"Cà phê sữa"_s, u"Cà phê"_s, 1, 30'000}, // a recipe, no deduction
        SoldItem {2, std::nullopt, u"Bánh cũ"_s, std::nullopt, 1, 20'000},
        SoldItem {2, 11, u"Trà"_s, u"Trà"_s, 4, 80'000}};
    // Product 12 has a recipe but no sale movement, so it is listed with a cost of 0. Product 11
    // and the line without a product id have no recipe and belong in the missing table.
    in.inventory.recipeProductIds = {10, 12};
    StockMovement sale = move(1, 1, StockKind::sale, -30, -12'000);
    sale.orderId = 2;
    sale.productId = 10;
    // Belongs to the order paid before tracking; its 99,000 must not reach the cost, just as that
    // order's 100,000 must not reach the revenue.
    StockMovement untracked = move(2, 1, StockKind::sale, -30, -99'000);
    untracked.orderId = 1;
    untracked.productId = 10;
    in.inventory.movements = {sale, untracked};

    // Without a start date both tables are empty, even though the input holds sales with and
    // without recipes. Only the cost table explains this in a note.
    in.inventory.inventoryStart.reset();
    EXPECT_TRUE(inventoryCogs(in).isEmpty());
    EXPECT_EQ(inventoryCogs(in).notes,
        QStringList {u"Chưa bật theo dõi kho nên chưa có giá vốn."_s});
    EXPECT_TRUE(inventoryMissing(in).isEmpty());

    in.inventory.inventoryStart = u"2025-03-02"_s;
    const ReportTable cogs = inventoryCogs(in);
    EXPECT_EQ(cogs.title, u"Giá vốn và lãi gộp theo món"_s);
    EXPECT_EQ(column(cogs, 0), (QStringList {u"Cà phê"_s, u"Cà phê sữa"_s}));
    // Only order 2 counts: 50,000 - 12,000 = 38,000, which is 76% of revenue. The total adds
    // product 12 at full margin: 68,000 of 80,000 is 85%.
    EXPECT_EQ(rowTexts(cogs, 0),
        (QStringList {u"Cà phê"_s, u"2"_s, money(50'000), money(12'000), money(38'000),
            u"76%"_s}));
    EXPECT_EQ(totalTexts(cogs),
        (QStringList {u"Tổng"_s, u"3"_s, money(80'000), money(12'000), money(68'000), u"85%"_s}));
    EXPECT_EQ(cogs.notes.first(),
        u"Chỉ tính đơn thanh toán từ 02/03/2025 và món đã có công thức. Doanh thu món là giá "
        u"bán trước giảm giá của đơn; giá vốn là giá trị nguyên liệu đã trừ khi bán."_s);

    const ReportTable missing = inventoryMissing(in);
    // The product with more units sold comes first, 4 against 1, although the input lists them the
    // other way round.
    EXPECT_EQ(column(missing, 0), (QStringList {u"Trà"_s, u"Bánh cũ"_s}));
    EXPECT_EQ(missing.title, u"Món đã bán nhưng chưa có công thức"_s);
    EXPECT_EQ(missing.notes,
        QStringList {u"Các món này không trừ kho và không có giá vốn. Hãy khai công thức trong "
                     u"Thực đơn."_s});
}

// Order 2 holds the product under both names: its cost of 1.000 đồng is shared by the lines'
// quantities, the last line taking what rounding left. The tea, sold under one name, keeps its
// whole cost; the rows add up to the sale movements.
TEST(InventoryReport, CostOfAProductUnderTwoNamesFollowsItsOwnLines)
{
    ReportInput in = inputFor(u"2025-03-02"_s, u"2025-03-02"_s);
    in.inventory.inventoryStart = u"2025-03-01"_s;
    in.paid = {paidOrder(1, u"2025-03-02"_s, 0), paidOrder(2, u"2025-03-02"_s, 0)};
    in.items = {SoldItem {1, 10, u"Cà phê sữa"_s, u"Cà phê"_s, 2, 58'000},
        SoldItem {2, 10, u"Cà phê sữa"_s, u"Cà phê"_s, 1, 29'000},
        SoldItem {2, 10, u"Bạc xỉu"_s, u"Cà phê"_s, 2, 58'000},
        SoldItem {2, 11, u"Trà"_s, u"Trà"_s, 1, 20'000}};
    in.inventory.recipeProductIds = {10, 11};
    // Builds a sale movement tied to an order and a product. That pair is what links a cost to the
    // sold lines, so both ids must match the items above.
    const auto sale = [](qint64 id, qint64 order, qint64 product, qint64 value) {
        StockMovement m = move(id, 1, StockKind::sale, -10, value);
        m.orderId = order;
        m.productId = product;
        return m;
    };
    in.inventory.movements = {sale(1, 1, 10, -3'000), sale(2, 1, 10, -1'000),
        sale(3, 2, 10, -1'000), sale(4, 2, 11, -500)};
    const ReportTable cogs = inventoryCogs(in);
    EXPECT_EQ(column(cogs, 0), (QStringList {u"Cà phê sữa"_s, u"Bạc xỉu"_s, u"Trà"_s}));
    // Order 1 gives its whole 3,000 + 1,000 to the first name. Order 2 splits 1,000 by quantity 1
    // to 2: 333 for the first line and the remaining 667 for the last, so the first name totals
    // 4,333 and the column adds up to 5,500.
    EXPECT_EQ(column(cogs, 3), (QStringList {money(4'333), money(667), money(500)}));
    EXPECT_EQ(totalTexts(cogs).mid(1, 3), (QStringList {u"6"_s, money(165'000), money(5'500)}));
}

TEST(InventoryReport, EmptyGroupShowsEveryEmptyText)
{
    const ReportGroup g = inventoryGroup(inputFor(u"2025-03-01"_s, u"2025-03-01"_s));
    EXPECT_EQ(g.id, u"inventory"_s);
    EXPECT_EQ(g.title, u"Kho"_s);
    QStringList empty;
    for (const ReportTable &t : g.tables) {
        EXPECT_TRUE(t.isEmpty());
        empty.append(t.emptyText);
    }
    // Pins the order and the number of the tables as well as their texts, so adding or moving a
    // table in the group changes this list.
    EXPECT_EQ(empty,
        (QStringList {u"Chưa có nguyên liệu."_s, u"Chưa có biến động kho trong khoảng này."_s,
            u"Không có hao hụt trong khoảng này."_s, u"Chưa có phiên kiểm kê trong khoảng này."_s,
            u"Chưa có số liệu giá vốn trong khoảng này."_s,
            u"Mọi món đã bán đều có công thức."_s, u"Không có phiếu nhập trong khoảng này."_s}));
}
