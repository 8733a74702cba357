/*
 * Builds the seven inventory tables from an already loaded ReportInput, which is read and not
 * changed; inventoryGroup calls the builders in display order. Each builder gathers or sums its
 * records, sorts them where needed, then fills rows whose cells match the columns by position.
 * Stock movements carry signed quantities and values, positive for stock coming in and negative
 * for stock going out, and the waste and cost tables flip the sign for display. Sales may arrive
 * as single movements or as ready sums, and the flow and cost tables add up both forms. The cost
 * table and the table of products without a recipe share the tests trackedOrderIds and hasRecipe,
 * so a tracked line lands in exactly one of them.
 */
#include "data/reports/inventory_report.h"

#include "data/reports/report_texts.h"
#include "domain/date_texts.h"
#include "domain/natural_order.h"

#include <QHash>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The values point into input.inventory.ingredients, so the map must not outlive that list or be
// used after the list changes.
QHash<qint64, const Ingredient *> ingredientMap(const ReportInput &input)
{
    QHash<qint64, const Ingredient *> map;
    for (const Ingredient &i : input.inventory.ingredients)
        map.insert(i.id, &i);
    return map;
}

QString nameOf(const QHash<qint64, const Ingredient *> &map, qint64 id)
{
    // value() gives a null pointer for an id that is not in the map, so a record of an unknown
    // ingredient still gets its row, with a dash for the name.
    const Ingredient *i = map.value(id);
    return i ? i->name : u"—"_s;
}

QString unitOf(const QHash<qint64, const Ingredient *> &map, qint64 id)
{
    const Ingredient *i = map.value(id);
    return i ? i->unit : QString();
}

// The paid orders whose payment date is on or after the day stock tracking started; only
// they deducted stock.
QSet<qint64> trackedOrderIds(const ReportInput &input)
{
    QSet<qint64> ids;
    // With no start date no order is tracked, which leaves both the cost table and the table of
    // products without a recipe empty.
    if (!input.inventory.inventoryStart)
        return ids;
    const QString &start = *input.inventory.inventoryStart;
    for (const CafeOrder &order : input.paid) {
        // An order without a payment time is dated by its creation. The dates are compared as
        // text, which follows the calendar only while both are written year first with padded
        // months and days. An order paid on the start day itself counts.
        if (ymd(reports::localParts(order.paidAt.value_or(order.createdAt)).date) >= start)
            ids.insert(order.id);
    }
    return ids;
}

// A line whose product has a recipe: it deducted stock and has a cost of goods; the others
// are the products sold without a recipe.
bool hasRecipe(const ReportInput &input, const SoldItem &item)
{
    // A line with no product id counts as having no recipe; testing the id first also keeps the
    // dereference valid.
    return item.productId && input.inventory.recipeProductIds.contains(*item.productId);
}

// Sums for one printed name, used by inventoryCogs and inventoryMissing; the latter leaves cost at
// 0.
struct Sold
{
    QString name;
    qint64 qty = 0;
    qint64 rev = 0;
    qint64 cost = 0;
};

// The costed lines of the range (tracked, product with a recipe) by the name printed on
// them: quantity, revenue and cost of goods, names in order of first appearance.
//
// A sale movement records its order and product but not its line. A product sold under one
// name in the range gives that name's row its whole cost. A product sold under several names
// (renamed, or an older snapshot) has the cost of each of its orders go to that order's lines
// of it, shared by quantity when there are several, the last line taking what is left so that
// nothing is lost to rounding. Either way each row carries the cost of its own lines, and the
// rows add up to the ledger's sale movements.
QList<Sold> costedNames(const ReportInput &input)
{
    const QSet<qint64> tracked = trackedOrderIds(input);
    const auto costed = [&](const SoldItem &item) {
        return tracked.contains(item.orderId) && hasRecipe(input, item);
    };
    QList<Sold> rows;
    // Holds positions in rows rather than pointers, since appending to rows may move its elements.
    QHash<QString, qsizetype> rowOf;
    struct Product
    {
        qsizetype row = 0; // of the first name it was sold under
        // Set once the product turns up under a second name; from then on its cost has to be split
        // order by order.
        bool manyNames = false;
        // Filled only while manyNames is false; otherwise the cost is collected in shares.
        qint64 cost = 0;
    };
    QHash<qint64, Product> products;
    // This pass must finish before any cost is added: addCost reads manyNames to choose where a
    // cost goes, and a later line may still set it. Different products printed under the same name
    // share one row.
    for (const SoldItem &item : input.items) {
        if (!costed(item))
            continue;
        auto row = rowOf.find(item.name);
        if (row == rowOf.end()) {
            row = rowOf.insert(item.name, rows.size());
            rows.append(Sold {item.name});
        }
        rows[*row].qty += item.qty;
        rows[*row].rev += item.lineTotal;
        const auto product = products.find(*item.productId);
        if (product == products.end())
            products.insert(*item.productId, Product {*row});
        else if (product->row != *row)
            product->manyNames = true;
    }

    struct Share
    {
        qint64 qty = 0;
        qint64 cost = 0;
    };
    using Key = std::pair<qint64, qint64>; // order, product
    QHash<Key, Share> shares; // of the products sold under several names only
    // Sale values are negative in the ledger, so subtracting them builds a positive cost: a
    // movement of -8000 adds 8000. Costs of untracked orders, and of products without a costed
    // line in the range, are dropped because no row could carry them.
    const auto addCost = [&](qint64 orderId, qint64 productId, qint64 valueVnd) {
        if (!tracked.contains(orderId))
            return;
        const auto product = products.find(productId);
        if (product == products.end())
            return;
        if (product->manyNames)
            shares[Key(orderId, productId)].cost -= valueVnd;
        else
            product->cost -= valueVnd;
    };
    for (const StockMovement &mv : input.inventory.movements) {
        if (mv.kind == StockKind::sale && mv.productId && mv.orderId)
            addCost(*mv.orderId, *mv.productId, mv.valueVnd);
    }
    // loadInventory supplies the range's sales either as movements or summed in saleCosts, not
    // both, so running both loops counts each sale once.
    for (const SaleCost &sale : input.inventory.saleCosts)
        addCost(sale.orderId, sale.productId, sale.valueVnd);
    // Adds rather than assigns, because several products can point to the same row when they share
    // a name.
    for (const Product &product : std::as_const(products)) {
        if (!product.manyNames)
            rows[product.row].cost += product.cost;
    }
    // No cost was recorded for a product with several names, so there is nothing to split.
    if (shares.isEmpty())
        return rows;
    const auto shared = [&](const SoldItem &item) {
        return costed(item) && products.value(*item.productId).manyNames;
    };
    // The full quantity of each order and product must be known before the first division below.
    // An order that has lines but no recorded cost gets an entry here with cost 0.
    for (const SoldItem &item : input.items) {
        if (shared(item))
            shares[Key(item.orderId, *item.productId)].qty += item.qty;
    }
    for (const SoldItem &item : input.items) {
        if (!shared(item))
            continue;
        // A reference, so that each line reduces what the next line of the same order and product
        // finds.
        Share &left = shares[Key(item.orderId, *item.productId)];
        // For a cost of 10000 over lines of 1 and 2, the first gets 10000 * 1 / 3 = 3333, leaving
        // quantity 2 and cost 6667; the second then meets 2 <= 2 and takes all 6667, so the sum is
        // still 10000. The <= test also keeps a remaining quantity of zero from being divided by,
        // as with lines of quantity 0.
        const qint64 cost = left.qty <= item.qty ? left.cost : left.cost * item.qty / left.qty;
        left.qty -= item.qty;
        left.cost -= cost;
        // The name is sure to be in rowOf, because the first pass gave a row to every line that
        // passes costed.
        rows[rowOf.value(item.name)].cost += cost;
    }
    return rows;
}

// Movements in the order of the days they are dated to, and in the order they were entered
// within a day: a receipt dated back sits among its own day's rows.
void sortByDate(QList<StockMovement> &moves)
{
    // The id settles movements that share both the day and the creation time, so the order does
    // not depend on how the list was read.
    std::stable_sort(moves.begin(), moves.end(), [](const StockMovement &a, const StockMovement &b) {
        return std::tie(a.businessDate, a.createdAt, a.id) < std::tie(b.businessDate, b.createdAt, b.id);
    });
}

} // namespace

ReportCell reportUnitCostCell(qint64 milli)
{
    // Tested first because 0 also divides evenly by 1000 and would otherwise be shown as a cost of
    // 0.
    if (milli == 0)
        return QString();
    // 12000 gives the whole number 12, while 12500 falls through and gives 12.5.
    if (milli % 1000 == 0)
        return milli / 1000;
    return double(milli) / 1000.0;
}

ReportTable inventoryStock(const ReportInput &input)
{
    // Sorts a copy, so the input keeps its own order for the other tables.
    QList<Ingredient> sorted = input.inventory.ingredients;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Ingredient &a, const Ingredient &b) { return naturalLess(a.name, b.name); });
    ReportTable t;
    t.id = u"inv_stock"_s;
    t.title = u"Tồn kho hiện tại"_s;
    t.columns = {{input.labels.of(LabelKey::ingredient), ColKind::text},
        {u"Đơn vị"_s, ColKind::text}, {u"Tồn"_s, ColKind::count},
        {u"Ngưỡng tối thiểu"_s, ColKind::count}, {u"Giá vốn/đv"_s, ColKind::unitCost},
        {u"Giá trị tồn"_s, ColKind::money}, {u"Trạng thái"_s, ColKind::text}};
    qint64 value = 0;
    for (const Ingredient &i : sorted) {
        // Negative and zero stock are tested before the minimum, since both would also be at or
        // below it. With a minimum of 5, a stock of 5 is running low and 6 is enough; a minimum
        // below 1 switches that warning off.
        QString status = u"Đủ"_s;
        if (i.stockQty < 0)
            status = u"Âm kho"_s;
        else if (i.stockQty == 0)
            status = u"Hết"_s;
        else if (i.minStock >= 1 && i.stockQty <= i.minStock)
            status = u"Sắp hết"_s;
        t.rows.append({i.isActive ? i.name : i.name + u" (đã ẩn)"_s, i.unit, i.stockQty, i.minStock,
            reportUnitCostCell(i.avgCostMilli), i.stockValueVnd, status});
        // Hidden ingredients are listed with their value but left out of the total, so the column
        // can add up to a different figure than the total row.
        if (i.isActive)
            value += i.stockValueVnd;
    }
    // The blanks keep the value under its own column; a column added above needs a cell here and
    // in each row.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng giá trị"_s, u""_s, u""_s, u""_s, u""_s, value, u""_s};
    t.notes = {u"Số liệu tại thời điểm xuất báo cáo (không phụ thuộc kỳ chọn). Tồn âm nghĩa là "
               u"bán nhiều hơn số đã nhập vào sổ."_s};
    t.emptyText = u"Chưa có "_s + input.labels.lc(LabelKey::ingredient) + u'.';
    return t;
}

ReportTable inventoryFlow(const ReportInput &input)
{
    // Quantity columns: in, sold, waste, internal use, adjustments; then the value.
    struct Flow
    {
        qint64 in = 0, sold = 0, waste = 0, internal = 0, adjust = 0, value = 0;
    };
    QHash<qint64, Flow> flows;
    for (const StockMovement &mv : input.inventory.movements) {
        // operator[] creates a zero entry on first use, so an ingredient with any movement in the
        // range is listed below even if its movements cancel out.
        Flow &f = flows[mv.ingredientId];
        switch (mv.kind) {
        case StockKind::opening:
        case StockKind::receive:
            f.in += mv.qty;
            break;
        case StockKind::sale:
        // Returns share the column of the sales they undo: a sale of -3 and a return of +1 show as
        // -2.
        case StockKind::saleReturn:
            f.sold += mv.qty;
            break;
        case StockKind::waste:
            f.waste += mv.qty;
            break;
        case StockKind::internalUse:
            f.internal += mv.qty;
            break;
        case StockKind::reversal:
            // A receipt entered in error and its reversal net to nothing in what came in.
            if (input.inventory.receiptReversalIds.contains(mv.id)) {
                f.in += mv.qty;
                break;
            }
            // Any other reversal, such as one of a waste entry, is counted as an adjustment, and
            // the column it takes back keeps its original figure.
            f.adjust += mv.qty;
            break;
        case StockKind::countAdjust:
            f.adjust += mv.qty;
            break;
        }
        f.value += mv.valueVnd;
    }
    // Sales that were summed when loading. In that form the movements above hold no sales or
    // returns, so nothing is added twice.
    for (const SaleFlow &sale : input.inventory.saleFlows) {
        Flow &f = flows[sale.ingredientId];
        f.sold += sale.qty;
        f.value += sale.valueVnd;
    }
    QList<const Ingredient *> listed;
    // An ingredient with neither movements in the range nor any before it is left out. The list
    // keeps pointers into the input, which must stay in place until the rows are built.
    for (const Ingredient &i : input.inventory.ingredients) {
        if (flows.contains(i.id) || input.inventory.qtyBefore.contains(i.id))
            listed.append(&i);
    }
    std::stable_sort(listed.begin(), listed.end(),
        [](const Ingredient *a, const Ingredient *b) { return naturalLess(a->name, b->name); });

    ReportTable t;
    t.id = u"inv_flow"_s;
    t.title = u"Xuất – nhập – tồn trong kỳ"_s;
    t.columns = {{input.labels.of(LabelKey::ingredient), ColKind::text},
        {u"Đơn vị"_s, ColKind::text}, {u"Tồn đầu"_s, ColKind::count}, {u"Nhập"_s, ColKind::count},
        {u"Bán (trừ theo "_s + input.labels.lc(LabelKey::recipe) + u')', ColKind::count},
        {u"Hủy kho"_s, ColKind::count}, {u"Dùng nội bộ"_s, ColKind::count},
        {u"Điều chỉnh (kiểm kê, đảo)"_s, ColKind::count}, {u"Tồn cuối"_s, ColKind::count},
        {u"Giá trị tồn cuối"_s, ColKind::money}};
    qint64 totalValue = 0;
    for (const Ingredient *i : listed) {
        // Gives an all-zero Flow when the ingredient moved only before the range, so its closing
        // stock equals its opening stock.
        const Flow f = flows.value(i->id);
        const qint64 opening = input.inventory.qtyBefore.value(i->id, 0);
        // Every term is signed, so a plain sum is enough: 100 at the start, 50 in, -30 sold and -5
        // wasted close at 115. A new movement kind must go into one of these columns, or the
        // closing stock no longer matches the ledger.
        const qint64 closing = opening + f.in + f.sold + f.waste + f.internal + f.adjust;
        // Works like the closing quantity, but on money: the value before the range plus all value
        // changes in it, whatever their kind.
        const qint64 value = input.inventory.valueBefore.value(i->id, 0) + f.value;
        t.rows.append({i->name, i->unit, opening, f.in, f.sold, f.waste, f.internal, f.adjust,
            closing, value});
        totalValue += value;
    }
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng giá trị"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
            u""_s, totalValue};
    t.notes = {u"Số âm = xuất ra. \"Bán\" là số trừ tự động khi thanh toán (đã cộng lại phần hoàn "
               u"kho khi hủy đơn)."_s};
    t.emptyText = u"Chưa có biến động kho trong khoảng này."_s;
    return t;
}

ReportTable inventoryWaste(const ReportInput &input)
{
    const auto map = ingredientMap(input);
    QList<StockMovement> moves;
    for (const StockMovement &mv : input.inventory.movements) {
        if (mv.kind == StockKind::waste || mv.kind == StockKind::internalUse)
            moves.append(mv);
    }
    sortByDate(moves);
    ReportTable t;
    t.id = u"inv_waste"_s;
    t.title = u"Hao hụt: hủy kho và dùng nội bộ"_s;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Loại"_s, ColKind::text},
        {input.labels.of(LabelKey::ingredient), ColKind::text}, {u"Số lượng"_s, ColKind::count},
        {u"Đơn vị"_s, ColKind::text}, {u"Giá trị"_s, ColKind::money}, {u"Lý do"_s, ColKind::text},
        {u"Người thao tác"_s, ColKind::text}};
    qint64 value = 0;
    for (const StockMovement &mv : moves) {
        // Stock going out is stored as negative and shown as positive: a movement of -2 worth
        // -6000 reads 2 and 6000.
        t.rows.append({reports::dmyOf(mv.businessDate),
            mv.kind == StockKind::waste ? u"Hủy kho"_s : u"Dùng nội bộ"_s,
            nameOf(map, mv.ingredientId), -mv.qty, unitOf(map, mv.ingredientId), -mv.valueVnd,
            mv.note.value_or(QString()), reports::orDash(mv.createdByName)});
        // Flipped like the cell above, so that the total equals the sum of the shown values.
        value += -mv.valueVnd;
    }
    if (!t.rows.isEmpty())
        t.total = ReportRow {
            u"Tổng giá trị hao hụt"_s, u""_s, u""_s, u""_s, u""_s, value, u""_s, u""_s};
    t.emptyText = u"Không có hao hụt trong khoảng này."_s;
    return t;
}

ReportTable inventoryCounts(const ReportInput &input)
{
    const auto map = ingredientMap(input);
    ReportTable t;
    t.id = u"inv_counts"_s;
    t.title = u"Chênh lệch kiểm kê (tồn máy so với thực tế)"_s;
    t.columns = {{u"Phiên"_s, ColKind::text}, {u"Ngày"_s, ColKind::text},
        {input.labels.of(LabelKey::ingredient), ColKind::text}, {u"Đơn vị"_s, ColKind::text},
        {u"Tồn máy"_s, ColKind::count}, {u"Đếm thực tế"_s, ColKind::count},
        {u"Chênh lệch"_s, ColKind::count}, {u"Giá trị chênh"_s, ColKind::money},
        {u"Người kiểm"_s, ColKind::text}};
    qint64 value = 0;
    // There is one row per counted ingredient, so the same session number repeats over all lines
    // of that count.
    for (const CountRow &c : input.inventory.counts) {
        t.rows.append({u"#"_s + QString::number(c.count.id), dmy(reports::localParts(c.count.countedAt).date),
            nameOf(map, c.line.ingredientId), unitOf(map, c.line.ingredientId), c.line.systemQty,
            c.line.countedQty, c.line.diffQty, c.line.diffValueVnd,
            reports::orDash(c.count.createdByName)});
        // A signed sum in which surplus offsets shortage: -5000 and +2000 give -3000.
        value += c.line.diffValueVnd;
    }
    if (!input.inventory.counts.isEmpty())
        t.total = ReportRow {u"Tổng chênh lệch"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, value,
            u""_s};
    t.notes = {u"Âm = thiếu hụt so với sổ (mất, hao hụt chưa ghi, "_s
        + input.labels.lc(LabelKey::recipe) + u" chưa đúng); dương = thừa."_s};
    t.emptyText = u"Chưa có phiên kiểm kê trong khoảng này."_s;
    return t;
}

ReportTable inventoryCogs(const ReportInput &input)
{
    QList<Sold> rows = costedNames(input);
    const auto profit = [](const Sold &s) { return s.rev - s.cost; };
    // Highest gross profit first; the stable sort keeps names with equal profit in the order they
    // first appeared in the sales.
    std::stable_sort(rows.begin(), rows.end(),
        [&](const Sold &a, const Sold &b) { return profit(a) > profit(b); });

    const QString p = input.labels.lc(LabelKey::product);
    const QString r = input.labels.lc(LabelKey::recipe);
    ReportTable t;
    t.id = u"inv_cogs"_s;
    t.title = u"Giá vốn và lãi gộp theo "_s + p;
    t.columns = {{input.labels.of(LabelKey::product), ColKind::text},
        {u"Số lượng bán"_s, ColKind::count}, {u"Doanh thu"_s, ColKind::money},
        {u"Giá vốn (từ kho)"_s, ColKind::money}, {u"Lãi gộp"_s, ColKind::money},
        {u"Tỷ suất lãi gộp"_s, ColKind::percent}};
    qint64 qty = 0, rev = 0, c = 0;
    for (const Sold &row : rows) {
        t.rows.append({row.name, row.qty, row.rev, row.cost, profit(row),
            shareOf(profit(row), row.rev)});
        qty += row.qty;
        rev += row.rev;
        c += row.cost;
    }
    // The margin is worked out from the summed figures, not averaged over the rows: profits of 10
    // on 100 and 45 on 50 give 55 on 150.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, qty, rev, c, rev - c, shareOf(rev - c, rev)};
    // The start date may be dereferenced only in the else branch. Without one the table has no
    // rows either, and this note tells the reader why.
    if (!input.inventory.inventoryStart)
        t.notes = {u"Chưa bật theo dõi kho nên chưa có giá vốn."_s};
    else
        t.notes = {u"Chỉ tính đơn thanh toán từ "_s + reports::dmyOf(*input.inventory.inventoryStart)
            + u" và "_s + p + u" đã có "_s + r + u". Doanh thu "_s + p
            + u" là giá bán trước giảm giá của đơn; giá vốn là giá trị "_s
            + input.labels.lc(LabelKey::ingredient) + u" đã trừ khi bán."_s};
    t.emptyText = u"Chưa có số liệu giá vốn trong khoảng này."_s;
    return t;
}

ReportTable inventoryMissing(const ReportInput &input)
{
    const QSet<qint64> tracked = trackedOrderIds(input);
    QHash<QString, Sold> byName;
    for (const SoldItem &item : input.items) {
        // The opposite recipe test to the one in costedNames, on the same tracked orders. Lines
        // without a product id end up here.
        if (!tracked.contains(item.orderId) || hasRecipe(input, item))
            continue;
        // Grouped by printed name, so a renamed product gets a row per name, and different
        // products with the same name are added together.
        Sold &s = byName[item.name];
        s.name = item.name;
        s.qty += item.qty;
        s.rev += item.lineTotal;
    }
    QList<Sold> sorted = byName.values();
    std::sort(sorted.begin(), sorted.end(), [](const Sold &a, const Sold &b) { return a.rev > b.rev; });

    const QString p = input.labels.lc(LabelKey::product);
    const QString r = input.labels.lc(LabelKey::recipe);
    ReportTable t;
    t.id = u"inv_missing"_s;
    t.title = input.labels.of(LabelKey::product) + u" đã bán nhưng chưa có "_s + r;
    t.columns = {{input.labels.of(LabelKey::product), ColKind::text},
        {u"Số lượng bán"_s, ColKind::count}, {u"Doanh thu"_s, ColKind::money}};
    for (const Sold &s : sorted)
        t.rows.append({s.name, s.qty, s.rev});
    t.notes = {u"Các "_s + p + u" này không trừ kho và không có giá vốn. Hãy khai "_s + r
        + u" trong "_s + input.labels.of(LabelKey::menu) + u'.'};
    t.emptyText = u"Mọi "_s + p + u" đã bán đều có "_s + r + u'.';
    return t;
}

ReportTable inventoryReceipts(const ReportInput &input)
{
    const auto map = ingredientMap(input);
    QList<StockMovement> receipts;
    for (const StockMovement &mv : input.inventory.movements) {
        // Opening stock is not listed here, although inventoryFlow counts it as stock coming in;
        // the two tables can therefore show different quantities for the same range.
        if (mv.kind == StockKind::receive)
            receipts.append(mv);
    }
    sortByDate(receipts);
    ReportTable t;
    t.id = u"inv_receipts"_s;
    t.title = u"Lịch sử nhập kho"_s;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Nhà cung cấp"_s, ColKind::text},
        {input.labels.of(LabelKey::ingredient), ColKind::text}, {u"Quy cách"_s, ColKind::text},
        {u"Số lượng"_s, ColKind::count}, {u"Đơn vị"_s, ColKind::text},
        {u"Tổng tiền"_s, ColKind::money}, {u"Đơn giá/đv"_s, ColKind::unitCost},
        {u"Người nhập"_s, ColKind::text}};
    qint64 value = 0;
    for (const StockMovement &mv : receipts) {
        // May hold no value, in which case the unit cost cell stays blank.
        const auto milli = receiptUnitCostMilli(mv.valueVnd, mv.qty);
        // A reversed receipt stays listed, marked as the stock history marks it, but buys
        // nothing: its reversal nets it out of the stock, and of the total here.
        const bool reversed = input.inventory.reversedIds.contains(mv.id);
        const QString date = reports::dmyOf(mv.businessDate);
        t.rows.append({reversed ? date + u" · ĐÃ ĐẢO"_s : date, mv.supplier.value_or(QString()),
            nameOf(map, mv.ingredientId), mv.packName.value_or(QString()), mv.qty,
            unitOf(map, mv.ingredientId), mv.valueVnd,
            milli ? reportUnitCostCell(*milli) : ReportCell(QString()),
            reports::orDash(mv.createdByName)});
        // With receipts of 50000 and 20000, the second one reversed, both rows show their amounts
        // but the total is 50000.
        if (!reversed)
            value += mv.valueVnd;
    }
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, u""_s, u""_s, u""_s, u""_s, u""_s, value, u""_s, u""_s};
    t.emptyText = u"Không có phiếu nhập trong khoảng này."_s;
    return t;
}

ReportGroup inventoryGroup(const ReportInput &input)
{
    return {u"inventory"_s, u"Kho"_s,
        {inventoryStock(input), inventoryFlow(input), inventoryWaste(input),
            inventoryCounts(input), inventoryCogs(input), inventoryMissing(input),
            inventoryReceipts(input)}};
}
