#pragma once

#include "data/db/write_batch.h"
#include "data/repositories/inventory_repository.h"
#include "domain/stock_costing.h"

#include <QHash>

// The postings of one operation that needs no movement id back: the balances of its
// ingredients are read at once, each posting moves its ingredient's balance in memory as
// post() moves the stored one (the same rule, in the same order, so two postings of one
// ingredient see each other), and the balance updates and movement rows are written at the
// end, in posting order, as one batch. Like post(), it takes its caller's open transaction,
// which must roll back a batch that failed part of the way.
class InventoryRepository::Postings
{
public:
    // Reads the balances of `ingredientIds` (repeats allowed).
    Postings(const InventoryRepository &store, const QList<qint64> &ingredientIds);

    // The ingredient's balance as the postings so far left it. Throws SingleRowError when
    // the ingredient has no row, as reading it alone would.
    const StockBalance &balance(qint64 ingredientId) const;

    // As post(): a movement of these changes, and the balance moved by them.
    void post(const MovementInfo &info, qint64 qtyChange, qint64 valueChange);
    // As postOut(): takes `qty` out at the stock's current value; returns that value.
    qint64 postOut(const MovementInfo &info, qint64 qty);

    // For other rows of the operation, written in their place among the postings.
    WriteBatch &batch() { return batch_; }

    // Writes the batch.
    void write() const;

private:
    const InventoryRepository &store_;
    QHash<qint64, StockBalance> balances_;
    WriteBatch batch_;
};

// The postings of a payment's deduction or a void's return. Each movement and its
// ingredient's new balance are written by statements that compute them from the balance as it
// stands when they run (stock_costing_sql.h), so nothing reads the balances beforehand and
// another till's sale of the same ingredient between the read and the write changes nothing
// this one relied on. Two postings of one ingredient run one after the other, the second on
// the balance the first left. An ingredient without a row fails a movement taken out at its
// value. Written as one batch, in posting order, in its caller's open transaction.
class InventoryRepository::PostingsInPlace
{
public:
    explicit PostingsInPlace(const InventoryRepository &store)
        : store_(store)
    { }

    // A movement of these known changes, and the balance moved by them (balanceAfter).
    void post(const MovementInfo &info, qint64 qtyChange, qint64 valueChange);
    // Takes `qty` (> 0) out at the stock's value when the write runs (outValue).
    void postOut(const MovementInfo &info, qint64 qty);

    const WriteBatch &batch() const { return batch_; }

private:
    // The ingredient ?1's balance moved by these expressions over `args`.
    void moveBalance(const QString &qtyChange, const QString &valueChange, const SqlArgs &args);

    const InventoryRepository &store_;
    WriteBatch batch_;
};
