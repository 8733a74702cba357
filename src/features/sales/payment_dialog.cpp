#include "features/sales/payment_dialog.h"

#include "domain/money.h"
#include "domain/order_labels.h"
#include "features/printing/print_actions.h"
#include "features/settings/limited_text_field.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/money_field.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *chip(const QString &text, QWidget *parent, bool checkable = false)
{
    return new Chip(text, checkable ? Chip::Kind::choice : Chip::Kind::filling, parent);
}

} // namespace

QList<PaymentMethod> PaymentDialog::methodOrder()
{
    return {PaymentMethod::cash, PaymentMethod::transfer, PaymentMethod::card,
        PaymentMethod::ewallet, PaymentMethod::other};
}

PaymentDialog::PaymentDialog(
    qint64 total, AppServices *services, QWidget *parent, Save save, std::optional<Jobs> jobs)
    : AppDialog(parent, QStringLiteral("Thanh toán"), 420)
    , total_(total)
    , cashPart_(new QWidget(this))
    , walletPart_(new QWidget(this))
    , cash_(new MoneyField(QStringLiteral("Tiền khách đưa (để trống = đủ)"), QStringLiteral("₫"), cashPart_))
    , wallet_(new LimitedTextField(QStringLiteral("Tên ví (tùy chọn)"), 40, true, walletPart_))
    , balance_(new QLabel(cashPart_))
    , error_(new QLabel(this))
    , save_(std::move(save))
    , jobs_(std::move(jobs))
    , change_(std::make_shared<std::optional<qint64>>())
{
    auto *totalCaption = new QLabel(QStringLiteral("Tổng cộng"), this);
    setTextRole(totalCaption, TextRole::caption);
    auto *totalValue = new QLabel(money(total), this);
    setTextRole(totalValue, TextRole::code);
    body()->addWidget(totalCaption);
    body()->addWidget(totalValue);

    auto *methods = new QWidget(this);
    auto *methodFlow = new FlowLayout(methods, 8);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (PaymentMethod method : methodOrder()) {
        QPushButton *button = chip(paymentLabel(method), methods, true);
        group->addButton(button);
        methodFlow->addWidget(button);
        chips_.insert(int(method), button);
        connect(button, &QPushButton::clicked, this, [this, method] { choose(method); });
    }
    body()->addWidget(methods);

    // E-wallet: the wallet's name, typed or picked.
    auto *walletLayout = new QVBoxLayout(walletPart_);
    walletLayout->setContentsMargins(0, 0, 0, 0);
    wallet_->setHelper(QStringLiteral("Ví dụ: Momo, ZaloPay"));
    walletLayout->addWidget(wallet_);
    auto *wallets = new QWidget(walletPart_);
    auto *walletFlow = new FlowLayout(wallets, 8);
    for (const QString &name : {QStringLiteral("Momo"), QStringLiteral("ZaloPay"),
             QStringLiteral("ShopeePay"), QStringLiteral("VNPay")}) {
        QPushButton *button = chip(name, wallets);
        walletFlow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, name] { wallet_->setText(name); });
    }
    walletLayout->addWidget(wallets);
    body()->addWidget(walletPart_);

    // Cash: the amount handed over, quick amounts and the balance.
    auto *cashLayout = new QVBoxLayout(cashPart_);
    cashLayout->setContentsMargins(0, 0, 0, 0);
    cash_->setFocusOnOpen(true);
    cashLayout->addWidget(cash_);
    auto *quick = new QWidget(cashPart_);
    auto *quickFlow = new FlowLayout(quick, 8);
    QPushButton *exact = chip(QStringLiteral("Đủ"), quick);
    quickFlow->addWidget(exact);
    connect(exact, &QPushButton::clicked, this, [this] { setCash(total_); });
    for (qint64 amount : quickAmounts()) {
        QPushButton *button = chip(Money(amount).format(), quick);
        quickFlow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, amount] { setCash(amount); });
    }
    cashLayout->addWidget(quick);
    setTextRole(balance_, TextRole::titleMedium);
    cashLayout->addWidget(balance_);
    body()->addWidget(cashPart_);
    connect(cash_, &MoneyField::textEdited, this, &PaymentDialog::refresh);

    // A refusal of the store, under what was entered.
    error_->setObjectName(QStringLiteral("paymentError"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    setTextRole(error_, TextRole::error);
    error_->hide();
    body()->addWidget(error_);

    if (services)
        body()->addWidget(new ReceiptNoticeText(*services, QMargins(0, 4, 0, 0), this));

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    confirm_ = addButton(QStringLiteral("Xác nhận thanh toán"), ButtonVariant::filled);
    connect(confirm_, &QPushButton::clicked, this, &PaymentDialog::submit);
    setInitialFocus(cash_->lineEdit());
    choose(PaymentMethod::cash);
}

void PaymentDialog::choose(PaymentMethod method)
{
    method_ = method;
    chips_.value(int(method))->setChecked(true);
    cashPart_->setVisible(method == PaymentMethod::cash);
    walletPart_->setVisible(method == PaymentMethod::ewallet);
    if (method == PaymentMethod::cash && isVisible())
        cash_->lineEdit()->setFocus();
    refresh();
}

void PaymentDialog::submit()
{
    if (!canPay())
        return;
    if (!save_ || !jobs_) {
        accept();
        return;
    }
    error_->hide();
    submitThrough(*jobs_,
        [save = save_, input = input(), change = change_] { *change = save(input); },
        [this](const QString &sentence) {
            error_->setText(sentence);
            error_->show();
            // The amount may have been changed while the store answered.
            confirm_->setEnabled(canPay());
        });
}

void PaymentDialog::setCash(qint64 amount)
{
    cash_->setText(moneyText(amount));
    refresh();
}

qint64 PaymentDialog::effectiveReceived() const
{
    const std::optional<Money> received = Money::tryParse(cash_->text());
    return received ? received->amount() : total_;
}

bool PaymentDialog::canPay() const
{
    return method_ != PaymentMethod::cash || effectiveReceived() >= total_;
}

void PaymentDialog::refresh()
{
    const qint64 received = effectiveReceived();
    balance_->setText(received < total_
            ? QStringLiteral("Còn thiếu: ") + money(total_ - received)
            : QStringLiteral("Tiền thối: ") + money(received - total_));
    confirm_->setEnabled(canPay());
}

PaymentInput PaymentDialog::input() const
{
    PaymentInput result;
    result.method = method_;
    if (method_ == PaymentMethod::cash)
        result.cashReceivedVnd = effectiveReceived();
    else if (method_ == PaymentMethod::ewallet)
        result.detail = wallet_->text().trimmed();
    return result;
}

std::optional<PaymentInput> PaymentDialog::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return input();
}
