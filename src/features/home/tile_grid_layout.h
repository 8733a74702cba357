#pragma once

#include "ui/item_list_layout.h"

#include <QSize>

// The home screen's grid of equal tiles. The tiles take the largest size between `smallest` and
// `largest` (same shape) at which they all fit the space given, in the fewest rows that allows,
// and the grid is centred in that space. Where even the smallest tiles do not fit, it keeps
// that size in as many columns as the width holds and asks for the height it needs, so the page
// scrolls.
class TileGridLayout : public ItemListLayout
{
public:
    TileGridLayout(QWidget *parent, QSize smallest, QSize largest, int spacing);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // How the tiles are placed in an area of `area`: the tile size and the number of columns.
    struct Arrangement
    {
        QSize tile;
        int columns = 1;
    };
    Arrangement arrangementFor(QSize area) const;

private:
    int rowsFor(int columns) const;
    int heightOf(int rows, int tileHeight) const;
    int columnsThatFit(int width) const;

    QSize smallest_;
    QSize largest_;
};
