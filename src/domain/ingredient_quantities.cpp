#include "domain/ingredient_quantities.h"

#include "domain/stock_costing.h"

#include <algorithm>

IngredientQuantities::IngredientQuantities(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        add(entry.ingredientId, entry.qty);
}

void IngredientQuantities::add(qint64 ingredientId, qint64 qty)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
        [&](const Entry &entry) { return entry.ingredientId == ingredientId; });
    if (found == entries_.end())
        entries_.append({ingredientId, qty});
    else
        found->qty = checkedAdd(found->qty, qty);
}

void IngredientQuantities::removeIf(const std::function<bool(qint64 qty)> &matches)
{
    entries_.removeIf([&](const Entry &entry) { return matches(entry.qty); });
}
