#pragma once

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
inline constexpr std::array<LabelKey, labelKeyCount> allLabelKeys = [] {
    std::array<LabelKey, labelKeyCount> all {};
    for (int i = 0; i < labelKeyCount; ++i)
        all[i] = static_cast<LabelKey>(i);
    return all;
}();

// The key's value name ("menu", "kitchenTitle"), which names its member in the stored JSON.
QString labelKeyName(LabelKey key);

// The caption under which the labels editor shows the key's field.
QString labelKeyCaption(LabelKey key);
