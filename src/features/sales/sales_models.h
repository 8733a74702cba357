#pragma once

#include "data/db/tables/table_classes.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

// The open orders of the sales screen, oldest first: "#" code " · " place, and the total.
class OpenOrdersModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { titleRole = Qt::DisplayRole, totalRole = Qt::UserRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows; rows whose order stays keep their place in the view.
    void setRows(QList<CafeOrder> rows, QHash<qint64, QString> tableNames);
    const QList<CafeOrder> &rows() const { return rows_; }
    // The row of order `id`, or -1.
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "#7 · Mang đi".
    static QString titleOf(const CafeOrder &order, const QHash<qint64, QString> &tableNames);

private:
    QList<CafeOrder> rows_;
    QHash<qint64, QString> names_;
};

// The lines of the order in the cart, in id order.
class CartItemsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole, // the product's name
        subtitleRole = Qt::UserRole, // option · price × qty = total
        noteRole, // "Ghi chú: " note, or empty
        quantityRole,
        idRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<OrderItem> rows);
    const QList<OrderItem> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "Size L · 35.000 ₫ × 2 = 70.000 ₫" (without option: from the price on).
    static QString subtitleOf(const OrderItem &item);

private:
    QList<OrderItem> rows_;
};

// The active products of the shown category, in their sort order.
class ProductGridModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { nameRole = Qt::DisplayRole, priceRole = Qt::UserRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Product> rows);
    const QList<Product> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Product> rows_;
};

// Paints an open order: its title in bold on at most two lines, cut with an ellipsis, and
// its total below, shrunk to fit; the selected order on the primary container colour.
class OpenOrderDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Paints a product card: the name in bold, centred, on at most two lines, and 6 below it the
// price in the primary colour, shrunk to fit.
class ProductCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    // The cell of the grid the delegate's view lays cards out in.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Paints a cart line (name, the price line, the note in italics) with its controls at the end:
// the note button, "Giảm", the quantity, "Tăng", "Xóa dòng". A click on a control, or its key on
// the current line (N, -, +; the view presses "Xóa dòng" for Delete), reports the line and the
// control. On the line with the keyboard focus, the control that has it (setFocusedControl) is
// drawn with a focus ring.
class CartLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Control { note, decrease, increase, remove };

    using QStyledItemDelegate::QStyledItemDelegate;
    // The control of the focused line that has the keyboard focus (its view keeps it).
    void setFocusedControl(Control control) { focusedControl_ = control; }
    // Reports `control` of line `itemId` pressed, as a click on it does.
    void activate(qint64 itemId, Control control) { emit controlClicked(itemId, control); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where `control` sits in a line drawn in `rect`.
    static QRect controlRect(const QRect &rect, Control control);

signals:
    void controlClicked(qint64 itemId, CartLineDelegate::Control control);

private:
    Control focusedControl_ = Control::note;
};
