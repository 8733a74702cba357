#include "data/reports/inventory_report_reads.h"

#include "data/db/app_database.h"
#include "data/reports/report_texts.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

qint64 integerAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto *n = std::get_if<qint64>(&row.at(i)))
        return *n;
    return 0;
}

std::optional<qint64> optionalIntegerAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return integerAt(row, i);
}

QString textAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto *s = std::get_if<QString>(&row.at(i)))
        return *s;
    return {};
}

std::optional<QString> optionalTextAt(const QList<SqlValue> &row, qsizetype i)
{
    if (isNull(row.at(i)))
        return std::nullopt;
    return textAt(row, i);
}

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
    m.createdBy = optionalIntegerAt(row, 7);
    m.createdByName = optionalTextAt(row, 8);
    m.supplier = optionalTextAt(row, 9);
    m.packName = optionalTextAt(row, 10);
    m.note = optionalTextAt(row, 11);
    m.orderId = optionalIntegerAt(row, 12);
    m.productId = optionalIntegerAt(row, 13);
    m.reversesId = optionalIntegerAt(row, 14);
    m.countId = optionalIntegerAt(row, 15);
    return m;
}

// The movements of [from, to] by id. A short range goes through the (ingredient, date)
// index, one range per ingredient; a long one is a share of the table big enough that one
// pass over it in id order is faster, read in pages of rowids so that the rows in transit
// stay small.
void readMovements(
    AppDatabase &db, const QString &from, const QString &to, QList<StockMovement> &out)
{
    static const QString columns
        = u"SELECT id, ingredient_id, kind, qty, value_vnd, business_date, created_at, "
          u"created_by, created_by_name, supplier, pack_name, note, order_id, product_id, "
          u"reverses_id, count_id FROM stock_movements "_s;
    constexpr qint64 shortRangeDays = 62;
    constexpr qint64 pageRows = 100'000;
    if (dateOf(from).daysTo(dateOf(to)) < shortRangeDays) {
        static const QString indexed = columns
            + u"WHERE ingredient_id IN (SELECT id FROM ingredients) "
              u"AND business_date BETWEEN ?1 AND ?2 ORDER BY id"_s;
        const SqlResult result = db.select(indexed, {from, to});
        out.reserve(result.rows.size());
        for (const auto &row : result.rows)
            out.append(movementOf(row));
        return;
    }
    static const QString paged = columns
        + u"WHERE id > ?3 AND +business_date BETWEEN ?1 AND ?2 ORDER BY id LIMIT ?4"_s;
    qint64 after = 0;
    for (;;) {
        const SqlResult page = db.select(paged, {from, to, after, pageRows});
        for (const auto &row : page.rows)
            out.append(movementOf(row));
        if (page.rows.size() < pageRows)
            return;
        after = out.last().id;
    }
}

} // namespace

InventoryInput loadInventory(AppDatabase &db, const QString &from, const QString &to,
    std::optional<QString> inventoryStart)
{
    InventoryInput inv;
    inv.inventoryStart = std::move(inventoryStart);
    inv.ingredients = db.ingredients().select().get();

    readMovements(db, from, to, inv.movements);

    static const QString before
        = u"SELECT ingredient_id AS i, COALESCE(SUM(qty),0) AS q, COALESCE(SUM(value_vnd),0) AS v "
          u"FROM stock_movements WHERE business_date < ?1 GROUP BY +ingredient_id"_s;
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
