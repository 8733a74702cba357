#include "features/sales/cart_pane.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "domain/money.h"
#include "domain/order_labels.h"
#include "features/auth/approval.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/payment_dialog.h"
#include "ui/app_dialog.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/prompt_text.h"
#include "ui/jobs.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/row_list.h"
#include "ui/waiting_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One line cut with an ellipsis at whatever width it gets.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {10, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// A button whose text ends in a count, "In order (+1, -1)": where the whole text does not fit
// its width the icon goes first, then the words are shortened with an ellipsis; the count is
// never cut. It asks for no more width than the count needs, so a longer count never widens
// the row it stands in. text() stays the whole text.
class CountedButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // Shows `words` followed by `count` (" (+1, -1)", or empty).
    void setWordsAndCount(const QString &words, const QString &count)
    {
        count_ = count;
        setText(words + count);
        setToolTip(text());
        update();
    }

    QSize minimumSizeHint() const override
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = count_.trimmed();
        option.icon = QIcon();
        const QSize content(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
        return style()
            ->sizeFromContents(QStyle::CT_PushButton, &option, content, this)
            .expandedTo({0, minimumHeight()});
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QFontMetrics metrics(font());
        const int iconRoom = option.icon.isNull() ? 0 : option.iconSize.width() + 4;
        if (metrics.horizontalAdvance(text()) > contents.width() - iconRoom) {
            option.icon = QIcon();
            const QString words = text().left(text().size() - count_.size());
            const int room = contents.width() - metrics.horizontalAdvance(count_);
            option.text = metrics.elidedText(words, Qt::ElideRight, std::max(room, 0)) + count_;
        }
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QString count_;
};

void setUpActionButton(QPushButton *button, ButtonVariant variant)
{
    button->setAutoDefault(false);
    button->setMinimumHeight(44);
    setButtonVariant(button, variant);
}

QPushButton *actionButton(const QString &text, ButtonVariant variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setUpActionButton(button, variant);
    return button;
}

// The totals rows of an order, from its stored values through the one totals rule.
QList<std::pair<QString, QString>> totalsOf(const CafeOrder &order)
{
    const OrderTotals totals
        = calculateTotals(order.discountPercent, Money(order.discountVnd), Money(order.subtotalVnd));
    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("Tạm tính"), totals.subtotal.format()});
    if (order.discountPercent >= 1)
        rows.append({QStringLiteral("Giảm ") + QString::number(order.discountPercent)
                + QStringLiteral("%"),
            QStringLiteral("-") + totals.percentDiscount.format()});
    if (order.discountVnd > 0)
        rows.append({QStringLiteral("Giảm giá"), QStringLiteral("-") + totals.fixedDiscount.format()});
    rows.append({QStringLiteral("Tổng cộng"), totals.total.format()});
    return rows;
}

// The line of `after` that was added or changed since `before` (the last one, when several
// were), by its id; none when nothing was.
std::optional<qint64> lineAddedOrChanged(const QList<OrderItem> &before, const QList<OrderItem> &after)
{
    QHash<qint64, const OrderItem *> old;
    for (const OrderItem &item : before)
        old.insert(item.id, &item);
    for (auto line = after.rbegin(); line != after.rend(); ++line) {
        const OrderItem *was = old.value(line->id);
        if (!was || was->quantity != line->quantity || was->note != line->note
            || was->optionSnapshot != line->optionSnapshot || was->unitPriceVnd != line->unitPriceVnd)
            return line->id;
    }
    return std::nullopt;
}

} // namespace

CartPane::CartPane(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , db_(services.database())
{
    if (!db_)
        throw AppException(QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại."));
    printers_ = &printerSettingsWatch(services);
    connect(printers_, &PrinterSettingsWatch::printersChanged, this, &CartPane::refresh);
    kitchenDebts_ = &takeBackAlerts(services);
    connect(kitchenDebts_, &TakeBackAlerts::changed, this, &CartPane::refresh);
    tables_ = services.stores()->menu()->watchTables();
    connect(tables_.get(), &LiveQueryBase::changed, this, [this] {
        tableNames_.clear();
        if (!tables_->error() && tables_->value())
            for (const DiningTable &table : *tables_->value())
                tableNames_.insert(table.id, table.label);
        refresh();
    });
    connect(&services, &AppServices::labelsChanged, this, &CartPane::refresh);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    placeholder_ = new QLabel(this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setContentsMargins(16, 16, 16, 16);
    setTextRole(placeholder_, TextRole::bodyMedium);
    body_ = new AsyncBody(this);
    body_->showContent(buildContent());
    stack_->addWidget(placeholder_);
    stack_->addWidget(body_);
    layout->addWidget(stack_);

    // Over the cart, outside its layout: showing it moves nothing.
    onItsWay_ = new WaitingLine(onItsWayText(), this);
    onItsWay_->setObjectName(QStringLiteral("changeOnItsWay"));
    onItsWay_->setContentsMargins(12, 8, 12, 8);
    onItsWay_->setAutoFillBackground(true);
    QPalette onItsWayColours = onItsWay_->palette();
    onItsWayColours.setColor(QPalette::Window, QColor(scheme::surfaceContainerHighest));
    onItsWay_->setPalette(onItsWayColours);

    connect(&services.selectedOrder(), &SelectedOrderId::changed, this, &CartPane::follow);
    follow();
}

CartPane::~CartPane() = default;

QString CartPane::onItsWayText()
{
    return QStringLiteral("Đang lưu thay đổi…");
}

void CartPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    onItsWay_->setGeometry(0, 0, width(), onItsWay_->sizeHint().height());
}

void CartPane::changeSent()
{
    if (changesOnTheirWay_++ > 0)
        return;
    onItsWay_->setGeometry(0, 0, width(), onItsWay_->sizeHint().height());
    onItsWay_->raise();
    // A moment: what a change takes on a good link, so a quick one never flickers.
    onItsWay_->start(500);
}

void CartPane::changeAnswered()
{
    if (changesOnTheirWay_ > 0 && --changesOnTheirWay_ == 0)
        onItsWay_->stop();
}

void CartPane::sendChange(std::function<void()> change)
{
    changeSent();
    const QPointer<CartPane> self(this);
    services_.jobs().change(
        this, std::move(change),
        [self] {
            if (self)
                self->changeAnswered();
        },
        [self](std::exception_ptr failure) {
            if (self)
                self->changeAnswered();
            std::rethrow_exception(failure);
        });
}

QWidget *CartPane::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    header_ = new ElidingLabel(content);
    setTextRole(header_, TextRole::titleMedium);
    header_->setMinimumWidth(10);
    column->addWidget(header_);

    linesStack_ = new QStackedWidget(content);
    model_ = new CartItemsModel(this);
    lines_ = new CartLinesView(linesStack_);
    lines_->setModel(model_);
    CartLineDelegate *delegate = lines_->lineDelegate();
    lines_->setFrameShape(QFrame::NoFrame);
    measureRowsAtViewportWidth(lines_);
    lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lines_->setResizeMode(QListView::Adjust);
    lines_->setUniformItemSizes(false);
    lines_->setMouseTracking(true);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(delegate, &CartLineDelegate::controlClicked, this,
        [this](qint64 itemId, CartLineDelegate::Control control) {
            for (const OrderItem &item : model_->rows()) {
                if (item.id != itemId)
                    continue;
                switch (control) {
                case CartLineDelegate::Control::note:
                    editNote(itemId);
                    return;
                case CartLineDelegate::Control::decrease:
                    changeQuantity(itemId, -1);
                    return;
                case CartLineDelegate::Control::increase:
                    changeQuantity(itemId, 1);
                    return;
                case CartLineDelegate::Control::remove:
                    removeLine(itemId);
                    return;
                }
            }
        });
    emptyLines_ = new QLabel(linesStack_);
    emptyLines_->setAlignment(Qt::AlignCenter);
    setTextRole(emptyLines_, TextRole::bodyMedium);
    linesStack_->addWidget(lines_);
    linesStack_->addWidget(emptyLines_);
    column->addWidget(linesStack_, 1);

    totals_ = new QWidget(content);
    auto *grid = new QGridLayout(totals_);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setColumnStretch(0, 1);
    for (int row = 0; row < 4; ++row) {
        auto *label = new ElidingLabel(totals_);
        auto *amount = new QLabel(totals_);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(10);
        grid->addWidget(label, row, 0);
        grid->addWidget(amount, row, 1);
        totalsLabels_.append(std::pair<QLabel *, QLabel *>(label, amount));
    }
    column->addWidget(totals_);
    column->addWidget(new ReceiptNoticeText(services_, QMargins(0, 0, 0, 4), content));

    auto *pair = new QHBoxLayout;
    discount_ = actionButton(QStringLiteral("Giảm giá"), ButtonVariant::outlined, content);
    void_ = actionButton(QStringLiteral("Hủy đơn"), ButtonVariant::outlined, content);
    pair->addWidget(discount_, 1);
    pair->addWidget(void_, 1);
    column->addLayout(pair);
    connect(discount_, &QPushButton::clicked, this, &CartPane::discount);
    connect(void_, &QPushButton::clicked, this, &CartPane::voidOrder);

    printRow_ = new QWidget(content);
    auto *printLayout = new QHBoxLayout(printRow_);
    printLayout->setContentsMargins(0, 0, 0, 0);
    print_ = actionButton(QStringLiteral("In tạm tính"), ButtonVariant::tonal, printRow_);
    print_->setIcon(appIcon(AppIcon::printer, QColor(scheme::onSecondaryContainer)));
    kitchen_ = new CountedButton(printRow_);
    setUpActionButton(kitchen_, ButtonVariant::tonal);
    kitchen_->setIcon(appIcon(AppIcon::longReceipt, QColor(scheme::onSecondaryContainer)));
    // "In tạm tính" keeps the room its own words need (they never change) and the kitchen's
    // button takes the rest, whatever its count: a longer count moves neither, and the words
    // before the count have all the room the row has.
    printLayout->addWidget(print_);
    QSizePolicy rest = kitchen_->sizePolicy();
    rest.setHorizontalPolicy(QSizePolicy::Ignored);
    kitchen_->setSizePolicy(rest);
    printLayout->addWidget(kitchen_, 1);
    column->addWidget(printRow_);
    connect(print_, &QPushButton::clicked, this, [this] {
        if (shownId_)
            printOrderWithFeedback(this, services_, *shownId_);
    });
    connect(kitchen_, &QPushButton::clicked, this, [this] {
        if (shownId_)
            printKitchenWithFeedback(this, services_, *shownId_);
    });

    pay_ = actionButton(QStringLiteral("Thanh toán"), ButtonVariant::filled, content);
    pay_->setMinimumHeight(52);
    column->addWidget(pay_);
    connect(pay_, &QPushButton::clicked, this, &CartPane::pay);
    return content;
}

void CartPane::follow()
{
    const std::optional<qint64> selected = services_.selectedOrder().value();
    if (selected == shownId_ && (order_ || !selected))
        return;
    shownId_ = selected;
    order_.reset();
    items_.reset();
    cancels_.reset();
    model_->setRows({});
    linesRead_ = false;
    // With the data closed (the screen is about to go) nothing is read.
    if (selected && services_.database() == db_) {
        const std::shared_ptr<OrderRepository> orders = services_.stores()->orders();
        order_ = orders->watchOrder(*selected);
        items_ = orders->watchItems(*selected);
        cancels_ = orders->watchUnprintedCancels(*selected);
        connect(order_.get(), &LiveQueryBase::changed, this, &CartPane::refresh);
        connect(cancels_.get(), &LiveQueryBase::changed, this, &CartPane::refresh);
        connect(items_.get(), &LiveQueryBase::changed, this, [this] {
            const QList<OrderItem> before = model_->rows();
            const bool readBefore = linesRead_;
            model_->setRows(items_->error() ? QList<OrderItem>()
                                            : items_->value().value_or(QList<OrderItem>()));
            linesRead_ = true;
            refresh();
            // The line just added or changed shows, wherever the list was scrolled; an order
            // opened shows from its top.
            if (const std::optional<qint64> line = lineAddedOrChanged(before, model_->rows()); readBefore && line)
                revealLine(*line);
        });
    }
    refresh();
}

void CartPane::revealLine(qint64 itemId)
{
    // Once the list has placed its rows anew. A line whose "−" and "+" are in sight stays where
    // it is: the person may be pressing them (a "+" is what changed it), and a scroll would
    // slide another line under the finger.
    QTimer::singleShot(0, lines_, [this, itemId] {
        const QList<OrderItem> &rows = model_->rows();
        for (int row = 0; row < rows.size(); ++row)
            if (const QModelIndex index = model_->index(row, 0);
                rows[row].id == itemId && !lines_->showsControlsOf(index))
                lines_->scrollTo(index);
    });
}

std::optional<CafeOrder> CartPane::order() const
{
    if (!order_ || order_->error())
        return std::nullopt;
    return order_->value();
}

bool CartPane::isSettled() const
{
    if (!shownId_)
        return true;
    return order_ && !order_->isLoading() && items_ && !items_->isLoading();
}

QList<std::pair<QString, QString>> CartPane::totalsRows() const
{
    QList<std::pair<QString, QString>> rows;
    for (const auto &[label, amount] : totalsLabels_)
        if (!label->isHidden())
            rows.append({label->text(), amount->text()});
    return rows;
}

QString CartPane::kitchenText(const QString &kitchenWord, const QList<OrderItem> &items,
    const QList<KitchenCancel> &cancels, bool kitchenOwed)
{
    qint64 unsent = 0;
    bool sentBefore = false;
    for (const OrderItem &item : items) {
        if (item.quantity > item.kitchenSentQty)
            unsent += item.quantity - item.kitchenSentQty;
        if (item.kitchenSentQty > 0)
            sentBefore = true;
    }
    qint64 takenBack = 0;
    for (const KitchenCancel &cancel : cancels)
        takenBack += cancel.qty;
    QStringList waiting;
    if (unsent > 0 && sentBefore)
        waiting << QStringLiteral("+") + QString::number(unsent);
    else if (unsent > 0 && kitchenOwed)
        waiting << QString::number(unsent);
    if (takenBack > 0)
        waiting << QStringLiteral("-") + QString::number(takenBack);
    if (waiting.isEmpty())
        return kitchenWord;
    return kitchenWord + QStringLiteral(" (") + waiting.join(QStringLiteral(", "))
        + QStringLiteral(")");
}

void CartPane::refresh()
{
    const LabelSet labels = services_.labels();
    if (!shownId_) {
        placeholder_->setText(QStringLiteral("Chọn một đơn, hoặc bấm ") + labels.lc(LabelKey::product)
            + QStringLiteral(" để tạo đơn mang đi."));
        stack_->setCurrentWidget(placeholder_);
        emit refreshed();
        return;
    }
    stack_->setCurrentWidget(body_);
    // Until its lines are first read the order is still loading: shown without them it would
    // say "Chưa có …" of an order that has some.
    const bool linesComing = !linesRead_ && items_ && items_->isLoading();
    if (!order_ || (order_->isLoading() && !order_->value()) || linesComing) {
        body_->showLoading();
        emit refreshed();
        return;
    }
    if (order_->error() && !order_->value()) {
        body_->showError(errorTextOf(order_->error()));
        emit refreshed();
        return;
    }
    if (dropIfNotOpen())
        return;
    if (body_->state() != AsyncBody::State::content)
        body_->showContent(body_->content());
    const CafeOrder &order = *order_->value();
    header_->setText(QStringLiteral("Đơn #") + QString::number(order.code) + QStringLiteral(" · ")
        + placeLabel(order.channel, order.tableId, order.deliveryApp, tableNames_));
    header_->setToolTip(header_->text());

    const QList<OrderItem> &items = model_->rows();
    emptyLines_->setText(QStringLiteral("Chưa có ") + labels.lc(LabelKey::product));
    linesStack_->setCurrentWidget(items.isEmpty() ? static_cast<QWidget *>(emptyLines_) : lines_);

    const QList<std::pair<QString, QString>> rows = totalsOf(order);
    for (int row = 0; row < totalsLabels_.size(); ++row) {
        auto [label, amount] = totalsLabels_[row];
        const bool shown = row < rows.size();
        label->setVisible(shown);
        amount->setVisible(shown);
        if (!shown)
            continue;
        label->setText(rows[row].first);
        amount->setText(rows[row].second);
        const bool last = row == rows.size() - 1;
        QFont font = label->font();
        font.setBold(last);
        font.setPixelSize(last ? 18 : 14);
        label->setFont(font);
        amount->setFont(font);
    }
    // The rows take the room of their new texts at once, not at the next layout pass: a paint
    // in between (the window uncovered as a dialog closes) would draw a total larger than the
    // place of the row it moved from, cut off at its left. A row more also needs its height
    // from the cart's column at once.
    totals_->layout()->activate();
    if (totals_->height() < totals_->minimumHeight())
        totals_->parentWidget()->layout()->activate();

    const bool receipt = printers_ && printingEnabled(*printers_);
    const bool kitchen = printers_ && kitchenPrintingEnabled(*printers_);
    // The buttons stand where the printers set them, whatever the order holds: one that came
    // and went with the lines would move the others under the cashier's finger. With nothing
    // to print they are greyed. Cancellations still to print keep the kitchen send, also once
    // no line is left.
    printRow_->setVisible(receipt || kitchen);
    print_->setVisible(receipt);
    kitchen_->setVisible(kitchen);
    print_->setEnabled(!items.isEmpty());
    kitchen_->setEnabled(!items.isEmpty() || hasUnprintedCancels());
    const QString kitchenWord = labels.of(LabelKey::kitchenTicket);
    const bool owed = kitchenDebts_ && kitchenDebts_->owes(order.id);
    const QString kitchenWhole = kitchenText(kitchenWord, items, unprintedCancels(), owed);
    static_cast<CountedButton *>(kitchen_)->setWordsAndCount(
        kitchenWord, kitchenWhole.mid(kitchenWord.size()));
    pay_->setEnabled(!items.isEmpty());
    emit refreshed();
}

std::shared_ptr<OrderRepository> CartPane::store()
{
    return reachStore(this, [this] { return services_.stores()->orders(); });
}

bool CartPane::dropIfNotOpen()
{
    const std::optional<CafeOrder> shown = order();
    if (ending_ || !shown || shown->status == OrderStatus::open
        || services_.selectedOrder().value() != shown->id)
        return false;
    QString sentence = orderStateSentence(*shown);
    sentence.chop(1);
    services_.selectedOrder().clear();
    showNotice(this, sentence + QStringLiteral(" nên không còn được chọn."));
    return true;
}

bool CartPane::hasUnprintedCancels() const
{
    return !unprintedCancels().isEmpty();
}

QList<KitchenCancel> CartPane::unprintedCancels() const
{
    if (!cancels_ || cancels_->error() || !cancels_->value())
        return {};
    return *cancels_->value();
}

void CartPane::changeQuantity(qint64 itemId, qint64 delta)
{
    const auto orders = store();
    if (!orders)
        return;
    // The lines shown are those of the order shown.
    if (!shownId_)
        return;
    sendChange([orders, orderId = *shownId_, itemId, delta] {
        orders->changeItemQuantity(orderId, itemId, delta);
    });
}

void CartPane::removeLine(qint64 itemId)
{
    const auto orders = store();
    if (!orders || !shownId_)
        return;
    sendChange([orders, orderId = *shownId_, itemId] { orders->removeItem(orderId, itemId); });
}

void CartPane::editNote(qint64 itemId)
{
    std::optional<OrderItem> line;
    for (const OrderItem &item : model_->rows())
        if (item.id == itemId)
            line = item;
    if (!line)
        return;
    const auto orders = store();
    if (!orders)
        return;
    NoteDialog(line->productNameSnapshot, line->note.value_or(QString()), services_.labels(), this,
        [orders, orderId = line->orderId, itemId](const QString &text) {
            orders->setItemNote(orderId, itemId, text);
        },
        services_.jobs())
        .ask();
}

void CartPane::pay()
{
    const std::optional<CafeOrder> shown = order();
    if (!shown)
        return;
    const auto orders = store();
    if (!orders)
        return;
    const qint64 orderId = shown->id;
    const QPointer<CartPane> self(this);
    // While the person reads the total and counts the cash, a tablet reads what the payment
    // will read, so that its confirmation crosses the link once. Whatever fails here, the
    // payment reads again for itself.
    services_.jobs().db(
        this, [orders, orderId] { orders->readAheadOfPayment(orderId); }, [] {},
        [](const std::exception_ptr &) {});
    // The dialog closes only once the payment is stored; a refusal keeps what was entered. It
    // follows the order through the cart's own live query (a tablet then waits for no read of
    // it), and the store takes the payment only for the total it showed last.
    ScopedDialog<PaymentDialog> dialog(shown->totalVnd, &services_, this,
        [orders, orderId](const PaymentInput &payment) {
            return orders->pay(orderId, payment.shownTotalVnd, payment.method,
                payment.cashReceivedVnd, payment.detail);
        },
        services_.jobs());
    dialog->follow(order_);
    ending_ = true;
    const bool paid = dialog.exec();
    if (!self)
        return;
    ending_ = false;
    if (!paid) {
        // Closed because the order was paid or voided meanwhile: the cart lets go of it.
        dropIfNotOpen();
        return;
    }
    if (!dialog->outcome().isEmpty())
        showNotice(this, dialog->outcome());
    const qint64 change = dialog->change().value_or(0);
    // The selection clears before anything is printed: the next customer can start.
    if (services_.selectedOrder().value() == orderId)
        services_.selectedOrder().clear();
    // The kitchen stops making what was taken back before the receipt prints.
    sendTakeBacksAfterPayment(this, services_, {orderId, shown->code, false});
    // The change is told the moment the payment is recorded: the receipt prints beside it, and
    // a printer that is slow or off never keeps the cashier from the amount to give back.
    if (printers_ && autoPrintOn(*printers_))
        printOrderWithFeedback(this, services_, orderId);
    showPaid(orderId, change);
}

void CartPane::showPaid(qint64 orderId, qint64 change)
{
    const bool canPrint = printers_ && printingEnabled(*printers_);
    AppDialog dialog(this, QStringLiteral("Đã thanh toán"), 360);
    dialog.setObjectName(QStringLiteral("paidDialog"));
    auto *text = new QLabel(change > 0 ? QStringLiteral("Tiền thối: ") + money(change)
                                       : QStringLiteral("Thanh toán thành công."),
        &dialog);
    text->setObjectName(QStringLiteral("paidText"));
    setTextRole(text, change > 0 ? TextRole::title : TextRole::bodyMedium);
    text->setWordWrap(true);
    dialog.body()->addWidget(text);
    if (canPrint) {
        QPushButton *reprint = dialog.addButton(QStringLiteral("In phiếu"), ButtonVariant::text);
        reprint->setIcon(appIcon(AppIcon::printer, QColor(scheme::primary)));
        connect(reprint, &QPushButton::clicked, &dialog,
            [this, orderId] { printOrderWithFeedback(this, services_, orderId); });
    }
    QPushButton *done = dialog.addButton(QStringLiteral("Xong"), ButtonVariant::filled);
    connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setInitialFocus(done);
    dialog.exec();
}

void CartPane::voidOrder()
{
    const std::optional<CafeOrder> shown = order();
    if (!shown)
        return;
    const auto orders = store();
    if (!orders)
        return;
    const qint64 orderId = shown->id;
    const QPointer<CartPane> self(this);
    // Written on the database worker before the prompt hears that the void succeeded.
    const auto kitchenToTell = std::make_shared<bool>(false);
    // The dialog closes only once the order is voided; a refusal keeps the reason typed.
    ending_ = true;
    const std::optional<QString> reason = promptText(this, QStringLiteral("Lý do hủy (bắt buộc)"),
        QStringLiteral("Hủy đơn #") + QString::number(shown->code), QString(), services_.jobs(),
        [orders, orderId, kitchenToTell](const QString &text) {
            *kitchenToTell = orders->voidOpenOrder(orderId, text);
        });
    if (!self)
        return;
    ending_ = false;
    if (!reason) {
        // Closed without voiding: the order may have been paid or voided elsewhere meanwhile.
        dropIfNotOpen();
        return;
    }
    if (services_.selectedOrder().value() == orderId)
        services_.selectedOrder().clear();
    // The kitchen stops making what it had of the order. With no kitchen printer (any more) the
    // printer's refusal tells the cashier that the kitchen was not told.
    if (*kitchenToTell)
        sendTakeBacksWithFeedback(this, services_, {orderId, shown->code, true});
}

void CartPane::discount()
{
    const std::optional<CafeOrder> shown = order();
    if (!shown)
        return;
    const auto orders = store();
    if (!orders)
        return;
    const qint64 orderId = shown->id;
    AppServices *services = &services_;
    StaffAccess staff {
        [services] { return services->stores()->staff(); }, services_.jobs(), services_.clock()};
    // The dialog closes only once the discount is stored (after an approval where one is
    // needed); a refusal keeps what was typed.
    ScopedDialog<DiscountDialog> dialog(shown->discountPercent, shown->discountVnd,
        shown->discountReason.value_or(QString()), this,
        [orders, orderId](const DiscountInput &chosen, const std::optional<Actor> &approver) {
            orders->setDiscount(orderId, approver, chosen.fixed, chosen.percent, chosen.reason);
        },
        staff);
    dialog.exec();
}
