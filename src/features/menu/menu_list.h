#pragma once

#include "ui/app_icons.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "ui/notice_host.h"
#include "ui/jobs.h"

#include <exception>
#include <functional>

// One row of a menu list: the id of what it shows, its name and an optional line under it.
struct MenuListRow
{
    qint64 id = 0;
    QString title;
    QString subtitle;
};

// The rows of one menu list (categories, products, options or tables), replaced whole each
// time its live query delivers.
class MenuListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1, subtitleRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<MenuListRow> rows);
    const QList<MenuListRow> &rows() const { return rows_; }
    // The row of `id`, or -1.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<MenuListRow> rows_;
};

// An icon button at the end of every row of a list.
struct RowButton
{
    AppIcon icon;
    QString tooltip;
};

// Paints a row: the title, the subtitle under it, then the row's icon buttons at the end, 44
// pixels square each; the selected row is tinted. A click on a button emits buttonClicked with
// the button's place, a click elsewhere rowClicked. The buttons show their tooltips.
class MenuRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    MenuRowDelegate(QList<RowButton> buttons, QListView *view);

    const QList<RowButton> &buttons() const { return buttons_; }
    // The height of a row in a list of `font`, with a subtitle under the title or without.
    static int rowHeight(const QFont &font, bool twoLines);
    // Where button `button` of a row painted in `rowRect` lies.
    QRect buttonRect(const QRect &rowRect, int button) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    void buttonClicked(int row, int button);
    void rowClicked(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    int buttonAt(const QRect &rowRect, const QPoint &point) const;

    QList<RowButton> buttons_;
};

// A list view of menu rows with `buttons` on each row. With `selectable`, one row at a time is
// selected (by click or arrow keys); otherwise rows are not selected.
QListView *makeMenuList(const QString &objectName, MenuListModel *model,
    const QList<RowButton> &buttons, bool selectable);

// The delegate of a list made by makeMenuList.
MenuRowDelegate *menuDelegateOf(QListView *list);

// The text a person reads for a failed change of the menu: an AppException's sentence; for a
// name longer than its column allows, "Tên quá dài (tối đa N ký tự)."; otherwise the
// program's usual text for an unexpected error.
QString menuFailureText(std::exception_ptr error);

// Runs a change of the menu on the database worker; a refusal shows as menuFailureText in the
// floating notice of `context`'s window.
template<class Job> void runMenuChange(const Jobs &jobs, QWidget *context, Job job)
{
    jobs.db(context, std::move(job), Jobs::ignoreResult<Job>(),
        [context](std::exception_ptr error) { showNotice(context, menuFailureText(error)); });
}

// Gives the key presses of `list` to `onKey` with the current row (only when there is one);
// a key `onKey` takes (returns true for) goes no further.
void onListKeys(QListView *list, std::function<bool(int key, int row)> onKey);
