#pragma once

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
// field gives none), an e-wallet its trimmed name (possibly empty), the others nothing.
struct PaymentInput
{
    std::optional<qint64> cashReceivedVnd;
    std::optional<QString> detail;
    PaymentMethod method = PaymentMethod::cash;
};

// "Thanh toán": the total, the method chips (cash first and chosen), the cash field with "Đủ" and
// the quick amounts and the balance line, or the wallet name, and the receipt's notice line.
// "Xác nhận thanh toán" stays disabled while the cash given is short. Without `save` it writes
// nothing. With `save`, "Xác nhận thanh toán" first runs it with the input on the database lane
// of `jobs` and closes once it succeeded, keeping the change it returned; a refusal of the store
// shows in the dialog, which stays open with everything entered.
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
    QPushButton *confirmButton() const { return confirm_; }

    static QList<PaymentMethod> methodOrder();
    static QList<qint64> quickAmounts() { return {50000, 100000, 200000, 500000}; }

private:
    void submit();
    void refresh();
    qint64 effectiveReceived() const;

    qint64 total_;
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
};
