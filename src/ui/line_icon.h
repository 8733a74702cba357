#pragma once

#include <QColor>
#include <QPixmap>

#include <functional>

class QPainter;

// The canvas every icon of the program is drawn on: a transparent square of `size` pixels (at
// `pixelRatio`) whose painter works in a 24-unit grid with round-capped outlines 1.8 units wide
// in `colour` and no fill, so icons follow the theme and stay sharp without image files.
QPixmap lineIconPixmap(
    int size, const QColor &colour, qreal pixelRatio, const std::function<void(QPainter &)> &draw);
