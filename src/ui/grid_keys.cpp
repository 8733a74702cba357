/*
 * Turns an unmodified Up or Down press on a watched tile into a focus move, working from the
 * tiles' current geometry rather than stored rows and columns. The filter picks the direction,
 * then tileBelowOrAbove searches twice: for the nearest row, then for the closest column in it.
 * Deleted tiles stay listed as null pointers and are skipped.
 */
#include "ui/grid_keys.h"

#include "ui/tab_order.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

void GridKeys::watch(QWidget *tile)
{
    tiles_.append(tile);
    tile->installEventFilter(this);
}

bool GridKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const int direction = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
    if (direction == 0)
        return false;
    if (QWidget *target = tileBelowOrAbove(static_cast<QWidget *>(watched), direction))
        target->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // At the first or last row there is nothing further: the focus stays.
    return true;
}

QWidget *GridKeys::tileBelowOrAbove(const QWidget *from, int direction) const
{
    // Geometry is relative to the parent, so centres compare correctly only between tiles sharing
    // one.
    const QPoint centre = from->geometry().center();
    const int halfRow = from->height() / 2;
    // How far below (or above) `tile` stands; none when it is in the same row or on the other side.
    const auto rowDistance = [&](const QWidget *tile) -> std::optional<int> {
        if (!tile || tile == from || !takesTabFocus(tile))
            return std::nullopt;
        const int distance = (tile->geometry().center().y() - centre.y()) * direction;
        // From a tile 100 high, a centre 50 further on still counts as the same row; 51 is
        // another.
        return distance > halfRow ? std::optional(distance) : std::nullopt;
    };
    std::optional<int> nearestRow;
    for (const QPointer<QWidget> &tile : tiles_) {
        if (const std::optional<int> distance = rowDistance(tile))
            nearestRow = std::min(nearestRow.value_or(*distance), *distance);
    }
    if (!nearestRow)
        return nullptr;
    QWidget *best = nullptr;
    int bestColumn = std::numeric_limits<int>::max();
    for (const QPointer<QWidget> &tile : tiles_) {
        const std::optional<int> distance = rowDistance(tile);
        // With the nearest row at 110 and halfRow 50, tiles up to 160 away belong to it.
        if (!distance || *distance - *nearestRow > halfRow)
            continue;
        const int column = std::abs(tile->geometry().center().x() - centre.x());
        // Strictly less, so of two equally near columns the tile watched first wins.
        if (column < bestColumn) {
            best = tile;
            bestColumn = column;
        }
    }
    return best;
}
