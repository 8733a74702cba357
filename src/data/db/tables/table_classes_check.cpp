// Compiles the table classes once inside the library, so that a fault in the generated
// classes shows here rather than in the first store that includes them.
#include "data/db/tables/table_classes.h"

static_assert(std::tuple_size_v<decltype(Category::members())> == 4);
static_assert(std::tuple_size_v<decltype(CafeOrder::members())> == 27);
static_assert(std::tuple_size_v<decltype(OrderItem::members())> == 10);
