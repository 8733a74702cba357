#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The pictograms of the stock screens, drawn as outlines like the program's other icons.
enum class StockIcon {
    checkCircle,
    warning,
    info,
    addBox,
    sweep,
    plus,
    box,
    search,
    checklist,
    undo,
    calendar,
    trash,
    more,
};

QPixmap stockIconPixmap(StockIcon icon, int size, const QColor &colour, qreal pixelRatio = 2.0);
QIcon stockIcon(StockIcon icon, const QColor &colour, int size = 24);
