#pragma once

#include "data/db/tables/table_classes.h"

#include <QList>

// One order with its lines in id order, as the order detail and printing read it.
struct OrderWithItems
{
    CafeOrder order;
    QList<OrderItem> items;

    friend bool operator==(const OrderWithItems &, const OrderWithItems &) = default;
};
