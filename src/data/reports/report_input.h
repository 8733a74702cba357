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

// The sale movements and their returns of one ingredient, summed.
struct SaleFlow
{
    qint64 ingredientId = 0;
    qint64 qty = 0;
    qint64 valueVnd = 0;
};

// The sale movements (not their returns) of one order and product, their values summed.
struct SaleCost
{
    qint64 orderId = 0;
    qint64 productId = 0;
    qint64 valueVnd = 0;
};

// How a report input holds what the tables only sum, or find again elsewhere in the input.
enum class InputForm {
    // Every sale movement as a row in InventoryInput::movements; each shift with all its
    // orders.
    complete,
    // The sale movements summed by the database into InventoryInput::saleFlows and
    // saleCosts; each shift with only its orders dated outside the range, those of the range
    // being in ReportInput::paid and voided already (a year holds each order once).
    compact,
};

struct InventoryInput
{
    std::optional<QString> inventoryStart; // yyyy-MM-dd from which payments deduct stock
    QList<Ingredient> ingredients; // every ingredient, hidden ones included
    // The range's movements, by id; created_by, reverses_id and count_id are not read, nor
    // the texts of sale movements.
    QList<StockMovement> movements;
    // The range's sale movements and their returns, already summed by the database, when
    // they were not read as rows into `movements` (a busy year holds about a million of
    // them, and no table lists one). Every builder counts a sum here exactly as it counts
    // the movements it sums; both are empty when the sales are in `movements`.
    QList<SaleFlow> saleFlows; // by ingredient
    QList<SaleCost> saleCosts; // the sales that carry an order and a product
    QSet<qint64> reversedIds; // ids of the movements a person entered that were reversed
    QSet<qint64> receiptReversalIds; // ids of the reversals of receipts and opening stock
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
    // How `shifts` and `inventory` hold their rows; the tables read either form alike
    // (see WholeShifts for the shifts).
    InputForm form = InputForm::complete;
    MoneyInput money;
    InventoryInput inventory;
    LabelSet labels;
};
