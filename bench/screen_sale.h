#pragma once

#include "data/repositories/order_repository.h"

#include <cstddef>
#include <vector>

// One sale through the stores as the sales screen makes it: the first tap opens a take-away
// order with its line, each further tap adds one, and the total is paid in cash.
inline void sellAsTheSalesScreen(OrderRepository &orders, const std::vector<Product> &taps)
{
    qint64 total = 0;
    for (const Product &product : taps)
        total += product.priceVnd;
    const qint64 id = orders.openTakeawayWith(taps.front(), std::nullopt);
    for (std::size_t k = 1; k < taps.size(); ++k)
        orders.addItem(id, taps[k], std::nullopt);
    orders.pay(id, total, PaymentMethod::cash);
}
