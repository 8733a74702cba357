#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Arrow keys on a grid of tiles move by row and column: Up and Down go to the tile above or
// below (the nearest one in the row above or below), where they would otherwise go to the
// previous or next tile in reading order; Left and Right keep going along the row and on to the
// next one.
class GridKeys : public QObject
{
public:
    using QObject::QObject;

    // Makes `tile` one of the grid's tiles.
    void watch(QWidget *tile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *tileBelowOrAbove(const QWidget *from, int direction) const;

    QList<QPointer<QWidget>> tiles_;
};
