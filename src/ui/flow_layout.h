#pragma once

#include "ui/item_list_layout.h"

// Lays its items out in a row that wraps onto the next line when the width runs out; items of
// one line are centred vertically on that line.
class FlowLayout : public ItemListLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect &rect, bool apply) const;
};
