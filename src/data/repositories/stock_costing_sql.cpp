/*
 * Builds SQL text for stock costing; nothing here runs a query. Small helpers wrap, add and divide
 * expressions, and the two public functions nest them into larger ones. Arguments are pasted in as
 * text, so the helpers put them in parentheses to keep operator precedence, and an expression that
 * a template uses twice appears twice in the SQL.
 */
#include "data/repositories/stock_costing_sql.h"

namespace stock_costing_sql {

namespace {

const QString qtyColumn = QStringLiteral("stock_qty");
const QString valueColumn = QStringLiteral("stock_value_vnd");
const QString avgColumn = QStringLiteral("avg_cost_milli");

QString parenthesised(const QString &expression)
{
    return u'(' + expression + u')';
}

// SQLite turns an integer sum or product that leaves 64 bits into a real: such a result
// becomes NULL instead of a rounded number.
QString integerOrNull(const QString &expression)
{
    const QString e = parenthesised(expression);
    return QStringLiteral("(CASE WHEN typeof(%1) = 'integer' THEN %1 END)").arg(e);
}

QString sum(const QString &a, const QString &b)
{
    return parenthesised(a + QStringLiteral(" + ") + b);
}

// roundDiv(a, b) for b > 0: halves away from zero.
QString roundDiv(const QString &a, const QString &b)
{
    const QString pa = parenthesised(a);
    const QString pb = parenthesised(b);
    // SQLite truncates integer division, so half the divisor is added to the absolute value first
    // and the sign is put back after. For -1500 / 1000: (3000 + 1000) / 2000 = 2, giving -2.
    return QStringLiteral("(CASE WHEN %1 < 0 THEN -1 ELSE 1 END * ((2 * abs(%1) + %2) / (2 * %2)))")
        .arg(pa, pb);
}

QString roundDivProduct(const QString &x, const QString &y, const QString &b)
{
    return roundDiv(parenthesised(x) + QStringLiteral(" * ") + parenthesised(y), b);
}

} // namespace

QString outValue(const QString &qty)
{
    const QString q = parenthesised(qty);
    // The first branch catches an empty or negative stock, so the second never divides by zero.
    // Taking the whole stock yields its exact value. With 3 units worth 10000 and an average of
    // 3333333, taking 2 gives 6667 and taking 5 gives 10000 + 6667.
    return integerOrNull(
        QStringLiteral("CASE WHEN %1 <= 0 THEN %3 WHEN %2 <= %1 THEN %4 ELSE %5 END")
            .arg(qtyColumn, q, roundDivProduct(q, avgColumn, QStringLiteral("1000")),
                roundDivProduct(q, valueColumn, qtyColumn),
                sum(valueColumn,
                    roundDivProduct(q + QStringLiteral(" - ") + qtyColumn, avgColumn,
                        QStringLiteral("1000")))));
}

QString balanceAfterUpdate(const QString &qtyChange, const QString &valueChange)
{
    // Innermost the sums, then the rule's results from them, then each kept only as an integer.
    const QString sums = QStringLiteral("SELECT %1 AS q, %2 AS v, %3 AS a FROM ingredients"
                                        " WHERE id = ?1")
                             .arg(sum(qtyColumn, parenthesised(qtyChange)),
                                 sum(valueColumn, parenthesised(valueChange)), avgColumn);
    // A negative balance is valued at the kept average: q = -2 with a = 3333333 gives nv = -6667.
    // The average is recomputed only when quantity and value are both positive, which also keeps
    // the divisor q above zero.
    const QString rule
        = QStringLiteral("SELECT q, CASE WHEN q > 0 THEN v WHEN q = 0 THEN 0 ELSE %1 END AS nv,"
                         " CASE WHEN q > 0 AND v > 0 THEN %2 ELSE a END AS na FROM (%3)")
              .arg(
                  roundDivProduct(QStringLiteral("q"), QStringLiteral("a"), QStringLiteral("1000")),
                  roundDivProduct(QStringLiteral("v"), QStringLiteral("1000"), QStringLiteral("q")),
                  sums);
    return QStringLiteral("UPDATE ingredients SET (%1, %2, %3) = (SELECT %4, %5, %6 FROM (%7))"
                          " WHERE id = ?1")
        .arg(qtyColumn, valueColumn, avgColumn, integerOrNull(QStringLiteral("q")),
            integerOrNull(QStringLiteral("nv")), integerOrNull(QStringLiteral("na")), rule);
}

} // namespace stock_costing_sql
