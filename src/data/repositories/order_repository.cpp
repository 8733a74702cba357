#include "data/repositories/order_repository.h"

OrderRepository::OrderRepository(const StoreContext &ctx)
    : cart_(ctx)
    , settlement_(ctx)
    , kitchen_(ctx)
    , history_(ctx)
{ }
