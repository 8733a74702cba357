/*
 * Collects stock postings into a WriteBatch, in two ways that differ in where the new balance is
 * worked out. Postings loads the balances first, computes in memory and queues finished figures,
 * so its caller can learn a value at once. PostingsInPlace queues SQL that computes when it runs,
 * and hands its batch to the caller to write. In both, the statements depend on the order in which
 * they were queued.
 */
#include "data/repositories/inventory_postings.h"

#include "data/db/app_database.h"
#include "data/repositories/inventory_detail.h"
#include "data/repositories/stock_costing_sql.h"

using inventory_detail::balanceColumns;
using inventory_detail::balanceOf;

InventoryRepository::Postings::Postings(
    const InventoryRepository &store, const QList<qint64> &ingredientIds)
    : store_(store)
{
    // With no ingredients there is nothing to read, and a later balance() call throws.
    if (ingredientIds.isEmpty())
        return;
    const auto &ingredients = store_.ctx_.db().ingredients();
    for (const Ingredient &row :
        ingredients.select().where(ingredients.id.isIn(ingredientIds)).get())
        balances_.insert(row.id, balanceOf(row));
}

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
    // balance() throws for an ingredient that was not loaded before anything is queued, so the
    // batch never holds half a posting.
    const StockBalance after = balanceAfter(balance(info.ingredientId), qtyChange, valueChange);
    const auto &ingredients = store_.ctx_.db().ingredients();
    ingredients.updateInto(batch_, balanceColumns(after), ingredients.id.equals(info.ingredientId));
    store_.ctx_.db().stockMovements().insertInto(
        batch_, store_.movementRow(info, qtyChange, valueChange));
    // The next posting starts from here: with 10 in stock, two postings of -4 leave 6 and then 2.
    balances_[info.ingredientId] = after;
}

qint64 InventoryRepository::Postings::postOut(const MovementInfo &info, qint64 qty)
{
    // Valued before post() moves the balance, since the value depends on the stock still there.
    const qint64 value = outValue(balance(info.ingredientId), qty);
    post(info, checkedNegate(qty), checkedNegate(value));
    return value;
}

void InventoryRepository::Postings::write() const
{
    store_.ctx_.db().writeBatch(batch_);
}

void InventoryRepository::PostingsInPlace::post(
    const MovementInfo &info, qint64 qtyChange, qint64 valueChange)
{
    store_.ctx_.db().stockMovements().insertInto(
        batch_, store_.movementRow(info, qtyChange, valueChange));
    // The placeholders follow the argument list: ?1 is the ingredient, ?2 the quantity and ?3 the
    // value.
    moveBalance(
        QStringLiteral("?2"), QStringLiteral("?3"), {info.ingredientId, qtyChange, valueChange});
}

void InventoryRepository::PostingsInPlace::postOut(const MovementInfo &info, qint64 qty)
{
    // The movement is written first and valued right after, from the balance it leaves: the
    // value of the ingredient's row before its own update.
    const qint64 qtyChange = checkedNegate(qty);
    // The 0 only holds the place until the next statement sets the value. That statement and the
    // balance update both find this row by last_insert_rowid(), so no other insert may come
    // between the three.
    store_.ctx_.db().stockMovements().insertInto(batch_, store_.movementRow(info, qtyChange, 0));
    const QString value = stock_costing_sql::outValue(QStringLiteral("?2"));
    batch_.add({QStringLiteral("UPDATE stock_movements SET value_vnd = -(SELECT ") + value
                       + QStringLiteral(" FROM ingredients WHERE id = ?1)"
                                        " WHERE id = last_insert_rowid()"),
                   {info.ingredientId, qty}},
        {QStringLiteral("stock_movements"), UpdateKind::update});
    moveBalance(QStringLiteral("-?2"),
        QStringLiteral("(SELECT value_vnd FROM stock_movements WHERE id = last_insert_rowid())"),
        {info.ingredientId, qty});
}

void InventoryRepository::PostingsInPlace::moveBalance(
    const QString &qtyChange, const QString &valueChange, const SqlArgs &args)
{
    batch_.add({stock_costing_sql::balanceAfterUpdate(qtyChange, valueChange), args},
        {QStringLiteral("ingredients"), UpdateKind::update});
}
