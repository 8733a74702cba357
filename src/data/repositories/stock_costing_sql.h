#pragma once

#include <QString>

// The costing rules of stock_costing.h written over an ingredient row's stored balance
// (stock_qty, stock_value_vnd, avg_cost_milli), so that the statement that writes a movement's
// value or a new balance computes it from the balance as it stands when that statement runs.
// Two tills taking out the same ingredient then each move the balance as the other left it,
// and neither reads it first: a payment's checks never depend on other payments of the same
// ingredient. The arithmetic is that of the C++ rules, result for result, with one difference:
// SQLite holds a product in 64 bits where the rules hold it in 128, so a product beyond 9·10^18
// (a stock worth thousands of times any shop's) makes the expression NULL, as does a sum past
// 64 bits. The balance and value columns (NOT NULL) refuse it: the write fails, as the rules'
// overflow does, and nothing corrupt is stored.
namespace stock_costing_sql {

// What taking `qty` units out of the row's balance is worth (outValue). `qty` is an SQL
// expression (a parameter) giving a positive integer.
QString outValue(const QString &qty);

// The UPDATE that moves ingredient ?1's balance by a movement of `qtyChange` units worth
// `valueChange` đồng (balanceAfter). Both are SQL expressions (parameters, or expressions over
// the ingredient's row as it was, such as outValue), each computed once.
QString balanceAfterUpdate(const QString &qtyChange, const QString &valueChange);

} // namespace stock_costing_sql
