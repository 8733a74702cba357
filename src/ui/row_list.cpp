#include "ui/row_list.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QResizeEvent>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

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

void showAllRows(QListView *list)
{
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowWidthWatch *watch = RowWidthWatch::of(list);
    watch->showAllRows();
    QAbstractItemModel *model = list->model();
    if (!model)
        return;
    // After the view's own handling of each change, which only schedules a later layout.
    const auto layOut = [watch] { watch->layOut(); };
    QObject::connect(model, &QAbstractItemModel::modelReset, watch, layOut);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, watch, layOut);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, watch, layOut);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watch, layOut);
    QObject::connect(model, &QAbstractItemModel::dataChanged, watch, layOut);
    watch->layOut();
}

int shownRowWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}
