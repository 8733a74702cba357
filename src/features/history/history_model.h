#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/order_labels.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

class QListView;

// What the line under the history list counts: every listed order, and the paid ones with the
// sum of their totals.
struct HistorySummary
{
    qint64 orders = 0;
    qint64 paidOrders = 0;
    qint64 paidTotalVnd = 0;

    static HistorySummary of(const QList<CafeOrder> &orders);
    // "N đơn".
    QString countText() const;
    // "Đã thanh toán: K đơn · " and the paid sum.
    QString paidText() const;
};

// The orders of the history, newest first, with the place each was served. A new list of the
// same orders in the same places only repaints the rows that read differently; any other list
// resets the model (the screen keeps its place by the order at the top). The list is shared
// with the read that produced it, never copied, so a year of orders costs one list.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole, // "#" + code + " · " + place
        subtitleRole = Qt::UserRole, // dmy hm · status text
        amountRole, // money(total)
        statusRole, // the OrderStatus as an int
        idRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<CafeOrder> rows);
    // The dining tables' labels, inactive ones too; the titles follow.
    void setTableLabels(QHash<qint64, QString> labels);
    const QList<CafeOrder> &rows() const { return rows_; }
    const QHash<qint64, QString> &tableLabels() const { return tables_; }

    // The row of `orderId`, or -1.
    int rowOf(qint64 orderId) const;
    // Where `order` was served, with the table labels of the model.
    QString placeOf(const CafeOrder &order) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CafeOrder> rows_;
    QHash<qint64, QString> tables_;
};

// Paints one order row: the status icon (an hourglass while open, a check mark once paid, a
// cancel mark when voided), the title over the subtitle, the total at the end, struck through
// when the order was voided, and a thin line under every row but the last.
class HistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 64;

    explicit HistoryDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
