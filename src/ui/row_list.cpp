#include "ui/row_list.h"

#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStyle>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QListView>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Lays the list's rows out again when its viewport's width changes. The view itself does so
// only when its height changes (or, with word wrap, a tenth of a second later), so a row
// measured before the vertical scroll bar took its room would keep its wider size.
class RowWidthWatch : public QObject
{
public:
    explicit RowWidthWatch(QListView *list)
        : QObject(list)
        , list_(list)
    {
        setObjectName(name());
        list->viewport()->installEventFilter(this);
    }

    // The watch of `list`, made on first use.
    static RowWidthWatch *of(QListView *list)
    {
        if (auto *watch = list->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly))
            return static_cast<RowWidthWatch *>(watch);
        return new RowWidthWatch(list);
    }

    void showAllRows() { allRows_ = true; }

    static QString name() { return QStringLiteral("rowWidthWatch"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == list_->viewport()) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            if (resize->size().width() != resize->oldSize().width())
                layOut();
        }
        if (event->type() == QEvent::Wheel && allRows_ && watched == list_->viewport())
            return passWheelOn(static_cast<QWheelEvent *>(event));
        return false;
    }

    // Measures every row at the viewport's width now and, for a list that shows all its rows,
    // makes it as tall as they are.
    void layOut()
    {
        list_->doItemsLayout();
        if (!allRows_)
            return;
        const QAbstractItemModel *model = list_->model();
        const int rows = model ? model->rowCount(list_->rootIndex()) : 0;
        int height = 0;
        if (rows > 0) {
            const QRect first = list_->visualRect(model->index(0, 0, list_->rootIndex()));
            const QRect last = list_->visualRect(model->index(rows - 1, 0, list_->rootIndex()));
            height = last.bottom() - first.top() + 1 + 2 * list_->spacing();
        }
        list_->setFixedHeight(height + 2 * list_->frameWidth());
    }

private:
    // A list that shows all its rows has nothing to scroll: the wheel over it scrolls the page
    // around it instead, as it does over the rest of the page. Sent there directly, since a
    // wheel event the list leaves unused does not always travel on to its parents.
    bool passWheelOn(QWheelEvent *wheel)
    {
        QAbstractScrollArea *page = nullptr;
        for (QWidget *parent = list_->parentWidget(); parent && !page;
             parent = parent->parentWidget())
            page = qobject_cast<QAbstractScrollArea *>(parent);
        if (!page)
            return false;
        QWidget *target = page->viewport();
        const QPointF at = target->mapFromGlobal(wheel->globalPosition());
        QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
            wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
            wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(target, &passed);
        wheel->setAccepted(passed.isAccepted());
        return true;
    }

    QListView *list_;
    bool allRows_ = false;
};

} // namespace

void measureRowsAtViewportWidth(QListView *list)
{
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowWidthWatch::of(list);
}

FullHeightList::FullHeightList(QWidget *parent)
    : QListView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowWidthWatch::of(this)->showAllRows();
}

void FullHeightList::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : std::as_const(modelConnections_))
        disconnect(connection);
    modelConnections_.clear();
    QListView::setModel(model);
    if (model) {
        // After the view's own handling of each change, which only schedules a later layout.
        const auto later = [this] { layOutLater(); };
        modelConnections_ = {
            connect(model, &QAbstractItemModel::modelReset, this, later),
            connect(model, &QAbstractItemModel::rowsInserted, this, later),
            connect(model, &QAbstractItemModel::rowsRemoved, this, later),
            connect(model, &QAbstractItemModel::layoutChanged, this, later),
            connect(model, &QAbstractItemModel::dataChanged, this, later),
        };
    }
    layOutLater();
}

void FullHeightList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QListView::scrollTo(index, hint);
    scrollPageToRow(this, index);
}

void scrollPageToRow(QAbstractItemView *view, const QModelIndex &index)
{
    // Only for the keyboard's place: a row made current by the program leaves the page where
    // the person scrolled it.
    if (!index.isValid() || !view->hasFocus())
        return;
    for (QWidget *parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *page = qobject_cast<QScrollArea *>(parent);
        if (!page || !page->widget() || !page->widget()->isAncestorOf(view))
            continue;
        const QRect row = view->visualRect(index).intersected(view->viewport()->rect());
        if (row.isEmpty())
            return;
        const QPoint centre = view->viewport()->mapTo(page->widget(), row.center());
        page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 1);
        return;
    }
}

void FullHeightList::layOutLater()
{
    if (layoutQueued_)
        return;
    layoutQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutQueued_ = false;
        RowWidthWatch::of(this)->layOut();
    });
}

int shownRowWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

void paintRowFocus(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus) || !option.widget || !option.widget->hasFocus())
        return;
    painter->save();
    painter->setPen(QPen(QColor(scheme::primary), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
}

namespace {

class RowKeys : public QObject
{
public:
    RowKeys(QAbstractItemView *view, std::function<void(const QModelIndex &)> open,
        std::function<void(const QModelIndex &)> menu)
        : QObject(view)
        , view_(view)
        , open_(std::move(open))
        , menu_(std::move(menu))
    {
        view->setFocusPolicy(Qt::StrongFocus);
        view->installEventFilter(this);
        followModel();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        followModel();
        if (event->type() == QEvent::FocusIn) {
            // A ring on a row from the first Tab on, not only after an arrow key. A click gives
            // the focus before its press is handled: the first row made current then would
            // scroll the list to it, and the press would land on whatever row slid under the
            // pointer. The press makes its own row current.
            const QAbstractItemModel *model = view_->model();
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason
                && !view_->currentIndex().isValid() && model
                && model->rowCount(view_->rootIndex()) > 0)
                view_->setCurrentIndex(model->index(0, 0, view_->rootIndex()));
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex row = view_->currentIndex();
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool menuKey = key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (!row.isValid() || !(enter || menuKey))
            return false;
        view_->scrollTo(row);
        if (menuKey && menu_)
            menu_(row);
        else
            open_(row);
        return true;
    }

private:
    // The texts a person tells a row by.
    static QString textsOf(const QModelIndex &index)
    {
        return index.data(Qt::DisplayRole).toString() + u'\n'
            + index.data(Qt::AccessibleTextRole).toString();
    }

    void followModel()
    {
        QAbstractItemModel *model = view_->model();
        if (model == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = model;
        if (!model)
            return;
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowKeys::rememberRow);
        connect(model, &QAbstractItemModel::modelReset, this, &RowKeys::restoreRow);
    }

    // The rows are read anew (a save or a reversal made from a row refreshes the list): the
    // keyboard stays on the row it was on, found by its texts nearest to where it stood, else
    // at the same place, rather than going back to the first row or to none.
    void rememberRow()
    {
        const QModelIndex current = view_->currentIndex();
        keptRow_ = current.isValid() ? current.row() : -1;
        keptTexts_ = current.isValid() ? textsOf(current) : QString();
    }

    void restoreRow()
    {
        const int rows = model_ ? model_->rowCount(view_->rootIndex()) : 0;
        if (keptRow_ < 0 || rows == 0)
            return;
        int best = std::min(keptRow_, rows - 1);
        int bestDistance = rows;
        for (int row = 0; row < rows; ++row) {
            const int distance = std::abs(row - keptRow_);
            if (distance < bestDistance
                && textsOf(model_->index(row, 0, view_->rootIndex())) == keptTexts_) {
                best = row;
                bestDistance = distance;
            }
        }
        // Rows read anew under a held press leave the list where it is: the release is the
        // press's own (rowPressLeavesItsRow).
        const bool autoScroll = view_->hasAutoScroll();
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            view_->setAutoScroll(false);
        view_->setCurrentIndex(model_->index(best, 0, view_->rootIndex()));
        view_->setAutoScroll(autoScroll);
        keptRow_ = -1;
    }

    QAbstractItemView *view_;
    std::function<void(const QModelIndex &)> open_;
    std::function<void(const QModelIndex &)> menu_;
    QPointer<QAbstractItemModel> model_;
    int keptRow_ = -1;
    QString keptTexts_;
};

} // namespace

void openRowsByKeyboard(QAbstractItemView *view, std::function<void(const QModelIndex &)> open,
    std::function<void(const QModelIndex &)> menu)
{
    new RowKeys(view, std::move(open), std::move(menu));
}

namespace {

// The row of a list the left button went down on, while it is held.
struct RowPress
{
    QPointer<QAbstractItemView> view;
    QPersistentModelIndex row;
};

RowPress &heldRowPress()
{
    static RowPress press;
    return press;
}

QAbstractItemView *viewOfViewport(QWidget *widget)
{
    auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
    return view && view->viewport() == widget ? view : nullptr;
}

} // namespace

bool rowPressLeavesItsRow(QWidget *widget, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    QAbstractItemView *view = mouse->button() == Qt::LeftButton ? viewOfViewport(widget) : nullptr;
    if (!view)
        return false;
    RowPress &press = heldRowPress();
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        press = {view, view->indexAt(at)};
        // A press held a moment would scroll its row wholly into view, under the finger.
        if (view->hasAutoScroll()) {
            view->setAutoScroll(false);
            QTimer::singleShot(0, view, [view] { view->setAutoScroll(true); });
        }
        return false;
    }
    if (press.view != view)
        return false;
    const bool sameRow = press.row.isValid() ? press.row == view->indexAt(at)
                                             : !view->indexAt(at).isValid();
    if (type == QEvent::MouseButtonRelease)
        press = {};
    if (sameRow || type == QEvent::MouseButtonDblClick)
        return !sameRow;
    // The list still hears the button come up, away from every row, so that it ends the press.
    QMouseEvent away(type, QPointF(-1, -1), mouse->scenePosition(), mouse->globalPosition(),
        mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    QCoreApplication::sendEvent(widget, &away);
    return true;
}
