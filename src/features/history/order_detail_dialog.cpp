/*
 * Loads one order in a background job, draws it and offers the actions that fit it. reload stores
 * the result in order_, then showOrder rebuilds the body and updateButtons decides which buttons
 * appear. Changes in the printer settings or in the unprinted take-backs come back through
 * updateButtons alone, without another read. voidPaid chains the reason, a stock check, the stock
 * choice and the approval, and reads the order again once the void went through. Since jobs and
 * nested dialogs can outlast a widget, the void's steps hold QPointers and copies instead of
 * relying on members.
 */
#include "features/history/order_detail_dialog.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/repositories/inventory_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/order_labels.h"
#include "domain/permission.h"
#include "features/auth/approval.h"
#include "features/auth/auth_screens.h"
#include "features/history/history_model.h"
#include "features/history/refresh_inventory.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/modal_windows.h"
#include "ui/page_scaffold.h"
#include "ui/prompt_text.h"
#include "ui/jobs.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kWidth = 460;

// Plain text keeps product names, options and void reasons literal; QLabel's automatic format
// could read characters in them as markup.
QLabel *plain(const QString &text, TextRole role = TextRole::bodyMedium)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    setTextRole(label, role);
    return label;
}

} // namespace

OrderDetailDialog::OrderDetailDialog(
    QWidget *parent, AppServices &services, qint64 orderId, const QString &placeText)
    : AppDialog(parent, QStringLiteral("Chi tiết đơn"), kWidth)
    , services_(services)
    , orderId_(orderId)
    , placeText_(placeText)
    , store_(reachStore(parent, [&services] { return services.stores()->orders(); }))
    , body_(new AsyncBody)
{
    setObjectName(QStringLiteral("orderDetailDialog"));
    body()->addWidget(body_);

    reprint_ = addButton(QStringLiteral("In lại"), ButtonVariant::text);
    reprint_->setIcon(appIcon(AppIcon::printer, QColor(scheme::primary), 20));
    connect(reprint_, &QPushButton::clicked, this, &OrderDetailDialog::reprint);
    // Created without a text: updateButtons writes it from the current label words.
    takeBacksSend_ = addButton(QString(), ButtonVariant::text);
    takeBacksSend_->setIcon(appIcon(AppIcon::longReceipt, QColor(scheme::primary), 20));
    connect(takeBacksSend_, &QPushButton::clicked, this, &OrderDetailDialog::sendTakeBacks);
    void_ = addButton(QStringLiteral("Hủy đơn đã thanh toán"), ButtonVariant::text);
    void_->setIcon(appIcon(AppIcon::cancelCircle, QColor(scheme::error), 20));
    connect(void_, &QPushButton::clicked, this, &OrderDetailDialog::voidPaid);
    close_ = addButton(QStringLiteral("Đóng"), ButtonVariant::filled);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    setInitialFocus(close_);
    // "In lại" follows the cashier printer's settings while the dialog is open.
    try {
        // If this throws, printers_ stays null and updateButtons keeps both printing buttons
        // hidden, while the order can still be read.
        printers_ = &printerSettingsWatch(services);
        connect(printers_, &PrinterSettingsWatch::printersChanged, this,
            &OrderDetailDialog::updateButtons);
    } catch (const AppException &) {
        // No data open: nothing to print from.
    }
    // The send goes once a ticket carried the take-backs, from here or from anywhere else.
    if (store_) {
        // Without a store takeBacks_ stays null, which updateButtons treats as nothing waiting.
        takeBacks_ = store_->watchUnprintedCancels(orderId_);
        connect(takeBacks_.get(), &LiveQueryBase::changed, this, &OrderDetailDialog::updateButtons);
    }
    // No order is loaded yet, so this first call hides the reprint, take-back and void buttons
    // until the read succeeds.
    updateButtons();
    reload();
}

// Looks in values_, which showOrder fills under the label's exact text. A missing key gives a null
// pointer and so no value.
std::optional<QString> OrderDetailDialog::rowValue(const QString &label) const
{
    const QLabel *value = values_.value(label);
    return value ? std::optional(value->text()) : std::nullopt;
}

QStringList OrderDetailDialog::lineTexts() const
{
    QStringList texts;
    for (const QLabel *line : lines_)
        texts << line->text();
    return texts;
}

// isVisibleTo tells whether the button would show along with the dialog, so the answer is right
// even before the dialog itself is on screen, when isVisible would be false. The other two button
// getters work the same way.
QPushButton *OrderDetailDialog::reprintButton() const
{
    return reprint_->isVisibleTo(this) ? reprint_ : nullptr;
}

QPushButton *OrderDetailDialog::voidButton() const
{
    return void_->isVisibleTo(this) ? void_ : nullptr;
}

QPushButton *OrderDetailDialog::takeBacksButton() const
{
    return takeBacksSend_->isVisibleTo(this) ? takeBacksSend_ : nullptr;
}

void OrderDetailDialog::reload()
{
    if (!store_) {
        body_->showError(QStringLiteral("Dữ liệu chưa sẵn sàng."));
        return;
    }
    loading_ = true;
    // A read again keeps the order on screen until the new one arrives.
    if (!order_)
        body_->showLoading();
    const QPointer<OrderDetailDialog> self(this);
    // The job captures the store pointer and the id by value, so the read touches no member of the
    // dialog.
    services_.jobs().db(
        this, [store = store_, id = orderId_] { return store->getOrder(id); },
        [self](const OrderWithItems &detail) {
            self->loading_ = false;
            // order_ has to be set before updateButtons, which takes the status and the presence
            // of the order from it.
            self->order_ = detail;
            self->showOrder(detail);
            self->updateButtons();
        },
        [self](std::exception_ptr error) {
            self->loading_ = false;
            self->body_->showError(errorTextOf(error));
        });
}

// Builds a new content widget for each read instead of updating the old one. values_ and lines_
// point at labels of the previous content, so they are emptied before new labels are added.
void OrderDetailDialog::showOrder(const OrderWithItems &detail)
{
    const CafeOrder &order = detail.order;
    values_.clear();
    lines_.clear();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *title = plain(QStringLiteral("#") + QString::number(order.code) + QStringLiteral(" · ")
            + placeText_,
        TextRole::titleMedium);
    title->setWordWrap(true);
    column->addWidget(title);
    const QDateTime created = order.createdAt.toLocalTime();
    column->addWidget(plain(dmy(created) + QStringLiteral(" ") + hm(created) + QStringLiteral(" · ")
            + orderStatusText(order.status),
        TextRole::bodySmall));
    if (order.paidAt)
        column->addWidget(plain(
            QStringLiteral("Thanh toán lúc ") + hm(order.paidAt->toLocalTime()), TextRole::bodySmall));

    column->addSpacing(4);
    column->addWidget(dividerLine());
    auto *items = new QGridLayout;
    items->setHorizontalSpacing(12);
    items->setVerticalSpacing(6);
    items->setColumnStretch(0, 1);
    for (const OrderItem &item : detail.items) {
        // Uses the name and option kept on the order line, not a product lookup. Quantity 2 with
        // option "L" reads "2 × name (L)"; without an option the brackets are left out.
        QString text = QString::number(item.quantity) + QStringLiteral(" × ")
            + item.productNameSnapshot;
        if (item.optionSnapshot)
            text += QStringLiteral(" (") + *item.optionSnapshot + QStringLiteral(")");
        auto *left = plain(text);
        left->setWordWrap(true);
        auto *right = plain(money(item.lineTotalVnd));
        right->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // The row is read once for both cells. Adding the left label raises rowCount, so a second
        // call would put the price one row lower.
        const int row = items->rowCount();
        items->addWidget(left, row, 0);
        items->addWidget(right, row, 1);
        lines_ << left;
    }
    column->addLayout(items);
    column->addWidget(dividerLine());

    auto *totals = new QGridLayout;
    totals->setHorizontalSpacing(12);
    totals->setVerticalSpacing(6);
    totals->setColumnStretch(0, 1);
    // The label is also the key for rowValue, so labels must differ within one order; a repeated
    // one would hide the earlier value from lookups.
    auto addRow = [&](const QString &label, const QString &value, bool strong = false) {
        const TextRole role = strong ? TextRole::titleMedium : TextRole::bodyMedium;
        auto *left = plain(label, role);
        auto *right = plain(value, role);
        right->setAlignment(Qt::AlignRight | Qt::AlignTop);
        right->setWordWrap(true);
        const int row = totals->rowCount();
        totals->addWidget(left, row, 0);
        totals->addWidget(right, row, 1);
        values_.insert(label, right);
    };
    addRow(QStringLiteral("Tạm tính"), money(order.subtotalVnd));
    if (order.discountPercent > 0)
        addRow(QStringLiteral("Giảm"), QString::number(order.discountPercent) + QStringLiteral("%"));
    // The fixed discount as it was entered; the total shows what of it applied.
    if (order.discountVnd > 0)
        addRow(QStringLiteral("Giảm thêm"), money(order.discountVnd));
    addRow(QStringLiteral("Tổng cộng"), money(order.totalVnd), true);
    if (order.paymentMethod)
        addRow(QStringLiteral("Thanh toán"),
            paymentLabel(order.paymentMethod, order.paymentDetail.value_or(QString())));
    // The presence of a received amount decides, not its size. With 100000 received on a total of
    // 85000, the second row shows the change of 15000.
    if (order.cashReceivedVnd) {
        addRow(QStringLiteral("Khách đưa"), money(*order.cashReceivedVnd));
        addRow(QStringLiteral("Tiền thối"), money(*order.cashReceivedVnd - order.totalVnd));
    }
    if (order.voidReason)
        addRow(QStringLiteral("Lý do hủy"), *order.voidReason);
    column->addLayout(totals);
    column->addWidget(new ReceiptNoticeText(services_, QMargins(0, 8, 0, 0)));
    body_->showContent(content);
}

// The single place that sets the visibility of the three optional buttons. It runs from the
// constructor, after a successful read and on both watches, so it must cope with a missing order,
// printer watch or user.
void OrderDetailDialog::updateButtons()
{
    const std::optional<StaffUser> user = services_.session().user();
    const bool mayVoidPaid = user && roleCan(user->role, Permission::voidPaidOrder);
    reprint_->setVisible(order_ && printers_ && printingEnabled(*printers_));
    // Needs a loaded order, the paid status and the right to void paid orders together. After a
    // void the next read brings another status, and the button goes.
    void_->setVisible(order_ && order_->order.status == OrderStatus::paid && mayVoidPaid);
    // A query that has no value yet, or that failed, counts as nothing waiting. The error is
    // tested first, so a value left beside it is not used.
    const bool takeBacksWait = takeBacks_ && !takeBacks_->error() && takeBacks_->value()
        && !takeBacks_->value()->isEmpty();
    const LabelSet labels = services_.labels();
    takeBacksSend_->setText(QStringLiteral("Báo hủy ") + labels.lc(LabelKey::product)
        + QStringLiteral(" tới ") + labels.of(LabelKey::kitchenShort));
    takeBacksSend_->setVisible(
        order_ && takeBacksWait && printers_ && kitchenPrintingEnabled(*printers_));
}

void OrderDetailDialog::reprint()
{
    printOrderWithFeedback(this, services_, orderId_);
}

// Passes on whether the whole order is voided along with its id and code. Nothing is hidden here:
// the button goes when the watch on unprinted take-backs reports an empty list.
void OrderDetailDialog::sendTakeBacks()
{
    if (!order_)
        return;
    const CafeOrder &order = order_->order;
    sendTakeBacksWithFeedback(
        this, services_, {order.id, order.code, order.status == OrderStatus::voided});
}

std::optional<StockOnVoid> OrderDetailDialog::chooseStock(QWidget *parent, const LabelSet &labels)
{
    ScopedDialog<AppDialog> dialog(parent, labels.ingredient() + QStringLiteral(" của đơn này"));
    dialog->setObjectName(QStringLiteral("stockOnVoidChooser"));
    // Shared between the click handlers, which write the choice, and this function, which reads it
    // after the dialog has closed.
    auto chosen = std::make_shared<std::optional<StockOnVoid>>();
    const std::pair<StockOnVoid, QString> entries[] = {
        {StockOnVoid::restock,
            QStringLiteral("Hoàn ") + labels.ingredientLc() + QStringLiteral(" vào kho (")
                + labels.lc(LabelKey::product) + QStringLiteral(" chưa pha / còn dùng được)")},
        {StockOnVoid::waste,
            QStringLiteral("Ghi hủy kho (") + labels.lc(LabelKey::product)
                + QStringLiteral(" đã pha, ") + labels.ingredientLc() + QStringLiteral(" mất)")},
    };
    for (const auto &[choice, text] : entries) {
        auto *entry = new QPushButton(text);
        // Keeps Qt's auto-default handling of Enter from picking a stock outcome by accident.
        entry->setAutoDefault(false);
        setButtonVariant(entry, ButtonVariant::outlined);
        AppDialog *shown = dialog.get();
        // The choice is stored before accept ends the dialog, so an accepted dialog has a value to
        // return. Cancelling returns none.
        QObject::connect(entry, &QPushButton::clicked, shown, [shown, chosen, choice] {
            *chosen = choice;
            shown->accept();
        });
        dialog->body()->addWidget(entry);
    }
    QPushButton *cancel = dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    return dialog.exec() ? *chosen : std::nullopt;
}

// Asks for the reason and does the rest inside the prompt's submit callback, so a refusal at any
// step leaves the order as it was. Returns early when no order is loaded or a store cannot be
// reached.
void OrderDetailDialog::voidPaid()
{
    if (!order_ || !store_)
        return;
    // Copied because the prompt runs for a while, and order_ may be replaced by another read in
    // the meantime.
    const CafeOrder order = order_->order;
    const LabelSet labels = services_.labels();
    const QPointer<OrderDetailDialog> self(this);
    const auto inventory = reachStore(this, [this] { return services_.stores()->inventory(); });
    if (!inventory)
        return;
    // Local names let the callbacks below capture the services and the store without capturing
    // this dialog. chooseStock is static for the same use.
    AppServices &services = services_;
    const auto store = store_;
    // The dialog stays open through the stock choice and any approval, and closes only once the
    // order is voided: a refusal shows under the reason, which is kept.
    const std::optional<QString> reason = promptText(this,
        QStringLiteral("Lý do hủy / hoàn tiền (bắt buộc)"),
        QStringLiteral("Hủy đơn #") + QString::number(order.code) + QStringLiteral(" đã thanh toán"),
        QString(),
        [&services, store, inventory, labels, id = order.id](
            QWidget *dialog, const QString &text, const SubmitAnswer &answer) {
            const QPointer<QWidget> shown(dialog);
            // Whether the sale still holds stock is looked up at each submit, so a second try
            // after a refusal works with the current state.
            services.jobs().db(
                dialog, [inventory, id] { return inventory->hasOpenSaleMovements(id); },
                [shown, &services, store, labels, id, text, answer](bool holdsStock) {
                    // With no stock held there is nothing to ask, but voidOrder still takes a
                    // stock argument, so restock stands in as the default.
                    std::optional<StockOnVoid> stock = StockOnVoid::restock;
                    if (holdsStock)
                        stock = chooseStock(shown, labels);
                    // chooseStock runs its own event loop, during which the prompt may have been
                    // destroyed.
                    if (!shown)
                        return;
                    // Dismissing the stock choice answers the prompt with an empty refusal:
                    // nothing is voided and no error text is given.
                    if (!stock) {
                        answer.refused({});
                        return;
                    }
                    // The prompt's answer is handed on, so it hears the outcome of the void itself
                    // and not just of the approval. The void receives the approver when there is
                    // one.
                    runWithApproval(
                        shown, staffAccessOf(services),
                        [store, id, text, stock = *stock](const std::optional<Actor> &approver) {
                            store->voidOrder(id, text, approver, stock);
                        },
                        answer);
                },
                [answer](std::exception_ptr error) { answer.refused(noticeTextFor(error)); });
        });
    // No reason means the prompt ended without a completed void. self is tested before any member
    // is used, because this dialog may have gone while the prompt was open.
    if (!reason || !self)
        return;
    // Reading again brings the new status and the void reason onto the screen. The inventory is
    // refreshed as well because a void can give stock back or write it off.
    reload();
    refreshInventory(services_);
}
