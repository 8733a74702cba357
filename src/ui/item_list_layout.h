#pragma once

#include <QLayout>
#include <QList>

// A layout that keeps its items in a list of its own, in the order they were added, and
// deletes those still held when it goes; subclasses only measure and place them. Starts with
// no margins and `spacing` between items.
class ItemListLayout : public QLayout
{
public:
    explicit ItemListLayout(QWidget *parent = nullptr, int spacing = 8);
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    // The item at `index`, no longer held, or null outside the list.
    QLayoutItem *takeAt(int index) override;

protected:
    const QList<QLayoutItem *> &items() const { return items_; }

private:
    QList<QLayoutItem *> items_;
};
