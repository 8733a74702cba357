#pragma once

#include "data/repositories/shift_summary.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

// The report card of one shift: who opened (and closed) it and when, the cash figures (for a
// closed shift also the count, the difference, the handover and what stays in the drawer), the
// revenue with its split by payment method, and the orders of the shift, paid, voided and still
// open. The figures update in place when a new summary arrives. "Chốt ca" shows only while the
// card is given a close action, which the screen does for an open shift.
class ShiftReportView : public QFrame
{
    Q_OBJECT

public:
    explicit ShiftReportView(QWidget *parent = nullptr);

    void setSummary(const ShiftSummary &summary, bool closeable);
    const ShiftSummary &summary() const { return summary_; }

    QLabel *titleLabel() const { return title_; }
    QLabel *openedLabel() const { return opened_; }
    // Shown only for a closed shift.
    QLabel *closedLabel() const { return closed_; }
    // The value of the shown row whose label reads `label` (as shown, e.g. "Chênh lệch", "Doanh
    // thu ca (2 đơn)", "  Tiền mặt"); none when no such row is shown.
    std::optional<QString> rowValue(const QString &label) const;
    // The labels of the shown rows, top to bottom.
    QStringList rowLabels() const;
    // The order lines under "Hóa đơn trong ca" ("Chưa có đơn." alone when there is none).
    QStringList orderLines() const;
    QListView *orderList() const { return orders_; }
    // "Còn N đơn chưa thanh toán. …"; shown only for an open shift with open orders.
    QLabel *openOrdersNote() const { return openNote_; }
    // Null while the card has no close action.
    QPushButton *closeButton() const;

    // A difference as the report shows it: money(0) for 0, else "+" or "-" and the money of
    // its size.
    static QString signedAmount(qint64 amount);

signals:
    void closeRequested();

private:
    struct Row
    {
        QWidget *widget;
        QLabel *label;
        QLabel *value;
    };
    Row addRow(const QString &label, bool strong);
    void showRow(const Row &row, bool shown, const QString &value, const QString &label = {});

    ShiftSummary summary_;
    QLabel *title_;
    QLabel *opened_;
    QLabel *closed_;
    QList<Row> rows_;
    Row openingCash_, cashSales_, expected_;
    Row counted_, difference_, handover_, remaining_, note_;
    Row revenue_;
    QList<std::pair<PaymentMethod, Row>> methods_;
    QLabel *noOrders_;
    QStringListModel *orderModel_;
    QListView *orders_;
    QLabel *openNote_;
    QPushButton *close_;
};
