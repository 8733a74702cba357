#pragma once

#include "data/db/tables/table_classes.h"
#include "data/reports/money_book_rules.h"
#include "data/repositories/shift_summary.h"
#include "domain/label_set.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One line of a paid order of the range.
struct SoldItem
{
    qint64 orderId = 0;
    std::optional<qint64> productId; // none when the line has no product
    QString name; // the product name printed on the line
    // The product's current category; none when the line has no product or the product or
    // its category row is gone.
    std::optional<QString> category;
    qint64 qty = 0;
    qint64 lineTotal = 0; // before the order's discount
};

// An active product as the menu holds it now.
struct ProductRef
{
    QString name;
    QString category;
    qint64 priceVnd = 0;
};

struct MoneyInput
{
    QList<MoneyEntry> entries; // the range's vouchers, voided ones included, by date then id
    QHash<qint64, QString> categoryNames; // every category, active or hidden
    OpeningBalances opening;
    // Net flow per source from the book's start to the day before `from`; empty unless the
    // start date lies before `from`.
    QMap<MoneySource, qint64> netBefore;
    QString prevFrom;
    QString prevTo;
    qint64 prevRevenue = 0;
    qint64 prevIncome = 0;
    QMap<QString, qint64> prevExpenseByCategory; // by category name
};

// One line of a stock count of the range, with its count.
struct CountRow
{
    StockCount count;
    StockCountLine line;
};

struct InventoryInput
{
    std::optional<QString> inventoryStart; // yyyy-MM-dd from which payments deduct stock
    QList<Ingredient> ingredients; // every ingredient, hidden ones included
    // The range's movements, by id; created_by, reverses_id and count_id are not read, nor
    // the texts of sale movements.
    QList<StockMovement> movements;
    QSet<qint64> reversedIds; // ids of the movements a person entered that were reversed
    QHash<qint64, qint64> qtyBefore; // ingredient id → quantity before `from`
    QHash<qint64, qint64> valueBefore; // ingredient id → value before `from`
    QList<CountRow> counts;
    QSet<qint64> recipeProductIds;
};

// Everything the 36 report tables read, loaded once per request and shared read-only by
// every builder.
struct ReportInput
{
    QString from;
    QString to;
    QList<CafeOrder> paid; // paid orders of the range, by created_at then id
    QList<CafeOrder> voided; // voided orders of the range, same order
    QList<SoldItem> items; // lines of the paid orders, by line id
    QList<ProductRef> products; // active products, by category order, product order, name
    QHash<qint64, QString> tableLabels; // every dining table
    QList<qint64> activeTableIds;
    QList<ShiftSummary> shifts; // shifts opened in the range, newest first
    MoneyInput money;
    InventoryInput inventory;
    LabelSet labels;
};
