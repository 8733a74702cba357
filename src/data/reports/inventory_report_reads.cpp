#include "data/reports/inventory_report_reads.h"

#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/reports/report_texts.h"
#include "data/reports/row_values.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

StockMovement movementOf(const QList<SqlValue> &row)
{
    StockMovement m;
    m.id = integerAt(row, 0);
    m.ingredientId = integerAt(row, 1);
    m.kind = storedEnumFromIndex<StockKind>(integerAt(row, 2)).value_or(StockKind::countAdjust);
    m.qty = integerAt(row, 3);
    m.valueVnd = integerAt(row, 4);
    m.businessDate = textAt(row, 5);
    m.createdAt = instantAt(integerAt(row, 6));
    m.createdByName = optionalTextAt(row, 7);
    m.supplier = optionalTextAt(row, 8);
    m.packName = optionalTextAt(row, 9);
    m.note = optionalTextAt(row, 10);
    m.orderId = optionalIntegerAt(row, 11);
    m.productId = optionalIntegerAt(row, 12);
    return m;
}

// The columns movementOf reads: what the inventory tables show. A sale movement (nearly all
// of a year's) is never listed with its texts, so they are left out of its row.
QString movementColumns()
{
    const QString sale = QString::number(storedEnumIndex(StockKind::sale));
    const auto text = [&](const QString &column) {
        return u"CASE WHEN kind = "_s + sale + u" THEN NULL ELSE "_s + column + u" END"_s;
    };
    return u"SELECT id, ingredient_id, kind, qty, value_vnd, business_date, created_at, "_s
        + text(u"created_by_name"_s) + u", "_s + text(u"supplier"_s) + u", "_s
        + text(u"pack_name"_s) + u", "_s + text(u"note"_s)
        + u", order_id, product_id FROM stock_movements "_s;
}

// The movements of [from, to]: how many, and the lowest and highest id among them, counted
// through the (ingredient, date) index, which a count reads alone. Every movement of the
// range lies between the two ids. Movements are written in date order, so that span is
// normally the range's rows alone, and is best read in id order; when it holds far more
// rows than the range (movements dated out of order), the range is best read through the
// index instead, one range per ingredient.
struct RangeSpan
{
    qint64 count = 0;
    qint64 firstId = 0;
    qint64 lastId = -1;

    bool readThroughIndex() const
    {
        // Each row found through the index is a lookup in the table; measured on a year of
        // a busy café, one pass over the whole table costs as much as looking up about a
        // twenty-fifth of it.
        constexpr qint64 indexShare = 25;
        return count * indexShare < lastId - firstId + 1;
    }
};

RangeSpan spanOf(AppDatabase &db, const QString &from, const QString &to)
{
    static const QString counted
        = u"SELECT COUNT(*), COALESCE(MIN(id), 0), COALESCE(MAX(id), -1) FROM stock_movements "
          u"WHERE ingredient_id IN (SELECT id FROM ingredients) AND business_date BETWEEN ?1 "
          u"AND ?2"_s;
    const SqlResult count = db.select(counted, {from, to});
    if (count.rows.isEmpty())
        return {};
    const auto &row = count.rows.first();
    return {integerAt(row, 0), integerAt(row, 1), integerAt(row, 2)};
}

// The movements of [from, to] by id, with what the inventory tables use of them: the span
// of their ids in pages of rowids, so that the rows in transit stay small, or the index.
// Either way the list is made once at its size: growing it by doubling would move a year's
// million movements several times over.
void readMovements(
    AppDatabase &db, const QString &from, const QString &to, QList<StockMovement> &out)
{
    static const QString columns = movementColumns();
    const RangeSpan span = spanOf(db, from, to);
    if (span.count == 0)
        return;
    out.reserve(out.size() + span.count);
    if (span.readThroughIndex()) {
        static const QString indexed = columns
            + u"WHERE ingredient_id IN (SELECT id FROM ingredients) "
              u"AND business_date BETWEEN ?1 AND ?2 ORDER BY id"_s;
        const SqlResult result = db.select(indexed, {from, to});
        for (const auto &row : result.rows)
            out.append(movementOf(row));
        return;
    }
    static const QString paged = columns
        + u"WHERE id > ?3 AND id <= ?5 AND +business_date BETWEEN ?1 AND ?2 ORDER BY id "
          u"LIMIT ?4"_s;
    constexpr qint64 pageRows = 100'000;
    qint64 after = span.firstId - 1;
    for (;;) {
        const SqlResult page = db.select(paged, {from, to, after, pageRows, span.lastId});
        for (const auto &row : page.rows)
            out.append(movementOf(row));
        if (page.rows.size() < pageRows)
            return;
        after = out.last().id;
    }
}

// The movements a person entered (every kind but sales and their returns) of [from, to], by
// id, through the partial index that holds them alone: a few thousand among a year's
// million sale movements.
void readEnteredMovements(
    AppDatabase &db, const QString &from, const QString &to, QList<StockMovement> &out)
{
    static const QString sql = movementColumns() + u"WHERE "_s + enteredByHandCondition()
        + u" AND business_date BETWEEN ?1 AND ?2 ORDER BY id"_s;
    for (const auto &row : db.select(sql, {from, to}).rows)
        out.append(movementOf(row));
}

// The sale movements and their returns of [from, to], summed into `inv`, whose `movements`
// already hold the range's other movements.
//
// By ingredient: every movement of the range is summed from the (ingredient, date, quantity,
// value) index alone, and the movements a person entered are taken back out; what remains
// is the sales and their returns, without a lookup in the table. The same pass gives the
// range's span of ids. By order and product: one grouped statement over the sales, found as
// the rows are read (by that span, or through the date index), never through the order
// index, which holds the whole ledger.
void sumSaleMovements(AppDatabase &db, const QString &from, const QString &to, InventoryInput &inv)
{
    static const QString everyKind
        = u"SELECT ingredient_id AS i, COUNT(*) AS n, COALESCE(SUM(qty),0) AS q, "
          u"COALESCE(SUM(value_vnd),0) AS v, MIN(id) AS first, MAX(id) AS last "
          u"FROM stock_movements WHERE ingredient_id IN (SELECT id FROM ingredients) "
          u"AND business_date BETWEEN ?1 AND ?2 GROUP BY ingredient_id"_s;
    struct Sums
    {
        qint64 n = 0, qty = 0, value = 0;
    };
    QHash<qint64, Sums> entered;
    for (const StockMovement &mv : std::as_const(inv.movements)) {
        Sums &sums = entered[mv.ingredientId];
        sums.n += 1;
        sums.qty += mv.qty;
        sums.value += mv.valueVnd;
    }
    RangeSpan span;
    for (const auto &row : db.select(everyKind, {from, to}).rows) {
        const qint64 ingredient = integerAt(row, 0);
        const Sums byHand = entered.value(ingredient);
        if (integerAt(row, 1) > byHand.n)
            inv.saleFlows.append(
                {ingredient, integerAt(row, 2) - byHand.qty, integerAt(row, 3) - byHand.value});
        span.firstId
            = span.count == 0 ? integerAt(row, 4) : std::min(span.firstId, integerAt(row, 4));
        span.lastId = std::max(span.lastId, integerAt(row, 5));
        span.count += integerAt(row, 1);
    }
    if (inv.saleFlows.isEmpty())
        return;
    static const QString sales
        = u"SELECT order_id AS o, product_id AS p, COALESCE(SUM(value_vnd),0) AS v "
          u"FROM stock_movements WHERE kind = "_s
        + QString::number(storedEnumIndex(StockKind::sale))
        + u" AND order_id IS NOT NULL AND product_id IS NOT NULL AND "_s;
    static const QString byIds = sales
        + u"id BETWEEN ?3 AND ?4 AND +business_date BETWEEN ?1 AND ?2 "
          u"GROUP BY order_id, product_id"_s;
    static const QString byDate = sales
        + u"ingredient_id IN (SELECT id FROM ingredients) AND business_date BETWEEN ?1 AND ?2 "
          u"GROUP BY order_id, product_id"_s;
    const SqlResult costs = span.readThroughIndex()
        ? db.select(byDate, {from, to})
        : db.select(byIds, {from, to, span.firstId, span.lastId});
    inv.saleCosts.reserve(costs.rows.size());
    for (const auto &row : costs.rows)
        inv.saleCosts.append({integerAt(row, 0), integerAt(row, 1), integerAt(row, 2)});
}

// Which movements were reversed, and which reversals of [from, to] take back a receipt or
// opening stock (Nhập counts those against their receipts), both from the reversals' own
// index: the reversed ids from it alone, since a movement of the range may be reversed on any
// later day; the range's reversals by their dates, each joined to what it reverses by id.
void readReversals(AppDatabase &db, const QString &from, const QString &to, InventoryInput &inv)
{
    static const QString reversed
        = u"SELECT reverses_id FROM stock_movements WHERE "_s + reversalCondition();
    for (const auto &row : db.select(reversed).rows)
        inv.reversedIds.insert(integerAt(row, 0));
    static const QString receiptReversals = u"SELECT r.id FROM stock_movements r "
                                            u"JOIN stock_movements m ON m.id = r.reverses_id "
                                            u"WHERE r."_s
        + reversalCondition() + u" AND r.business_date BETWEEN ?1 AND ?2 AND m.kind IN ("_s
        + QString::number(storedEnumIndex(StockKind::opening)) + u", "_s
        + QString::number(storedEnumIndex(StockKind::receive)) + u")"_s;
    for (const auto &row : db.select(receiptReversals, {from, to}).rows)
        inv.receiptReversalIds.insert(integerAt(row, 0));
}

} // namespace

InventoryInput loadInventory(AppDatabase &db, const QString &from, const QString &to,
    std::optional<QString> inventoryStart, InputForm form)
{
    InventoryInput inv;
    inv.inventoryStart = std::move(inventoryStart);
    inv.ingredients = db.ingredients().select().get();

    if (form == InputForm::complete) {
        readMovements(db, from, to, inv.movements);
    } else {
        readEnteredMovements(db, from, to, inv.movements);
        sumSaleMovements(db, from, to, inv);
    }
    readReversals(db, from, to, inv);

    // Summed from the (ingredient, date, quantity, value) index alone: one range of it per
    // ingredient, already in ingredient order, so neither the table nor a sort is touched.
    static const QString before
        = u"SELECT ingredient_id AS i, COALESCE(SUM(qty),0) AS q, COALESCE(SUM(value_vnd),0) AS v "
          u"FROM stock_movements WHERE ingredient_id IN (SELECT id FROM ingredients) "
          u"AND business_date < ?1 GROUP BY ingredient_id"_s;
    for (const auto &row : db.select(before, {from}).rows) {
        inv.qtyBefore.insert(integerAt(row, 0), integerAt(row, 1));
        inv.valueBefore.insert(integerAt(row, 0), integerAt(row, 2));
    }

    // The counts of the range, then all their lines in one read, grouped in memory.
    const auto &c = db.stockCounts();
    const QList<StockCount> counts
        = c.select().where(c.businessDate.isBetween(from, to)).orderBy({c.id.asc()}).get();
    if (!counts.isEmpty()) {
        static const QString lines
            = u"SELECT * FROM stock_count_lines WHERE count_id IN "
              u"(SELECT id FROM stock_counts WHERE business_date BETWEEN ?1 AND ?2) "
              u"ORDER BY count_id, id"_s;
        const QList<StockCountLine> all
            = db.stockCountLines().readRows(db.select(lines, {from, to}));
        QHash<qint64, QList<StockCountLine>> byCount;
        for (const StockCountLine &line : all)
            byCount[line.countId].append(line);
        for (const StockCount &count : counts) {
            for (const StockCountLine &line : byCount.value(count.id))
                inv.counts.append({count, line});
        }
    }

    for (const auto &row : db.select(u"SELECT DISTINCT product_id FROM recipe_lines"_s).rows)
        inv.recipeProductIds.insert(integerAt(row, 0));
    return inv;
}

} // namespace reports
