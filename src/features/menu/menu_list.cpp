/*
 * Shows rows of a title, an optional subtitle and trailing icon buttons in a QListView.
 * MenuListModel holds the rows and MenuRowDelegate draws them, turning mouse releases into signals
 * that carry row and button positions. The buttons are not widgets: painting, tooltips and clicks
 * all take their place from buttonRect, so what is seen and what reacts stay together.
 * makeMenuList joins model, delegate and view, and onListKeys adds keyboard handling to a finished
 * list.
 */
#include "features/menu/menu_list.h"

#include "data/db/tables/data_errors.h"
#include "ui/run_guarded.h"
#include "ui/theme.h"
#include "ui/style_roles.h"
#include "ui/text_fitting.h"
#include "ui/row_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kPadX = 16;
constexpr int kButton = 44;
// Leaves 6 px above and below a 44 px button in the lowest row.
constexpr int kMinHeight = 56;

} // namespace

// ---- Model

void MenuListModel::setRows(QList<MenuListRow> rows)
{
    // Resets the whole model even for a small change, so views drop their selection and current
    // row. Whoever wants to keep a row selected has to remember its id and find it again with
    // rowOf.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int MenuListModel::rowOf(qint64 id) const
{
    // A linear search that gives the first match, or -1 when the id is not among the rows.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return i;
    }
    return -1;
}

int MenuListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MenuListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const MenuListRow &row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case idRole:
        return row.id;
    case subtitleRole:
        return row.subtitle;
    default:
        return {};
    }
}

// ---- Delegate

MenuRowDelegate::MenuRowDelegate(QList<RowButton> buttons, QListView *view)
    : QStyledItemDelegate(view)
    , buttons_(std::move(buttons))
{ }

// Counts from the right edge, leaving 8 px free there. For a row from x = 0 that is 400 wide,
// right() is 399; with two buttons, button 0 starts at 399 - 8 - 88 + 1 = 304 and button 1 at 348,
// side by side without overlap. Asked for button 0 when there are no buttons, it gives the place
// just past the text area, which paint relies on.
QRect MenuRowDelegate::buttonRect(const QRect &rowRect, int button) const
{
    const int fromEnd = int(buttons_.size()) - button;
    return QRect(rowRect.right() - kPadX / 2 - fromEnd * kButton + 1,
        rowRect.top() + (rowRect.height() - kButton) / 2, kButton, kButton);
}

int MenuRowDelegate::buttonAt(const QRect &rowRect, const QPoint &point) const
{
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttonRect(rowRect, i).contains(point))
            return i;
    }
    return -1;
}

int MenuRowDelegate::rowHeight(const QFont &font, bool twoLines)
{
    const int text = QFontMetrics(rowFont(font, 15, QFont::Medium)).height()
        + (twoLines ? QFontMetrics(rowFont(font, 13, QFont::Normal)).height() + 2 : 0);
    // With text heights of 18 and 16, two lines need 18 + 16 + 2 + 16 = 52, so the minimum of 56
    // wins; with 24 and 20 the row grows to 62. The fonts and the gap of 2 have to match those in
    // paint, or the text would no longer fit its row.
    return std::max(kMinHeight, text + 16);
}

QSize MenuRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool twoLines = !index.data(MenuListModel::subtitleRole).toString().isEmpty();
    return {shownRowWidth(option), rowHeight(option.font, twoLines)};
}

void MenuRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view goes on to draw other rows with the same painter, so pen and font must be put back
    // at the end.
    painter->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, QColor(scheme::primaryContainer));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0, 0, 0, 8));
    paintRowFocus(painter, option);

    const int textRight = buttonRect(r, 0).left() - 8;
    // Holds the width at 40 px or more, so that a very narrow row never gives the eliding and
    // drawing below a zero or negative width.
    const QRect textRect(r.left() + kPadX, r.top(), std::max(40, textRight - r.left() - kPadX), r.height());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(MenuListModel::subtitleRole).toString();
    const QFont titleFont = rowFont(option.font, 15, QFont::Medium);
    const QFont smallFont = rowFont(option.font, 13, QFont::Normal);
    const QFontMetrics tm(titleFont);
    const QFontMetrics sm(smallFont);
    // Both lines are centred as one block: heights of 18 and 16 make 36, which starts 10 px down
    // in a row of 56.
    const int block = tm.height() + (subtitle.isEmpty() ? 0 : sm.height() + 2);
    int y = textRect.top() + (textRect.height() - block) / 2;
    painter->setFont(titleFont);
    painter->setPen(QColor(scheme::onSurface));
    painter->drawText(QRect(textRect.left(), y, textRect.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        tm.elidedText(title, Qt::ElideRight, textRect.width()));
    if (!subtitle.isEmpty()) {
        y += tm.height() + 2;
        painter->setFont(smallFont);
        painter->setPen(QColor(scheme::onSurfaceVariant));
        painter->drawText(QRect(textRect.left(), y, textRect.width(), sm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(subtitle, Qt::ElideRight, textRect.width()));
    }
    for (int i = 0; i < buttons_.size(); ++i) {
        const QRect b = buttonRect(r, i);
        const QPixmap pixmap = appIconPixmap(buttons_[i].icon, 22, QColor(scheme::onSurfaceVariant),
            painter->device()->devicePixelRatioF());
        // QRect::center rounds down for an even size, so stepping back 10 rather than 11 centres
        // the icon: a button from 304 to 347 has its centre at 325, and the icon covers 315 to 336
        // with 11 px on either side.
        painter->drawPixmap(QRect(b.center() - QPoint(10, 10), QSize(22, 22)), pixmap);
    }
    // The line separates neighbours, so the last row has none.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor(scheme::outlineVariant));
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    painter->restore();
}

bool MenuRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        // Each button has its own tooltip; elsewhere in the row the base class decides.
        const int button = buttonAt(option.rect, event->pos());
        if (button >= 0) {
            QToolTip::showText(event->globalPos(), buttons_[button].tooltip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool MenuRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acts on the release of the left button and reports either a button or the row, not both. The
    // signals carry positions, not ids, so a receiver must look the id up before the rows are
    // replaced. Other mouse buttons and events go to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int button = buttonAt(option.rect, mouse->position().toPoint());
            if (button >= 0)
                emit buttonClicked(index.row(), button);
            else
                emit rowClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QListView *makeMenuList(const QString &objectName, MenuListModel *model,
    const QList<RowButton> &buttons, bool selectable)
{
    auto *list = new QListView;
    list->setObjectName(objectName);
    list->setModel(model);
    // setModel does not take ownership, so the list is made the parent here and the model dies
    // with it. A model must therefore not be shared between lists or deleted by the caller. The
    // list itself is returned without a parent.
    model->setParent(list);
    list->setItemDelegate(new MenuRowDelegate(buttons, list));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(selectable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    // Without tracking, the view gets move events only while a button is held, and the hover fill
    // could not follow the pointer.
    list->setMouseTracking(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    measureRowsAtViewportWidth(list);
    setSurfaceRole(list, SurfaceRole::bareList);
    return list;
}

MenuRowDelegate *menuDelegateOf(QListView *list)
{
    // Null when the list carries another kind of delegate.
    return qobject_cast<MenuRowDelegate *>(list->itemDelegate());
}

QString menuFailureText(std::exception_ptr error)
{
    // Rethrows to learn the type, so the pointer must hold an exception. The first failure with
    // reason tooLong decides the text: a bound of 100 gives "Tên quá dài (tối đa 100 ký tự).".
    // Invalid data of other kinds and all other exceptions fall through to the general notice.
    try {
        std::rethrow_exception(error);
    } catch (const InvalidDataError &e) {
        for (const InvalidDataError::Failure &failure : e.failures()) {
            if (failure.reason == InvalidDataError::Reason::tooLong)
                return QStringLiteral("Tên quá dài (tối đa %1 ký tự).").arg(failure.bound);
        }
    } catch (...) {
    }
    return noticeTextFor(error);
}

namespace {

// Offers key presses to a callback before the list sees them. It is a child of the list it
// watches, so its pointer to the list stays valid for as long as it is in use.
class ListKeys : public QObject
{
public:
    ListKeys(QListView *list, std::function<bool(int, int)> onKey)
        : QObject(list)
        , list_(list)
        , onKey_(std::move(onKey))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int row = list_->currentIndex().row();
            // With no current row the index gives -1 and the key goes on to the list untouched.
            // When the callback returns true the key is consumed, so the list's own handling, such
            // as moving with the arrows, does not happen.
            if (row >= 0 && onKey_(static_cast<QKeyEvent *>(event)->key(), row))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *list_;
    std::function<bool(int, int)> onKey_;
};

} // namespace

void onListKeys(QListView *list, std::function<bool(int key, int row)> onKey)
{
    // Each call adds another filter instead of replacing the former. Qt asks the one installed
    // last first, and an earlier one sees a key only if the later one let it through.
    list->installEventFilter(new ListKeys(list, std::move(onKey)));
}
