#include "data/repositories/inventory_postings.h"

#include "data/db/app_database.h"
#include "data/repositories/inventory_detail.h"

using inventory_detail::balanceColumns;
using inventory_detail::balanceOf;

InventoryRepository::Postings::Postings(
    const InventoryRepository &store, const QList<qint64> &ingredientIds)
    : store_(store)
{
    if (ingredientIds.isEmpty())
        return;
    const auto &ingredients = store_.ctx_.db().ingredients();
    for (const Ingredient &row :
        ingredients.select().where(ingredients.id.isIn(ingredientIds)).get())
        rows_.insert(row.id, row);
}

const Ingredient &InventoryRepository::Postings::row(qint64 ingredientId) const
{
    const auto found = rows_.constFind(ingredientId);
    if (found == rows_.cend())
        throw SingleRowError(store_.ctx_.db().ingredients().sqlName(), 0);
    return *found;
}

void InventoryRepository::Postings::post(
    const MovementInfo &info, qint64 qtyChange, qint64 valueChange)
{
    Ingredient &current = rows_[row(info.ingredientId).id];
    const StockBalance after = balanceAfter(balanceOf(current), qtyChange, valueChange);
    const auto &ingredients = store_.ctx_.db().ingredients();
    ingredients.updateInto(batch_, balanceColumns(after), ingredients.id.equals(current.id));
    store_.ctx_.db().stockMovements().insertInto(
        batch_, store_.movementRow(info, qtyChange, valueChange));
    current.stockQty = after.qty;
    current.stockValueVnd = after.valueVnd;
    current.avgCostMilli = after.avgCostMilli;
}

qint64 InventoryRepository::Postings::postOut(const MovementInfo &info, qint64 qty)
{
    const qint64 value = outValue(balanceOf(row(info.ingredientId)), qty);
    post(info, checkedNegate(qty), checkedNegate(value));
    return value;
}

void InventoryRepository::Postings::write() const
{
    store_.ctx_.db().writeBatch(batch_);
}
