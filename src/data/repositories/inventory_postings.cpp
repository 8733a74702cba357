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
        balances_.insert(row.id, balanceOf(row));
}

InventoryRepository::Postings::Postings(
    const InventoryRepository &store, QHash<qint64, StockBalance> balances)
    : store_(store)
    , balances_(std::move(balances))
{ }

const StockBalance &InventoryRepository::Postings::balance(qint64 ingredientId) const
{
    const auto found = balances_.constFind(ingredientId);
    if (found == balances_.cend())
        throw SingleRowError(store_.ctx_.db().ingredients().sqlName(), 0);
    return *found;
}

void InventoryRepository::Postings::post(
    const MovementInfo &info, qint64 qtyChange, qint64 valueChange)
{
    const StockBalance after = balanceAfter(balance(info.ingredientId), qtyChange, valueChange);
    const auto &ingredients = store_.ctx_.db().ingredients();
    ingredients.updateInto(batch_, balanceColumns(after), ingredients.id.equals(info.ingredientId));
    store_.ctx_.db().stockMovements().insertInto(
        batch_, store_.movementRow(info, qtyChange, valueChange));
    balances_[info.ingredientId] = after;
}

qint64 InventoryRepository::Postings::postOut(const MovementInfo &info, qint64 qty)
{
    const qint64 value = outValue(balance(info.ingredientId), qty);
    post(info, checkedNegate(qty), checkedNegate(value));
    return value;
}

void InventoryRepository::Postings::write() const
{
    store_.ctx_.db().writeBatch(batch_);
}
