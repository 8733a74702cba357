#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "domain/stored_enums.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class LimitedTextField;
class MoneyField;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// What the payment dialog returns: cash carries the amount handed over (the total when the
// field gives none), an e-wallet its trimmed name (possibly empty), the others nothing; and
// every method the total the dialog showed when it was confirmed, which the store checks.
struct PaymentInput
{
    std::optional<qint64> cashReceivedVnd;
    std::optional<QString> detail;
    PaymentMethod method = PaymentMethod::cash;
    qint64 shownTotalVnd = 0;
};

// What became of `order`, in one sentence: "Đơn #19 đã được thanh toán.", that it was voided, or
// that it is still open and can be paid again.
QString orderStateSentence(const CafeOrder &order);

// "Thanh toán": the total, the method chips (cash first and chosen), the cash field with "Đủ" and
// the quick amounts and the balance line, or the wallet name, and the receipt's notice line.
// "Xác nhận thanh toán" stays disabled while the cash given is short, and after the total
// changed while open until the person touches the total, the cash field, a quick amount or a
// method again (a press already on its way when it changed acts on nothing). Without `save` it writes
// nothing. With `save`, "Xác nhận thanh toán" first runs it with the input on the database lane
// of `jobs` and closes once it succeeded, keeping the change it returned; a refusal of the store
// shows in the dialog, which stays open with everything entered, and a refusal because the
// order's total changed (OrderTotalChanged) also puts the new total in place.
//
// Following an order (follow), the total is the order's current one while the dialog is open,
// and a line says that it changed; once the order is no longer open the dialog closes
// (rejected) unless its own payment is under way. A payment whose answer was lost with the
// link to the host (LinkLost) waits, nothing offered, for the order as the host tells it once
// the link is back: paid, the dialog closes as accepted with the change recorded there;
// still open, it says so and the payment can be confirmed again; voided, it closes. Either
// way outcome() names it (orderStateSentence).
class PaymentDialog : public AppDialog
{
    Q_OBJECT

public:
    // Stores the payment; returns the change.
    using Save = std::function<qint64(const PaymentInput &input)>;

    // `services` gives the notice line; none shows no notice line.
    PaymentDialog(qint64 total, AppServices *services, QWidget *parent, Save save = {},
        std::optional<Jobs> jobs = std::nullopt);

    std::optional<PaymentInput> ask();
    // The change `save` returned, once it succeeded.
    std::optional<qint64> change() const { return *change_; }
    // What became of a payment whose answer was lost, once known; empty otherwise.
    QString outcome() const { return outcome_; }

    // Follows `order`, a live query of the order being paid (see above), which may already
    // have read it.
    void follow(std::shared_ptr<LiveQuery<CafeOrder>> order);
    // Whether the followed order has been read (or none is followed).
    bool hasReadTheOrder() const { return !order_ || !order_->isLoading(); }
    // Shows `total` in place of the one shown; a different one while the dialog is open is
    // announced by totalChangedLabel().
    void setTotal(qint64 total);
    qint64 total() const { return total_; }

    void choose(PaymentMethod method);
    PaymentMethod method() const { return method_; }
    // Writes `amount` into the cash field as "Đủ" and the quick amounts do.
    void setCash(qint64 amount);
    // The result "Xác nhận thanh toán" gives now.
    PaymentInput input() const;
    bool canPay() const;

    QAbstractButton *methodChip(PaymentMethod method) const { return chips_.value(int(method)); }
    MoneyField *cashField() const { return cash_; }
    LimitedTextField *walletField() const { return wallet_; }
    QLabel *balanceLabel() const { return balance_; }
    QLabel *errorLabel() const { return error_; }
    QLabel *totalLabel() const { return totalValue_; }
    QLabel *totalChangedLabel() const { return totalChanged_; }
    QPushButton *confirmButton() const { return confirm_; }

    static QList<PaymentMethod> methodOrder();
    static QList<qint64> quickAmounts() { return {50000, 100000, 200000, 500000}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submit();
    void refresh();
    void onOrderChanged();
    void settleLostAnswer(const CafeOrder &order);
    qint64 effectiveReceived() const;
    // The sentence of a failed save; a changed total also takes its place on screen.
    QString describeRefusal(std::exception_ptr failure);

    qint64 total_;
    QLabel *totalValue_;
    QLabel *totalChanged_;
    std::shared_ptr<LiveQuery<CafeOrder>> order_;
    PaymentMethod method_ = PaymentMethod::cash;
    QHash<int, QAbstractButton *> chips_;
    QWidget *cashPart_;
    QWidget *walletPart_;
    QStackedWidget *methodPart_;
    MoneyField *cash_;
    LimitedTextField *wallet_;
    QLabel *balance_;
    QLabel *error_;
    QPushButton *confirm_;
    Save save_;
    std::optional<Jobs> jobs_;
    std::shared_ptr<std::optional<qint64>> change_;
    bool answerLost_ = false;
    // The total changed while the dialog was open and the person has not touched the total,
    // the cash or a method since: "Xác nhận thanh toán" waits.
    bool totalToReview_ = false;
    QString outcome_;
};
