/*
 * Renders one shift as a card: the cash rows, the revenue by payment method, the orders and the
 * closing button. The constructor creates the labels once, and `setSummary` changes only texts,
 * list lines and visibility, so it can run on every live update without building widgets anew.
 * `rows_` holds the caption and value pairs in screen order, and `rowValue` and `rowLabels` read
 * from it what the card shows. The view closes nothing itself; its button only emits
 * `closeRequested`.
 */
#include "features/shift/shift_report_view.h"

#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/order_labels.h"
#include "features/money/money_cards.h"
#include "features/money/money_texts.h"
#include "ui/page_scaffold.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"
#include "ui/row_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

const QString separator = QStringLiteral(" · ");

// The fixed order of the revenue split.
constexpr PaymentMethod kMethodOrder[] = {PaymentMethod::cash, PaymentMethod::transfer,
    PaymentMethod::other, PaymentMethod::card, PaymentMethod::ewallet};

// Gives the moment in local time, followed by who did it. A missing or empty name becomes a dash,
// so the line keeps its form.
QString momentText(const QDateTime &at, const std::optional<QString> &by)
{
    const QDateTime local = at.toLocalTime();
    return dmy(local) + QStringLiteral(" ") + hm(local) + separator
        + (by && !by->isEmpty() ? *by : QStringLiteral("—"));
}

} // namespace

ShiftReportView::ShiftReportView(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("shiftReport"));
    styleAsCard(this);
    // A Tab stop of its own, ringed, where Enter does nothing: the focus has a place to rest on
    // the report of a shift just opened other than "Chốt ca", where a second Enter would start
    // closing it.
    setFocusPolicy(Qt::TabFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    title_ = wrappedLabel({}, TextRole::titleMedium);
    opened_ = wrappedLabel({}, TextRole::bodySmall);
    closed_ = wrappedLabel({}, TextRole::bodySmall);
    column->addWidget(title_);
    column->addWidget(opened_);
    column->addWidget(closed_);

    // Only the layout gives a row its place and its parent; `addRow` leaves it loose. The order of
    // these calls is therefore the order on screen.
    auto rowsInto = [column](const Row &row) { column->addWidget(row.widget); };
    column->addSpacing(4);
    column->addWidget(dividerLine());
    openingCash_ = addRow(QStringLiteral("Tiền mặt đầu ca"), false);
    cashSales_ = addRow(QStringLiteral("Tiền mặt bán được"), false);
    expected_ = addRow(QStringLiteral("Tiền mặt dự kiến trong két"), true);
    counted_ = addRow(QStringLiteral("Tiền mặt đếm thực tế"), false);
    difference_ = addRow(QStringLiteral("Chênh lệch"), true);
    handover_ = addRow(QStringLiteral("Bàn giao ca sau / nộp chủ"), false);
    remaining_ = addRow(QStringLiteral("Còn lại trong két"), false);
    note_ = addRow(QStringLiteral("Ghi chú"), false);
    for (const Row &row : {openingCash_, cashSales_, expected_, counted_, difference_, handover_,
             remaining_, note_})
        rowsInto(row);

    column->addWidget(dividerLine());
    // Created without a caption, because the caption carries the number of orders and is set with
    // each summary.
    revenue_ = addRow(QString(), true);
    rowsInto(revenue_);
    // Every method gets its row now, and `setSummary` shows those with revenue. The rows thus keep
    // this order whatever order the totals come in.
    for (PaymentMethod method : kMethodOrder) {
        // The two leading spaces indent the method under the revenue and are part of the caption,
        // so `rowValue` finds the row only with them.
        const Row row = addRow(QStringLiteral("  ") + paymentLabel(method), false);
        methods_.append({method, row});
        rowsInto(row);
    }

    column->addWidget(dividerLine());
    auto *ordersTitle = new QLabel(QStringLiteral("Hóa đơn trong ca"));
    ordersTitle->setTextFormat(Qt::PlainText);
    setTextRole(ordersTitle, TextRole::titleMedium);
    column->addWidget(ordersTitle);
    noOrders_ = wrappedLabel(QStringLiteral("Chưa có đơn."), TextRole::bodyMedium);
    column->addWidget(noOrders_);
    orderModel_ = new QStringListModel(this);
    orders_ = new FullHeightList;
    orders_->setObjectName(QStringLiteral("shiftOrders"));
    orders_->setModel(orderModel_);
    orders_->setUniformItemSizes(true);
    orders_->setFrameShape(QFrame::NoFrame);
    orders_->setSelectionMode(QAbstractItemView::NoSelection);
    // The list is for reading only: no focus, no selection, no editing.
    orders_->setFocusPolicy(Qt::NoFocus);
    orders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    orders_->setTextElideMode(Qt::ElideRight);
    setSurfaceRole(orders_, SurfaceRole::bareList);
    column->addWidget(orders_);

    openNote_ = wrappedLabel({}, TextRole::bodySmall);
    column->addWidget(openNote_);

    close_ = new QPushButton(QStringLiteral("Chốt ca"));
    close_->setAutoDefault(false);
    setButtonVariant(close_, ButtonVariant::filled);
    connect(close_, &QPushButton::clicked, this, &ShiftReportView::closeRequested);
    column->addSpacing(8);
    column->addWidget(close_, 0, Qt::AlignLeft);
}

// Builds one caption and value line and records it in `rows_`. `strong` sets both labels in the
// larger text role, used for the expected cash, the difference and the revenue.
ShiftReportView::Row ShiftReportView::addRow(const QString &label, bool strong)
{
    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    auto *left = new QLabel(label);
    auto *right = new QLabel;
    for (QLabel *text : {left, right}) {
        // Values such as the note are typed by people; as plain text, any markup in them is shown
        // as typed and not interpreted.
        text->setTextFormat(Qt::PlainText);
        setTextRole(text, strong ? TextRole::titleMedium : TextRole::bodyMedium);
    }
    left->setWordWrap(true);
    right->setWordWrap(true);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The caption takes the spare width, which keeps the values at the right edge.
    line->addWidget(left, 1);
    line->addWidget(right, 0);
    // A row is three pointers, so the copy in `rows_` and the one in the member refer to the same
    // labels.
    const Row row {widget, left, right};
    rows_.append(row);
    return row;
}

// An empty `label` keeps the caption from the constructor; only the revenue row passes one. The
// value is set on hidden rows as well, so no old text waits there for the row to be shown again.
void ShiftReportView::showRow(const Row &row, bool shown, const QString &value, const QString &label)
{
    row.widget->setVisible(shown);
    if (!label.isEmpty())
        row.label->setText(label);
    row.value->setText(value);
}

QString ShiftReportView::signedAmount(qint64 amount)
{
    return signedMoney(amount);
}

// Fills the whole card from one summary and hides what does not apply, so a card that showed a
// closed shift can take an open one next. `closeable` decides only about the button; whether the
// closing rows show depends on the shift's closing time.
void ShiftReportView::setSummary(const ShiftSummary &summary, bool closeable)
{
    summary_ = summary;
    const Shift &shift = summary.shift;
    const bool closed = shift.closedAt.has_value();
    const QString id = QString::number(shift.id);
    title_->setText(QStringLiteral("Ca #") + id
        + (closed ? QStringLiteral(" (đã chốt)") : QStringLiteral(" đang mở")));
    opened_->setText(QStringLiteral("Mở: ") + momentText(shift.openedAt, shift.openedByName));
    closed_->setVisible(closed);
    if (closed)
        closed_->setText(QStringLiteral("Chốt: ") + momentText(*shift.closedAt, shift.closedByName));

    showRow(openingCash_, true, money(shift.openingCashVnd));
    showRow(cashSales_, true, money(summary.cashSalesVnd()));
    // A closed shift shows the expected cash recorded with it, when there is one; otherwise the
    // figure is worked out from the summary.
    const qint64 expected = closed && shift.expectedCashVnd ? *shift.expectedCashVnd
                                                            : summary.expectedCashVnd();
    showRow(expected_, true, money(expected));
    // An open shift has no count yet. The zeros put in here and below for missing values stay
    // unseen while it is open, since those rows show only once it is closed.
    const qint64 counted = shift.countedCashVnd.value_or(0);
    showRow(counted_, closed, money(counted));
    showRow(difference_, closed, signedAmount(summary.differenceVnd().value_or(0)));
    showRow(handover_, closed, money(shift.handoverVnd.value_or(0)));
    // What stays in the drawer is the count less the handover: 1,250,000 counted and 1,000,000
    // handed over leave 250,000. Without a count it is 0, not a negative handover.
    showRow(remaining_, closed,
        money(shift.countedCashVnd ? counted - shift.handoverVnd.value_or(0) : 0));
    showRow(note_, closed && shift.note, shift.note.value_or(QString()));

    // The count in the caption covers paid orders only; voided and unpaid ones appear just in the
    // list below.
    showRow(revenue_, true, money(summary.revenueVnd()),
        QStringLiteral("Doanh thu ca (") + QString::number(summary.paidOrders.size())
            + QStringLiteral(" đơn)"));
    const QList<MethodTotal> byMethod = summary.byMethod();
    for (const auto &[method, row] : std::as_const(methods_)) {
        // Stays 0 when the summary has no total for this method, and the row is then hidden.
        qint64 sum = 0;
        for (const MethodTotal &total : byMethod) {
            if (total.method == method)
                sum = total.totalVnd;
        }
        showRow(row, sum > 0, money(sum));
    }

    // Paid orders come first, then voided ones with their reason, then unpaid ones. Each line
    // starts with the order's code, as in "#57 · ĐÃ HỦY · …", and a missing detail or reason
    // leaves its part empty.
    QStringList lines;
    for (const CafeOrder &order : summary.paidOrders)
        lines << QStringLiteral("#") + QString::number(order.code) + separator
                + paymentLabel(order.paymentMethod, order.paymentDetail.value_or(QString()))
                + separator + money(order.totalVnd);
    for (const CafeOrder &order : summary.voidedOrders)
        lines << QStringLiteral("#") + QString::number(order.code) + QStringLiteral(" · ĐÃ HỦY · ")
                + money(order.totalVnd) + separator + order.voidReason.value_or(QString());
    for (const CafeOrder &order : summary.openOrders)
        lines << QStringLiteral("#") + QString::number(order.code)
                + QStringLiteral(" · chưa thanh toán · ") + money(order.totalVnd);
    // Setting the list resets the model and makes the view lay out everything again, so an update
    // that changes no line skips it.
    if (lines != orderModel_->stringList())
        orderModel_->setStringList(lines);
    noOrders_->setVisible(lines.isEmpty());
    orders_->setVisible(!lines.isEmpty());

    // The note promises that unpaid orders will still count towards this shift, which holds only
    // while it is open.
    const bool openOrders = !closed && !summary.openOrders.isEmpty();
    openNote_->setVisible(openOrders);
    if (openOrders)
        openNote_->setText(QStringLiteral("Còn ") + QString::number(summary.openOrders.size())
            + QStringLiteral(" đơn chưa thanh toán. Đơn này sẽ được tính vào ca khi thanh toán."));
    close_->setVisible(closeable);
}

// Matches the caption exactly as it stands now, so the revenue row is found only with its current
// number of orders. Hidden rows count as absent.
std::optional<QString> ShiftReportView::rowValue(const QString &label) const
{
    for (const Row &row : rows_) {
        // `isHidden` is true only for a row hidden on purpose. `isVisible` would be false for
        // every row while the card itself is not on screen.
        if (!row.widget->isHidden() && row.label->text() == label)
            return row.value->text();
    }
    return std::nullopt;
}

QStringList ShiftReportView::rowLabels() const
{
    QStringList labels;
    for (const Row &row : rows_) {
        if (!row.widget->isHidden())
            labels << row.label->text();
    }
    return labels;
}

// Returns what the reader sees: with no orders, the sentence shown in place of the list.
QStringList ShiftReportView::orderLines() const
{
    return orderModel_->stringList().isEmpty() ? QStringList {noOrders_->text()}
                                               : orderModel_->stringList();
}

QPushButton *ShiftReportView::closeButton() const
{
    // Null when the last summary was not closeable, even though the button still exists.
    return close_->isHidden() ? nullptr : close_;
}
