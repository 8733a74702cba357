#pragma once

#include "features/sales/sales_models.h"

#include <QListView>

#include <optional>

// The cart's lines, each line's actions reachable by keyboard. Every action of every line is a
// Tab stop: Tab and Shift+Tab go through a line's actions in reading order (note, "−", "+",
// delete), then on to the next line, and leave the list after the last action of the last
// line (before the first of the first). Left and Right move between the actions of a line, Up
// and Down to the same action of the line above or below; Space or Enter presses the action
// with the focus, as a click on it does, and Delete removes the line, as its bin does. The lines stay painted by their delegate, so a long
// order scrolls as smoothly as a short one.
//
// The place of the focus is kept by line, not by row: it stays on its line when the lines are
// read again, and when its line goes it moves to the line now in that row, on the note action
// (never onto the next line's delete).
class CartLinesView : public QListView
{
    Q_OBJECT

public:
    explicit CartLinesView(QWidget *parent = nullptr);

    CartLineDelegate *lineDelegate() const { return delegate_; }
    void setModel(QAbstractItemModel *model) override;

    // The line (its item id) and the action that take the keyboard's presses; none without lines.
    std::optional<std::pair<qint64, CartLineDelegate::Control>> focusedAction() const;
    // Whether every action of the line at `index` ("−", "+", …) shows whole in the list.
    bool showsControlsOf(const QModelIndex &index) const;

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int rowCount() const;
    // The row of the focused line: its line's row, else the row it stood in, within the list.
    int focusedRow() const;
    // Whether placing the focus brings its line into sight.
    enum class Reveal { ifFocused, never };
    void place(int row, CartLineDelegate::Control control, Reveal reveal = Reveal::ifFocused);
    // Puts the current row back on the focused line after the lines were read again.
    void keepPlace();
    // Keeps the room of the vertical scroll bar, shown or not.
    void keepBarRoom();

    CartLineDelegate *delegate_;
    std::optional<qint64> itemId_;
    int row_ = 0;
    CartLineDelegate::Control control_ = CartLineDelegate::Control::note;
};
