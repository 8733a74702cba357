#pragma once

#include "domain/enum_values.h"

#include <QString>

#include <array>

// The twenty words of the shop's vocabulary, in the order of the labels editor's fields and
// of the stored JSON.
enum class LabelKey {
    menu,
    product,
    category,
    table,
    addItem,
    kitchenTicket,
    kitchen,
    kitchenShort,
    ticket,
    kitchenWho,
    kitchenTitle,
    kitchenSupplement,
    kitchenDocName,
    option,
    optionHint,
    ingredient,
    recipe,
    tableExample,
    reportProductsTab,
    reportTablesTab,
};

inline constexpr int labelKeyCount = 20;

// Every key, in order.
inline constexpr auto allLabelKeys = enumValues<LabelKey, labelKeyCount>();

// The key's value name ("menu", "kitchenTitle"), which names its member in the stored JSON.
QString labelKeyName(LabelKey key);

// The caption under which the labels editor shows the key's field.
QString labelKeyCaption(LabelKey key);
