#include "data/reports/inventory_report_reads.h"

#include "data/db/app_database.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

qint64 integerAt(const QList<SqlValue> &row, qsizetype i)
{
    if (const auto *n = std::get_if<qint64>(&row.at(i)))
        return *n;
    return 0;
}

} // namespace

InventoryInput loadInventory(AppDatabase &db, const QString &from, const QString &to,
    std::optional<QString> inventoryStart)
{
    InventoryInput inv;
    inv.inventoryStart = std::move(inventoryStart);
    inv.ingredients = db.ingredients().select().get();

    const auto &m = db.stockMovements();
    inv.movements
        = m.select().where(m.businessDate.isBetween(from, to)).orderBy({m.id.asc()}).get();

    static const QString before
        = u"SELECT ingredient_id AS i, COALESCE(SUM(qty),0) AS q, COALESCE(SUM(value_vnd),0) AS v "
          u"FROM stock_movements WHERE business_date < ?1 GROUP BY ingredient_id"_s;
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
