#pragma once

#include "data/reports/report_input.h"

class AppDatabase;

namespace reports {

// The stock side of a report request: ingredients, the range's movements, the sums before
// the range, the range's stock counts with their lines and the products with a recipe.
// A fixed number of statements for any range. `inventoryStart` is the setting read with the
// others.
InventoryInput loadInventory(AppDatabase &db, const QString &from, const QString &to,
    std::optional<QString> inventoryStart, InputForm form = InputForm::complete);

} // namespace reports
