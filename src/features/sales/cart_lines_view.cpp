#include "features/sales/cart_lines_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <array>

namespace {

using Control = CartLineDelegate::Control;

// A line's actions in reading order, as Tab goes through them.
constexpr std::array kActions {Control::note, Control::decrease, Control::increase, Control::remove};

int actionIndex(Control control)
{
    return int(std::find(kActions.begin(), kActions.end(), control) - kActions.begin());
}

} // namespace

CartLinesView::CartLinesView(QWidget *parent)
    : QListView(parent)
    , delegate_(new CartLineDelegate(this))
{
    setItemDelegate(delegate_);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CartLinesView::keepBarRoom);
    keepBarRoom();
}

void CartLinesView::keepBarRoom()
{
    // The bar shows once the lines pass the list's height. Its room is kept while it is hidden,
    // so the lines keep their width and their controls their place as the order grows: a "+"
    // aimed at would otherwise move sideways under the finger as the line that brings the bar
    // is added.
    const QScrollBar *bar = verticalScrollBar();
    const bool barTakesRoom = bar->maximum() <= bar->minimum()
        && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar);
    setViewportMargins(0, 0, barTakesRoom ? bar->sizeHint().width() : 0, 0);
}

void CartLinesView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &CartLinesView::keepPlace,
        Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CartLinesView::keepPlace,
        Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CartLinesView::keepPlace,
        Qt::UniqueConnection);
}

int CartLinesView::rowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int CartLinesView::focusedRow() const
{
    const int rows = rowCount();
    if (rows == 0)
        return -1;
    if (itemId_)
        for (int row = 0; row < rows; ++row)
            if (model()->index(row, 0).data(CartItemsModel::idRole).toLongLong() == *itemId_)
                return row;
    return std::clamp(row_, 0, rows - 1);
}

std::optional<std::pair<qint64, CartLineDelegate::Control>> CartLinesView::focusedAction() const
{
    const int row = focusedRow();
    if (row < 0)
        return std::nullopt;
    return std::pair(model()->index(row, 0).data(CartItemsModel::idRole).toLongLong(), control_);
}

bool CartLinesView::showsControlsOf(const QModelIndex &index) const
{
    const QRect line = visualRect(index);
    if (!index.isValid() || line.isEmpty())
        return false;
    QRect controls;
    for (Control control : kActions)
        controls |= CartLineDelegate::controlRect(line, control);
    return viewport()->rect().contains(controls);
}

void CartLinesView::place(int row, CartLineDelegate::Control control, Reveal reveal)
{
    const QModelIndex index = model()->index(row, 0);
    itemId_ = index.data(CartItemsModel::idRole).toLongLong();
    row_ = row;
    control_ = control;
    delegate_->setFocusedControl(control);
    if (currentIndex() != index) {
        // The view would bring the new current line into sight itself.
        const bool scrolls = hasAutoScroll();
        setAutoScroll(scrolls && reveal == Reveal::ifFocused);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
    }
    if (hasFocus() && reveal == Reveal::ifFocused)
        scrollTo(index);
    viewport()->update();
}

void CartLinesView::keepPlace()
{
    const int row = focusedRow();
    if (row < 0) {
        itemId_.reset();
        return;
    }
    const bool sameLine
        = itemId_ && model()->index(row, 0).data(CartItemsModel::idRole).toLongLong() == *itemId_;
    // The list stays where it is: the lines were read again (another line came or went), not
    // moved to by the person, and a scroll now would slide another line under the pointer.
    place(row, sameLine ? control_ : Control::note, Reveal::never);
}

bool CartLinesView::focusNextPrevChild(bool next)
{
    const int rows = rowCount();
    if (hasFocus() && isVisible() && rows > 0) {
        const int row = focusedRow();
        const int action = actionIndex(control_) + (next ? 1 : -1);
        if (action >= 0 && action < int(kActions.size())) {
            place(row, kActions[action]);
            return true;
        }
        const int line = row + (next ? 1 : -1);
        if (line >= 0 && line < rows) {
            place(line, next ? kActions.front() : kActions.back());
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void CartLinesView::focusInEvent(QFocusEvent *event)
{
    const int rows = rowCount();
    if (rows > 0) {
        if (event->reason() == Qt::TabFocusReason)
            place(0, kActions.front());
        else if (event->reason() == Qt::BacktabFocusReason)
            place(rows - 1, kActions.back());
        // A click gives the focus before its press is handled: going back to the line chosen
        // before would scroll it into view and slide another line under the pointer, and the
        // press (and the "−" after it) would act on that one. The press chooses its own line.
        else if (event->reason() != Qt::MouseFocusReason)
            place(focusedRow(), control_);
    }
    QListView::focusInEvent(event);
}

void CartLinesView::keyPressEvent(QKeyEvent *event)
{
    if (rowCount() == 0 || event->modifiers() & ~Qt::KeypadModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int action = actionIndex(control_) + (event->key() == Qt::Key_Right ? 1 : -1);
        if (action >= 0 && action < int(kActions.size()))
            place(focusedRow(), kActions[action]);
        event->accept();
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto action = focusedAction())
            delegate_->activate(action->first, action->second);
        event->accept();
        return;
    // The list itself would pass Delete by: on a line it removes the line, as its bin does,
    // whichever of its actions has the focus.
    case Qt::Key_Delete:
        if (const auto action = focusedAction())
            delegate_->activate(action->first, Control::remove);
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void CartLinesView::mousePressEvent(QMouseEvent *event)
{
    // A tapped action keeps the focus, so the keyboard goes on from there.
    const QPoint at = event->position().toPoint();
    if (const QModelIndex index = indexAt(at); index.isValid()) {
        for (Control control : kActions) {
            if (CartLineDelegate::controlRect(visualRect(index), control).contains(at)) {
                control_ = control;
                delegate_->setFocusedControl(control);
            }
        }
    }
    QListView::mousePressEvent(event);
}

void CartLinesView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    itemId_ = current.data(CartItemsModel::idRole).toLongLong();
    row_ = current.row();
}
