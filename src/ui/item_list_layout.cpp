/*
 * Owns its items until takeAt gives one up; the destructor drains the list through it, stopping at
 * the null an empty list returns.
 */
#include "ui/item_list_layout.h"

ItemListLayout::ItemListLayout(QWidget *parent, int spacing)
    : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
