/*
 * Lays out equal tiles as large as the area allows. arrangementFor() picks tile size and columns,
 * and setGeometry() places the items from that. heightForWidth() reckons with the smallest tiles,
 * so the page is asked for the least height that works and any surplus goes into larger tiles.
 */
#include "features/home/tile_grid_layout.h"

#include <QWidget>

#include <algorithm>
#include <optional>

TileGridLayout::TileGridLayout(QWidget *parent, QSize smallest, QSize largest, int spacing)
    : ItemListLayout(parent, spacing)
    , smallest_(smallest)
    , largest_(largest)
{ }

int TileGridLayout::rowsFor(int columns) const
{
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. `columns` must be at least 1.
    return (count() + columns - 1) / columns;
}

int TileGridLayout::heightOf(int rows, int tileHeight) const
{
    return rows <= 0 ? 0 : rows * tileHeight + (rows - 1) * spacing();
}

int TileGridLayout::columnsThatFit(int width) const
{
    // The last column has no gap after it, so one gap is added to the width before dividing. With
    // 180 px tiles and 16 px gaps, 600 px gives 616 / 196 = 3 columns.
    const int columns = (width + spacing()) / (smallest_.width() + spacing());
    // A width too narrow for one tile still gives one column, and the inner max keeps the bounds
    // valid when the layout is empty.
    return std::clamp(columns, 1, std::max(1, count()));
}

TileGridLayout::Arrangement TileGridLayout::arrangementFor(QSize area) const
{
    const int tiles = count();
    if (tiles == 0)
        return {smallest_, 1};
    // The largest tile that fits wins; among equal sizes, the fewest rows, then the fewest
    // columns that still hold every tile in those rows (a balanced grid).
    std::optional<Arrangement> best;
    int bestRows = 0;
    for (int columns = 1; columns <= tiles; ++columns) {
        // Example with 8 tiles from 180x140 to 288x224, gaps of 16 and an area of 800x600: 3
        // columns give 256x199 tiles, but three rows need 629 px. 4 columns give 188x146 in two
        // rows, 308 px, which fits. 5 columns leave 147 px and end the loop.
        const int fitWidth = (area.width() - (columns - 1) * spacing()) / columns;
        const int width = std::min(largest_.width(), fitWidth);
        // More columns only make the tiles narrower, so no later count can fit either.
        if (width < smallest_.width())
            break;
        const int height = width * smallest_.height() / smallest_.width();
        const int rows = rowsFor(columns);
        if (heightOf(rows, height) > area.height())
            continue;
        const bool larger = !best || width > best->tile.width();
        const bool sameButFewerRows = best && width == best->tile.width() && rows < bestRows;
        if (larger || sameButFewerRows) {
            // Takes the fewest columns that keep the same number of rows: 6 tiles found at 4
            // columns need two rows, so they are set as 3 and 3 instead of 4 and 2.
            best = Arrangement {QSize(width, height), (tiles + rows - 1) / rows};
            bestRows = rows;
        }
    }
    if (best)
        return *best;
    // Same column count as in heightForWidth(), so the height asked for matches what is laid out.
    return {smallest_, columnsThatFit(area.width())};
}

int TileGridLayout::heightForWidth(int width) const
{
    return heightOf(rowsFor(columnsThatFit(width)), smallest_.height());
}

QSize TileGridLayout::minimumSize() const
{
    return count() == 0 ? QSize() : smallest_;
}

QSize TileGridLayout::sizeHint() const
{
    const int columns = std::max(1, count());
    return {columns * smallest_.width() + (columns - 1) * spacing(), smallest_.height()};
}

void TileGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const Arrangement arrangement = arrangementFor(rect.size());
    const int columns = arrangement.columns;
    const int rows = rowsFor(columns);
    const QSize tile = arrangement.tile;
    const int gridWidth = columns * tile.width() + (columns - 1) * spacing();
    // An area smaller than the grid gives an offset of 0, so the overflow runs off the far edge
    // and not the near one.
    const int left = rect.left() + std::max(0, (rect.width() - gridWidth) / 2);
    const int top = rect.top() + std::max(0, (rect.height() - heightOf(rows, tile.height())) / 2);
    for (int i = 0; i < count(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // The last row, when shorter, is centred under the others.
        const int inRow = std::min(columns, count() - row * columns);
        // Shifts by half a step for each missing tile: 3 tiles in a 4-column grid with a step of
        // 204 px move right by 102.
        const int rowLeft = left + (columns - inRow) * (tile.width() + spacing()) / 2;
        itemAt(i)->setGeometry(QRect(QPoint(rowLeft + column * (tile.width() + spacing()),
                                            top + row * (tile.height() + spacing())),
            tile));
    }
}
