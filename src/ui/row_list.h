#pragma once

#include <QList>
#include <QListView>
#include <QMetaObject>

#include <functional>

class QAbstractItemView;
class QEvent;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// Keeps the rows of `list` (a list of rows one above the other, each as wide as the list)
// measured at the width they are shown at: whenever the width of its viewport changes — the
// window resized, the list first shown, or its vertical scroll bar coming or going — every row
// is measured again at the new width. A row whose text wraps onto more lines in less room grows
// with it instead of drawing over the next one, and no row stays wider than the list, which
// therefore never scrolls sideways.
void measureRowsAtViewportWidth(QListView *list);

// A list exactly as tall as all its rows, measured as measureRowsAtViewportWidth does, after
// every change of its model (whichever model it is given, at any time) or of its width, so that
// the page around it scrolls instead of the list: for a list under other content in one
// scrolling column. The wheel over it scrolls that page, and so does the keyboard moving its
// current row. Changes that come together (a model
// reset, then its rows' data) are laid out once, when the event loop next turns.
class FullHeightList : public QListView
{
public:
    explicit FullHeightList(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The list has nothing to scroll: the page around it scrolls to the row (scrollPageToRow),
    // so the row the keyboard moves to stays on screen.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    void layOutLater();

    QList<QMetaObject::Connection> modelConnections_;
    bool layoutQueued_ = false;
};

// Scrolls the page around `view` (the nearest scrolling area holding it) so that the part of
// `index`'s row the view shows is in sight, while the view has the focus: for a view inside a
// scrolling page, whose own scrolling cannot bring a row past the page's edge.
void scrollPageToRow(QAbstractItemView *view, const QModelIndex &index);

// The width a list's rows are shown at: the viewport's width of the view that asks (every row
// of a one-column list takes it whole). A delegate measures a row's height at this width, not
// at the option's rect: while the view lays its rows out it passes a rect that leaves room for
// a scroll bar of the style's default width, so a row measured there would be taller than it
// is drawn and leave a gap below it.
int shownRowWidth(const QStyleOptionViewItem &option);

// Draws the ring of the row the keyboard is on (the current row of a list that has the focus),
// over what the delegate drew: every list shows where the keyboard is.
void paintRowFocus(QPainter *painter, const QStyleOptionViewItem &option);

// A list's rows open by keyboard as by a click: arrows move the current row (the first as the
// list takes the focus), Enter opens it with `open`, and the menu key or Shift+F10 opens its
// menu with `menu` (when given; else `open`, for a row whose click opens its menu).
void openRowsByKeyboard(QAbstractItemView *view, std::function<void(const QModelIndex &)> open,
    std::function<void(const QModelIndex &)> menu = {});

// The rule that a click on a row acts on the row under the pointer at its press, in every list.
// Told every left-button press, double click and release to a list's viewport (`widget`): the
// press's row is noted, and the list does not scroll a held press's row into view. A double
// click or release that lands on another row than its press did, because the rows moved between
// the two (read anew, one added above, the list scrolled), must act on nothing: the function
// then returns true, having told the list of a release away from every row, so that it ends the
// press.
bool rowPressLeavesItsRow(QWidget *widget, QEvent *event);
