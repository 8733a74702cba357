/*
 * Supplies the order history list: the totals above it, the model that holds the orders and the
 * delegate that paints them. HistoryModel keeps the orders and the table names and turns them into
 * texts on demand in data, one role for each part of a row. HistoryDelegate reads a row only
 * through those roles and hands the parts to paintAmountRow. New orders come in through setRows
 * and new names through setTableLabels; both compare with what is held, so that views are told
 * only what changed.
 */
#include "features/history/history_model.h"

#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/order_labels.h"
#include "ui/app_icons.h"
#include "ui/theme.h"
#include "ui/amount_row.h"
#include "ui/row_list.h"

#include <QListView>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconSize = 26;

const QString separator = QStringLiteral(" · ");

AppIcon statusIcon(OrderStatus status)
{
    switch (status) {
    case OrderStatus::open:
        return AppIcon::hourglass;
    case OrderStatus::paid:
        return AppIcon::checkCircle;
    case OrderStatus::voided:
        return AppIcon::cancelCircle;
    }
    // Reached only by a value outside the enum; it is shown like an open order, as in
    // statusColour. Having no default case lets the compiler warn when a status is added.
    return AppIcon::hourglass;
}

QColor statusColour(OrderStatus status)
{
    switch (status) {
    case OrderStatus::open:
        return QColor(scheme::secondary);
    case OrderStatus::paid:
        return QColor(scheme::tertiary);
    case OrderStatus::voided:
        return QColor(scheme::error);
    }
    return QColor(scheme::secondary);
}

} // namespace

// The order count takes in every status, the paid figures only paid orders: one paid at 50000, one
// open at 30000 and one voided at 20000 give 3 orders, 1 paid and 50000.
HistorySummary HistorySummary::of(const QList<CafeOrder> &orders)
{
    HistorySummary summary;
    summary.orders = orders.size();
    for (const CafeOrder &order : orders) {
        if (order.status != OrderStatus::paid)
            continue;
        ++summary.paidOrders;
        summary.paidTotalVnd += order.totalVnd;
    }
    return summary;
}

QString HistorySummary::countText() const
{
    return QString::number(orders) + QStringLiteral(" đơn");
}

QString HistorySummary::paidText() const
{
    return QStringLiteral("Đã thanh toán: ") + QString::number(paidOrders)
        + QStringLiteral(" đơn · ") + money(paidTotalVnd);
}

// ---- Model

namespace {

// Whether the row of `a` reads differently from that of `b`: what the list shows of an order.
// (Its creation time never changes.)
bool showsDifferently(const CafeOrder &a, const CafeOrder &b)
{
    // A field that data starts to show must be added here too, or setRows will leave its old text
    // on screen.
    return a.status != b.status || a.totalVnd != b.totalVnd || a.code != b.code
        || a.channel != b.channel || a.tableId != b.tableId || a.deliveryApp != b.deliveryApp;
}

} // namespace

void HistoryModel::setRows(QList<CafeOrder> rows)
{
    // The same orders in the same places: only their values changed. The new list is taken
    // whole (shared with whoever read it, never copied) and the rows that read differently are
    // repainted.
    bool sameOrders = rows.size() == rows_.size();
    // Runs only while the sizes match, which keeps rows_.at(i) in range.
    for (qsizetype i = 0; sameOrders && i < rows.size(); ++i)
        sameOrders = rows.at(i).id == rows_.at(i).id;
    if (!sameOrders) {
        // A reset makes views drop their selection and current row, so it is kept for orders that
        // were added, removed or moved.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Collected before the move, while the old values are still there to compare. With orders 9
    // and 8 held, a payment of 8 gives just row 1.
    QList<int> repaint;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (showsDifferently(rows_.at(i), rows.at(i)))
            repaint.append(int(i));
    }
    rows_ = std::move(rows);
    // Sent after the move, because views may call data while handling the signal.
    for (const int row : std::as_const(repaint))
        emit dataChanged(index(row), index(row));
}

int HistoryModel::rowOf(qint64 orderId) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).id == orderId)
            return int(i);
    }
    return -1;
}

void HistoryModel::setTableLabels(QHash<qint64, QString> labels)
{
    if (labels == tables_)
        return;
    tables_ = std::move(labels);
    // Only the title contains the table name. An empty list has no first or last index to report.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {titleRole});
}

QString HistoryModel::placeOf(const CafeOrder &order) const
{
    return placeLabel(order.channel, order.tableId, order.deliveryApp, tables_);
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const CafeOrder &order = rows_.at(index.row());
    switch (role) {
    case titleRole:
        return QStringLiteral("#") + QString::number(order.code) + separator + placeOf(order);
    case subtitleRole: {
        // Converted first, so that day and time follow this machine's time zone.
        const QDateTime created = order.createdAt.toLocalTime();
        return dmy(created) + QStringLiteral(" ") + hm(created) + separator
            + orderStatusText(order.status);
    }
    case amountRole:
        return money(order.totalVnd);
    case statusRole:
        return int(order.status);
    case idRole:
        return order.id;
    default:
        return {};
    }
}

// ---- Delegate

HistoryDelegate::HistoryDelegate(QListView *view)
    : QStyledItemDelegate(view)
{ }

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {shownRowWidth(option), kRowHeight};
}

void HistoryDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto status = OrderStatus(index.data(HistoryModel::statusRole).toInt());
    // Drawn before the row so that the tint lies beneath its text. Focus wins over hover: with
    // both, the alpha is 14.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillRect(
            option.rect, QColor(0, 0, 0, option.state & QStyle::State_HasFocus ? 14 : 8));
    AmountRow row;
    row.icon = appIconPixmap(statusIcon(status), kIconSize, statusColour(status));
    row.iconSize = kIconSize;
    row.title = index.data(HistoryModel::titleRole).toString();
    row.subtitle = index.data(HistoryModel::subtitleRole).toString();
    row.amount = index.data(HistoryModel::amountRole).toString();
    row.voided = status == OrderStatus::voided;
    // The last argument is true for the final row only: of 3 rows, row 2 gives 3 >= 3.
    paintAmountRow(painter, option, row, index.row() + 1 >= index.model()->rowCount());
}
