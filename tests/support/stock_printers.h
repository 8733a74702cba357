#pragma once

#include "domain/stock_costing.h"

#include <ostream>

// Failure messages show a balance by its fields.
inline void PrintTo(const StockBalance &b, std::ostream *out)
{
    *out << "{qty " << b.qty << ", value " << b.valueVnd << ", avg " << b.avgCostMilli << "}";
}
