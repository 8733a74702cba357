#include "features/sales/payment_dialog.h"

#include "data/db/link_lost.h"
#include "data/repositories/order_repository.h"
#include "domain/money.h"
#include "domain/order_labels.h"
#include "features/printing/print_actions.h"
#include "features/settings/limited_text_field.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/money_field.h"
#include "ui/run_guarded.h"
#include "ui/waiting_line.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPushButton *chip(const QString &text, QWidget *parent, bool checkable = false)
{
    return new Chip(text, checkable ? Chip::Kind::choice : Chip::Kind::filling, parent);
}

// Pages shown one at a time, each in the room of the tallest at the width given. A plain stack
// measures by its shown page's kind: with a page that wraps its content (rows of chips) it asks
// each page's height at the width, with one that does not it takes each page's preferred height,
// and the two differ, so the dialog would change size as the page changes.
class TallestPageStack : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        int tallest = minimumHeight();
        for (int i = 0; i < count(); ++i) {
            const QWidget *page = widget(i);
            tallest = std::max(tallest,
                page->hasHeightForWidth() ? page->heightForWidth(width)
                                          : page->sizeHint().height());
        }
        return tallest;
    }
};

} // namespace

QString orderStateSentence(const CafeOrder &order)
{
    const QString name = QStringLiteral("Đơn #") + QString::number(order.code);
    switch (order.status) {
    case OrderStatus::paid:
        return name + QStringLiteral(" đã được thanh toán.");
    case OrderStatus::voided:
        return name + QStringLiteral(" đã bị hủy.");
    case OrderStatus::open:
        break;
    }
    return name + QStringLiteral(" chưa được thanh toán, có thể thanh toán lại.");
}

QList<PaymentMethod> PaymentDialog::methodOrder()
{
    return {PaymentMethod::cash, PaymentMethod::transfer, PaymentMethod::card,
        PaymentMethod::ewallet, PaymentMethod::other};
}

PaymentDialog::PaymentDialog(
    qint64 total, AppServices *services, QWidget *parent, Save save, std::optional<Jobs> jobs)
    : AppDialog(parent, QStringLiteral("Thanh toán"), 420)
    , total_(total)
    , totalValue_(new QLabel(money(total), this))
    , totalChanged_(new QLabel(QStringLiteral("Tổng cộng vừa thay đổi theo đơn, hãy xem lại số tiền."), this))
    , cashPart_(new QWidget(this))
    , walletPart_(new QWidget(this))
    , methodPart_(new TallestPageStack(this))
    , cash_(new MoneyField(QStringLiteral("Tiền khách đưa (để trống = đủ)"), QStringLiteral("₫"), cashPart_))
    , wallet_(new LimitedTextField(QStringLiteral("Tên ví (tùy chọn)"), 40, true, walletPart_))
    , balance_(new QLabel(this))
    , error_(new QLabel(this))
    , save_(std::move(save))
    , jobs_(std::move(jobs))
    , change_(std::make_shared<std::optional<qint64>>())
{
    // The total and, beside it, the change to hand back or the amount still missing: both stay
    // in sight above whatever scrolls while the cash is typed.
    auto *totalCaption = new QLabel(QStringLiteral("Tổng cộng"), this);
    setTextRole(totalCaption, TextRole::caption);
    setTextRole(totalValue_, TextRole::code);
    totalValue_->setObjectName(QStringLiteral("paymentTotal"));
    // Touching the total is one way to say that the new one was seen.
    totalValue_->installEventFilter(this);
    auto *totalColumn = new QVBoxLayout;
    totalColumn->setSpacing(0);
    totalColumn->addWidget(totalCaption);
    totalColumn->addWidget(totalValue_);
    auto *totalRow = new QHBoxLayout;
    totalRow->addLayout(totalColumn);
    totalRow->addStretch(1);
    balance_->setObjectName(QStringLiteral("paymentBalance"));
    balance_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    balance_->setWordWrap(true);
    setTextRole(balance_, TextRole::titleMedium);
    // Other methods hand nothing back: the line goes, and nothing moves.
    QSizePolicy keepBalancePlace = balance_->sizePolicy();
    keepBalancePlace.setRetainSizeWhenHidden(true);
    balance_->setSizePolicy(keepBalancePlace);
    totalRow->addWidget(balance_, 0, Qt::AlignBottom);
    pinned()->addLayout(totalRow);
    totalChanged_->setObjectName(QStringLiteral("paymentTotalChanged"));
    totalChanged_->setWordWrap(true);
    setTextRole(totalChanged_, TextRole::error);
    // Its place is kept: the line appearing moves no control under the finger.
    QSizePolicy keepPlace = totalChanged_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    totalChanged_->setSizePolicy(keepPlace);
    totalChanged_->hide();
    pinned()->addWidget(totalChanged_);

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
    // The method's own part takes the room of the tallest one whichever is chosen, so the dialog
    // keeps its size and "Xác nhận thanh toán" its place as the method changes.
    methodPart_->addWidget(cashPart_);
    methodPart_->addWidget(walletPart_);
    methodPart_->addWidget(new QWidget(methodPart_));
    body()->addWidget(methodPart_);
    connect(cash_, &MoneyField::textEdited, this, [this] {
        totalToReview_ = false;
        refresh();
    });
    cash_->lineEdit()->installEventFilter(this);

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
    waitingLine()->setText(QStringLiteral("Đang chờ ghi nhận thanh toán, vui lòng đợi."));
    connect(confirm_, &QPushButton::clicked, this, &PaymentDialog::submit);
    setInitialFocus(cash_->lineEdit());
    choose(PaymentMethod::cash);
}

void PaymentDialog::follow(std::shared_ptr<LiveQuery<CafeOrder>> order)
{
    order_ = std::move(order);
    connect(order_.get(), &LiveQueryBase::changed, this, &PaymentDialog::onOrderChanged);
    onOrderChanged();
}

void PaymentDialog::onOrderChanged()
{
    if (!order_ || order_->isLoading() || order_->error() || !order_->value())
        return;
    const CafeOrder &order = *order_->value();
    if (answerLost_) {
        settleLostAnswer(order);
        return;
    }
    if (order.status != OrderStatus::open) {
        // Paid or voided elsewhere: nothing is left to pay. While this dialog's own payment
        // runs, its answer decides, and so it does once given: the order's news of that very
        // payment can come in the same turn, after the dialog closed as paid.
        if (!isSubmitting() && isVisible())
            reject();
        return;
    }
    setTotal(order.totalVnd);
}

void PaymentDialog::settleLostAnswer(const CafeOrder &order)
{
    answerLost_ = false;
    waitingLine()->stop();
    outcome_ = orderStateSentence(order);
    if (order.status == OrderStatus::paid) {
        // The payment went through before its answer was lost: what the host recorded counts.
        *change_ = order.cashReceivedVnd ? *order.cashReceivedVnd - order.totalVnd : 0;
        accept();
        return;
    }
    if (order.status == OrderStatus::voided) {
        reject();
        return;
    }
    setTotal(order.totalVnd);
    error_->setText(outcome_);
    error_->show();
    refresh();
}

void PaymentDialog::setTotal(qint64 total)
{
    if (total == total_)
        return;
    total_ = total;
    totalValue_->setText(money(total));
    totalChanged_->show();
    // The cashier may have taken the old amount: a confirmation now would record the new one
    // unseen, so it waits for the person to touch the total or the cash again.
    if (isVisible())
        totalToReview_ = true;
    refresh();
}

bool PaymentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == totalValue_ || watched == cash_->lineEdit())
        && event->type() == QEvent::MouseButtonPress && totalToReview_) {
        totalToReview_ = false;
        refresh();
    }
    return AppDialog::eventFilter(watched, event);
}

void PaymentDialog::choose(PaymentMethod method)
{
    totalToReview_ = false;
    method_ = method;
    chips_.value(int(method))->setChecked(true);
    if (method == PaymentMethod::cash)
        methodPart_->setCurrentWidget(cashPart_);
    else if (method == PaymentMethod::ewallet)
        methodPart_->setCurrentWidget(walletPart_);
    else
        methodPart_->setCurrentIndex(2);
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
    outcome_.clear();
    submitThrough(
        *jobs_, [save = save_, input = input(), change = change_] { *change = save(input); },
        [this](const QString &sentence) {
            if (answerLost_)
                waitingLine()->start(0);
            error_->setText(sentence);
            error_->show();
            // The amount may have been changed while the store answered.
            confirm_->setEnabled(canPay());
        },
        [this](std::exception_ptr failure) { return describeRefusal(failure); });
}

QString PaymentDialog::describeRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrderTotalChanged &changed) {
        setTotal(changed.totalVnd());
    } catch (const LinkLost &) {
        // Whether the host recorded the payment is not known: nothing is offered until the
        // order, read again once the link is back, tells.
        if (order_) {
            answerLost_ = true;
            return QStringLiteral("Mất kết nối khi đang thanh toán, máy sẽ hỏi lại máy chủ "
                                  "xem đơn đã được thanh toán chưa khi nối lại.");
        }
    } catch (...) {
    }
    return noticeTextFor(failure);
}

void PaymentDialog::setCash(qint64 amount)
{
    totalToReview_ = false;
    cash_->setText(moneyText(amount));
    refresh();
}

qint64 PaymentDialog::effectiveReceived() const
{
    // An empty field means the exact total; an unclear one means nothing received yet.
    if (cash_->isUnclear())
        return 0;
    const std::optional<Money> received = Money::tryParse(cash_->text());
    return received ? received->amount() : total_;
}

bool PaymentDialog::canPay() const
{
    if (answerLost_ || totalToReview_)
        return false;
    return method_ != PaymentMethod::cash || effectiveReceived() >= total_;
}

void PaymentDialog::refresh()
{
    const qint64 received = effectiveReceived();
    balance_->setText(received < total_
            ? QStringLiteral("Còn thiếu: ") + money(total_ - received)
            : QStringLiteral("Tiền thối: ") + money(received - total_));
    balance_->setVisible(method_ == PaymentMethod::cash);
    confirm_->setEnabled(canPay());
}

PaymentInput PaymentDialog::input() const
{
    PaymentInput result;
    result.method = method_;
    result.shownTotalVnd = total_;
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
