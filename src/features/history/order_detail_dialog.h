#pragma once

#include "data/repositories/order_repository.h"
#include "data/repositories/order_with_items.h"
#include "ui/app_dialog.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class LabelSet;
class PrinterSettingsWatch;
class QLabel;
class QPushButton;

// "Chi tiết đơn": one order of the history in full (lines, totals, payment, void reason), with
// "In lại" while the cashier printer is on, the send of take-backs the kitchen has not been told
// of and, for a person who may void paid orders, "Hủy đơn đã thanh toán" on a paid order. The order
// is read when the dialog opens and again after its own void; the buttons act on the order loaded
// last, also while it reads again or after a failed read.
class OrderDetailDialog : public AppDialog
{
    Q_OBJECT

public:
    OrderDetailDialog(
        QWidget *parent, AppServices &services, qint64 orderId, const QString &placeText);

    qint64 orderId() const { return orderId_; }
    // The order loaded last; none before the first read ended well.
    const std::optional<OrderWithItems> &order() const { return order_; }
    AsyncBody *content() const { return body_; }
    // The value shown beside `label` ("Tạm tính", "Tổng cộng", "Khách đưa", …), none when the
    // row is not shown.
    std::optional<QString> rowValue(const QString &label) const;
    // The texts of the order's lines, as shown on the left.
    QStringList lineTexts() const;
    // Null when the button is not offered.
    QPushButton *reprintButton() const;
    QPushButton *voidButton() const;
    // "Báo hủy món tới bếp": while the kitchen printer is on and the order has take-backs the
    // kitchen has not been told of, whatever its status.
    QPushButton *takeBacksButton() const;
    QPushButton *closeButton() const { return close_; }
    // True while a read runs.
    bool isLoading() const { return loading_; }

    // Reads the order again and shows it.
    void reload();
    // The void of a paid order: the reason, the stock choice when the sale still holds stock,
    // then the store's void, with a manager's or the owner's PIN when the person may not void
    // paid orders themselves. On success the order reads again.
    void voidPaid();

    // The question asked before voiding a paid order whose sale still holds stock, titled with
    // the ingredient word: give the ingredients back, or write them off because the goods were
    // made. None when dismissed.
    static std::optional<StockOnVoid> chooseStock(QWidget *parent, const LabelSet &labels);

private:
    void showOrder(const OrderWithItems &detail);
    void updateButtons();
    void reprint();
    void sendTakeBacks();

    AppServices &services_;
    const qint64 orderId_;
    const QString placeText_;
    std::shared_ptr<OrderRepository> store_;
    std::optional<OrderWithItems> order_;
    bool loading_ = false;
    QPointer<PrinterSettingsWatch> printers_;
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> takeBacks_;

    AsyncBody *body_;
    QHash<QString, QLabel *> values_;
    QList<QLabel *> lines_;
    QPushButton *reprint_;
    QPushButton *void_;
    QPushButton *takeBacksSend_;
    QPushButton *close_;
};
