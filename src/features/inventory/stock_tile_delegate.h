#pragma once

#include <QStyledItemDelegate>

class QListView;

// The roles a stock list model gives each row for StockTileDelegate.
namespace tile_roles {
enum Role {
    title = Qt::DisplayRole,
    icon = Qt::DecorationRole, // QPixmap, or none
    subtitle = Qt::UserRole + 1,
    struck, // bool: title and trailing texts struck through
    trailing, // QString, right-aligned; may hold a line break
    trailingColour, // QColor, or none for the default
    trailingBold, // bool
    action, // QPixmap of the action button at the end, or none for no button
};
}

// Paints one compact row of a stock list: an optional leading icon, the title with the
// subtitle under it (both wrapping), right-aligned trailing text and an optional action button
// at the end; a thin divider separates the rows. A click on the action button emits
// actionClicked, a click elsewhere on the row rowClicked.
class StockTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit StockTileDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the action button of a row painted in `rowRect` lies.
    static QRect actionRect(const QRect &rowRect);

signals:
    void actionClicked(const QModelIndex &index);
    void rowClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    struct Layout;
    Layout layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;
};

// A list view set up for stock tiles: no frame, no selection, smooth scrolling.
QListView *makeTileList(const QString &objectName);
// Sets `list` up as makeTileList does.
void setUpTileList(QListView *list, const QString &objectName);
