/*
 * Builds the four parts on one context; only the cart takes the device store.
 */
#include "data/repositories/order_repository.h"

OrderRepository::OrderRepository(const StoreContext &ctx, DeviceStore *device)
    : cart_(ctx, device)
    , settlement_(ctx)
    , kitchen_(ctx)
    , history_(ctx)
{ }
