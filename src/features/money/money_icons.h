#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The pictograms of the money screens, drawn as outlines on the program's 24-unit grid.
enum class MoneyIcon {
    incomeArrow, // a circle with an arrow pointing down: money coming in
    expenseArrow, // a circle with an arrow pointing up: money going out
    minusCircle,
    plusCircle,
    plus,
    calendar,
    addPhoto,
    cancel,
    edit,
    eye,
    eyeOff,
    info,
    brokenImage,
};

QPixmap moneyIconPixmap(MoneyIcon icon, int size, const QColor &colour, qreal pixelRatio = 2.0);
QIcon moneyIcon(MoneyIcon icon, const QColor &colour, int size = 24);
