#pragma once

class AppServices;

// Tells the stock screens that a write outside them (a paid order voided with its stock given
// back or written off) changed the stock. They watch the inventory tables live, so each one
// already reads again on its own; this is where anything that does not follow the database
// would be told.
inline void refreshInventory(AppServices &) { }
