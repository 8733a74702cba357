#pragma once

#include <QList>

#include <functional>

// Quantities per ingredient, kept in the order in which each ingredient first appeared: the
// shape of a recipe as it is saved and as a sale deducts it.
class IngredientQuantities
{
public:
    struct Entry
    {
        qint64 ingredientId = 0;
        qint64 qty = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    IngredientQuantities() = default;
    IngredientQuantities(std::initializer_list<Entry> entries);

    // Adds `qty` to the ingredient's entry, or appends an entry when it has none. Throws
    // std::overflow_error when the sum leaves 64 bits.
    void add(qint64 ingredientId, qint64 qty);
    // Drops every entry whose quantity matches.
    void removeIf(const std::function<bool(qint64 qty)> &matches);

    const QList<Entry> &entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    friend bool operator==(const IngredientQuantities &, const IngredientQuantities &) = default;

private:
    QList<Entry> entries_;
};
