#include "features/printing/take_back_alerts.h"

#include "data/db/app_database.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "domain/log_categories.h"
#include "features/printing/shop_printers.h"
#include "printing/print_service.h"
#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"
#include "ui/notice_host.h"
#include "ui/outcome_notice.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

QString KitchenTakeBack::subject(const LabelSet &labels) const
{
    const QString order = QStringLiteral("đơn #") + QString::number(code);
    return orderVoided ? order : labels.lc(LabelKey::product) + QStringLiteral(" của ") + order;
}

QString TakeBackAlert::text(const LabelSet &labels) const
{
    const QString product = labels.lc(LabelKey::product);
    const QString order = QStringLiteral("đơn #") + QString::number(pending.code);
    QString what;
    if (printedNotRecorded)
        what = KitchenPrintedNotRecorded::stateOf(labels, pending.code);
    else if (pending.unsentUnits > 0 && pending.takenBackUnits > 0)
        what = QStringLiteral("Chưa gửi ") + product + QStringLiteral(" thêm, chưa báo hủy ")
            + product + QStringLiteral(" của ") + order;
    else if (pending.unsentUnits > 0)
        what = QStringLiteral("Chưa gửi ") + product
            + (pending.sentBefore ? QStringLiteral(" thêm của ") : QStringLiteral(" của ")) + order;
    else
        what = QStringLiteral("Chưa báo hủy ") + takeBack().subject(labels);
    if (!printedNotRecorded)
        what += QStringLiteral(" tới ") + labels.of(LabelKey::kitchenShort);
    return reason.isEmpty() ? what + QStringLiteral(".") : what + QStringLiteral(": ") + reason;
}

// ---- The alerts

namespace {

QString notReady()
{
    return QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại.");
}

// A question whose yes prints for the kitchen what it may cook twice: it opens on "Không",
// the safe answer. True when the person chose `yes`.
bool askPrintAgain(QWidget *context, const QString &title, const QString &question, const QString &yes)
{
    AppDialog dialog(context, title);
    auto *text = new QLabel(question, &dialog);
    text->setWordWrap(true);
    dialog.body()->addWidget(text);
    QPushButton *no = dialog.addButton(QStringLiteral("Không"), ButtonVariant::text);
    QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    QPushButton *accept = dialog.addButton(yes, ButtonVariant::filled);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Enter answers "Không" too, however the focus came there: before the window system has
    // handed the dialog its focus, Enter would otherwise press the main action.
    dialog.setMainAction(no);
    dialog.setInitialFocus(no);
    return dialog.exec() == QDialog::Accepted;
}

// "Không có món mới": true when the person asked to print the whole order again.
bool askReprintAll(QWidget *context, const LabelSet &labels, const QString &message)
{
    return askPrintAgain(context,
        QStringLiteral("Không có ") + labels.lc(LabelKey::product) + QStringLiteral(" mới"),
        message + QStringLiteral("\n\n") + QStringLiteral("In lại toàn bộ ")
            + labels.of(LabelKey::ticket) + QStringLiteral(" ra máy ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("?"),
        QStringLiteral("In lại tất cả"));
}

// Whether to print again the lines of a ticket that printed but was not recorded: the kitchen
// has them already.
bool askPrintUnrecordedAgain(QWidget *context, const LabelSet &labels, qint64 orderCode)
{
    return askPrintAgain(context, QStringLiteral("Đã in nhưng chưa ghi nhận"),
        KitchenPrintedNotRecorded::stateOf(labels, orderCode) + QStringLiteral(": máy ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral(" đã có phiếu này.\n\nIn lại những ")
            + labels.lc(LabelKey::product) + QStringLiteral(" này?"),
        QStringLiteral("In lại"));
}

void tell(const QPointer<QWidget> &window, const QString &text, NoticeKind kind = NoticeKind::news)
{
    if (window)
        NoticeHost::forWindow(window)->showNotice(text, kind);
}

} // namespace

// One send under way: its order, who asked (for the reprint question), the main window its
// notices go to, the printer and who waits for its end.
struct TakeBackAlerts::Send
{
    qint64 orderId = 0;
    QPointer<QWidget> asker;
    QPointer<QWidget> window;
    std::function<void()> finished;
    std::shared_ptr<ReceiptPrinter> printer;
    LabelSet labels;
};

TakeBackAlerts::TakeBackAlerts(AppServices &services, QObject *parent)
    : QObject(parent)
    , services_(services)
{
    try {
        pending_ = services_.stores()->orders()->watchKitchenPending();
    } catch (const AppException &) {
        return; // the data went: these alerts go with it
    }
    connect(pending_.get(), &LiveQueryBase::changed, this, &TakeBackAlerts::changed);
    connect(&services_.selectedOrder(), &SelectedOrderId::changed, this, &TakeBackAlerts::changed);
}

TakeBackAlerts::~TakeBackAlerts() = default;

QList<TakeBackAlert> TakeBackAlerts::alerts() const
{
    if (!pending_ || !pending_->value())
        return {};
    const std::optional<qint64> inCart = services_.selectedOrder().value();
    QList<TakeBackAlert> shown;
    for (const KitchenPending &order : *pending_->value())
        if (order.orderId != inCart && !sending_.contains(order.orderId)) {
            const auto unrecorded = unrecorded_.constFind(order.orderId);
            if (unrecorded != unrecorded_.cend())
                shown.append({order, unrecorded->reason, true});
            else
                shown.append({order, reasons_.value(order.orderId)});
        }
    return shown;
}

std::optional<int> TakeBackAlerts::pendingCount() const
{
    // Without a read (the data went, or the read failed) nothing is known to wait but the
    // sends under way.
    if (!pending_ || (pending_->error() && !pending_->value()))
        return int(sending_.size());
    if (!pending_->value())
        return std::nullopt;
    // A send that started a moment ago may not be in the data read yet.
    QSet<qint64> orders = sending_;
    for (const KitchenPending &order : *pending_->value())
        orders.insert(order.orderId);
    return int(orders.size());
}

bool TakeBackAlerts::owes(qint64 orderId) const
{
    if (!pending_ || !pending_->value())
        return false;
    const QList<KitchenPending> &owing = *pending_->value();
    return std::any_of(owing.cbegin(), owing.cend(),
        [orderId](const KitchenPending &order) { return order.orderId == orderId; });
}

QWidget *TakeBackAlerts::mainWindowOf(QWidget *asker)
{
    return outermostWindowOf(asker);
}

bool TakeBackAlerts::begin(Send &send)
{
    try {
        send.printer = receiptPrinter(services_);
    } catch (...) {
        tell(send.window, errorTextOf(std::current_exception()), NoticeKind::error);
        if (send.finished)
            send.finished();
        return false;
    }
    // A new attempt: the failure of the one before no longer tells how things stand.
    reasons_.remove(send.orderId);
    sending_.insert(send.orderId);
    emit changed();
    return true;
}

void TakeBackAlerts::sendNew(
    QWidget *asker, qint64 orderId, bool all, std::function<void()> finished)
{
    if (sending_.contains(orderId)) {
        if (finished)
            finished();
        return;
    }
    if (!mayPrintAgain(asker, orderId)) {
        if (finished)
            finished();
        return;
    }
    auto send = std::make_shared<Send>(
        Send {orderId, asker, mainWindowOf(asker), std::move(finished), nullptr, services_.labels()});
    if (begin(*send))
        printNew(send, all);
}

void TakeBackAlerts::printNew(const std::shared_ptr<Send> &send, bool all)
{
    const LabelSet &labels = send->labels;
    tell(send->window,
        QStringLiteral("Đang gửi ") + labels.of(LabelKey::ticket) + QStringLiteral(" tới ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("…"));
    services_.jobs().backgroundFor(
        this,
        [printer = send->printer, orderId = send->orderId, all] {
            return printer->printKitchen(orderId, all);
        },
        [this, send, all](PrintOutcome outcome) {
            const LabelSet &labels = send->labels;
            if (outcome == PrintOutcome::cancelled)
                tell(send->window, PrintService::cancelledNotice());
            else if (all)
                tell(send->window,
                    QStringLiteral("Đã in lại toàn bộ ") + labels.of(LabelKey::ticket)
                        + QStringLiteral("."));
            else
                tell(send->window,
                    QStringLiteral("Đã gửi ") + labels.of(LabelKey::ticket) + QStringLiteral(" tới ")
                        + labels.lc(LabelKey::kitchen) + QStringLiteral("."));
            // This ticket carried and recorded whatever the data still counted as not sent.
            if (outcome == PrintOutcome::printed)
                unrecorded_.remove(send->orderId);
            end(*send);
        },
        [this, send](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const NothingNewForKitchen &nothingNew) {
                if (send->window)
                    NoticeHost::forWindow(send->window)->hideNotice();
                // The send stays under way while the question is open: a press meanwhile
                // neither prints nor stacks a second question.
                const bool shown = send->asker && send->asker->isVisible();
                if (shown && askReprintAll(send->asker, send->labels, nothingNew.message())
                    && send->asker && send->asker->isVisible()) {
                    printNew(send, true);
                    return;
                }
                end(*send);
            } catch (const KitchenPrintedNotRecorded &printed) {
                printedNotRecorded(*send, printed);
            } catch (...) {
                const QString reason = errorTextOf(std::current_exception());
                failedNew(*send, reason);
            }
        });
}

void TakeBackAlerts::sendTakeBacks(
    QWidget *asker, const KitchenTakeBack &takeBack, std::function<void()> finished)
{
    if (sending_.contains(takeBack.orderId)) {
        // Told once the send under way ends; a second ask meanwhile merges with the first.
        QueuedTakeBack &queued = queued_[takeBack.orderId];
        const std::function<void()> before = queued.finished;
        queued.asker = asker;
        queued.takeBack = takeBack;
        queued.finished = [before, finished] {
            if (before)
                before();
            if (finished)
                finished();
        };
        return;
    }
    if (!mayPrintAgain(asker, takeBack.orderId)) {
        if (finished)
            finished();
        return;
    }
    auto send = std::make_shared<Send>(Send {takeBack.orderId, asker, mainWindowOf(asker),
        std::move(finished), nullptr, services_.labels()});
    if (begin(*send))
        printTakeBacks(send, takeBack);
}

void TakeBackAlerts::printTakeBacks(const std::shared_ptr<Send> &send, const KitchenTakeBack &takeBack)
{
    const LabelSet &labels = send->labels;
    const QString subject = takeBack.subject(labels);
    tell(send->window,
        QStringLiteral("Đang báo hủy ") + subject + QStringLiteral(" tới ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("…"));
    services_.jobs().backgroundFor(
        this,
        [printer = send->printer, orderId = send->orderId] {
            return printer->printKitchenCancels(orderId);
        },
        [this, send, subject](PrintOutcome outcome) {
            tell(send->window,
                outcome == PrintOutcome::cancelled
                    ? PrintService::cancelledNotice()
                    : QStringLiteral("Đã báo hủy ") + subject + QStringLiteral(" tới ")
                        + send->labels.lc(LabelKey::kitchen) + QStringLiteral("."));
            end(*send);
        },
        [this, send, takeBack](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const NothingNewForKitchen &) {
                if (send->window)
                    NoticeHost::forWindow(send->window)->hideNotice();
                end(*send);
            } catch (const KitchenPrintedNotRecorded &printed) {
                printedNotRecorded(*send, printed);
            } catch (...) {
                const QString reason = errorTextOf(std::current_exception());
                KitchenPending told;
                told.orderId = takeBack.orderId;
                told.code = takeBack.code;
                told.status = takeBack.orderVoided ? OrderStatus::voided : OrderStatus::paid;
                told.takenBackUnits = 1;
                told.sentBefore = true;
                failed(*send, reason, TakeBackAlert {told, reason}.text(send->labels));
            }
        });
}

void TakeBackAlerts::failed(const Send &send, const QString &reason, const QString &told)
{
    qCWarning(lcPrinting) << "A send to the kitchen failed; the order stays pending";
    tell(send.window, told, NoticeKind::error);
    reasons_.insert(send.orderId, reason);
    end(send);
}

void TakeBackAlerts::failedNew(const Send &send, const QString &reason)
{
    // Told as its alert tells it, naming the order: the notice may show where no alert does
    // (the sign-in screen of a locked till).
    for (const KitchenPending &order : pending_ && pending_->value() ? *pending_->value()
                                                                     : QList<KitchenPending>())
        if (order.orderId == send.orderId) {
            failed(send, reason, TakeBackAlert {order, reason}.text(send.labels));
            return;
        }
    // A first send whose start the list has not read yet: its number is read first.
    const QPointer<QWidget> window = send.window;
    const LabelSet labels = send.labels;
    reasons_.insert(send.orderId, reason);
    end(send);
    std::shared_ptr<OrderRepository> orders;
    try {
        orders = services_.stores()->orders();
    } catch (const AppException &) {
        tell(window, reason, NoticeKind::error);
        return;
    }
    qCWarning(lcPrinting) << "A send to the kitchen failed; the order stays pending";
    services_.jobs().dbFor(
        this,
        [orders, orderId = send.orderId] { return orders->getOrder(orderId).order.code; },
        [window, labels, reason](qint64 code) {
            KitchenPending firstSend;
            firstSend.code = code;
            firstSend.unsentUnits = 1;
            tell(window, TakeBackAlert {firstSend, reason}.text(labels), NoticeKind::error);
        },
        [window, reason](std::exception_ptr) { tell(window, reason, NoticeKind::error); });
}

void TakeBackAlerts::printedNotRecorded(const Send &send, const KitchenPrintedNotRecorded &printed)
{
    const QString reason = errorTextOf(printed.recordFailure());
    Unrecorded &entry = unrecorded_[send.orderId];
    // A second ticket printed unrecorded carried at least what the first one did.
    entry.carried = printed.carried();
    entry.reason = reason;
    tell(send.window, printed.message().chopped(1) + QStringLiteral(": ") + reason, NoticeKind::error);
    end(send);
    recordAgain(send.orderId);
}

void TakeBackAlerts::recordAgain(qint64 orderId)
{
    const auto entry = unrecorded_.find(orderId);
    if (entry == unrecorded_.end() || entry->recording)
        return;
    std::shared_ptr<OrderRepository> orders;
    try {
        orders = services_.stores()->orders();
    } catch (const AppException &) {
        return; // the data went: so did what was to be recorded in it
    }
    entry->recording = true;
    const KitchenSent carried = entry->carried;
    services_.jobs().dbFor(
        this,
        [orders, orderId, carried] { orders->markKitchenSent(orderId, carried); },
        [this, orderId, carried] {
            // A ticket that carried more in the meantime stays to be recorded.
            const auto done = unrecorded_.find(orderId);
            if (done != unrecorded_.end() && done->carried == carried)
                unrecorded_.erase(done);
            else if (done != unrecorded_.end())
                done->recording = false;
            emit changed();
            recordAgain(orderId);
        },
        [this, orderId](std::exception_ptr error) {
            const auto failedEntry = unrecorded_.find(orderId);
            if (failedEntry == unrecorded_.end())
                return;
            qCWarning(lcPrinting) << "Recording a printed kitchen ticket failed again; tried later";
            failedEntry->recording = false;
            failedEntry->reason = errorTextOf(error);
            const int waitSeconds = std::min(15, 2 << std::min(failedEntry->tries, 3));
            ++failedEntry->tries;
            emit changed();
            QTimer::singleShot(std::chrono::seconds(waitSeconds), this,
                [this, orderId] { recordAgain(orderId); });
        });
}

bool TakeBackAlerts::mayPrintAgain(QWidget *asker, qint64 orderId)
{
    if (!unrecorded_.contains(orderId))
        return true;
    qint64 code = 0;
    if (pending_ && pending_->value())
        for (const KitchenPending &order : *pending_->value())
            if (order.orderId == orderId)
                code = order.code;
    if (code == 0) {
        // Nothing is counted as owed any more: the record held elsewhere or was dismissed.
        recordAgain(orderId);
        return true;
    }
    // The order counts as under way while the question is open: a press meanwhile neither
    // prints nor stacks a second question.
    sending_.insert(orderId);
    const bool again = asker && asker->isVisible()
        && askPrintUnrecordedAgain(asker, services_.labels(), code);
    sending_.remove(orderId);
    if (!again)
        recordAgain(orderId);
    return again;
}

void TakeBackAlerts::end(const Send &send)
{
    sending_.remove(send.orderId);
    emit changed();
    if (send.finished)
        send.finished();
    if (!queued_.contains(send.orderId))
        return;
    const QueuedTakeBack next = queued_.take(send.orderId);
    sendTakeBacks(next.asker, next.takeBack, next.finished);
}

void TakeBackAlerts::sendTakeBacksAfterPayment(QWidget *asker, const KitchenTakeBack &takeBack)
{
    const PrinterSettingsWatch *watch = nullptr;
    std::shared_ptr<OrderRepository> orders;
    try {
        watch = &printerSettingsWatch(services_);
        orders = services_.stores()->orders();
    } catch (const AppException &) {
        return; // the data went: nothing to send from
    }
    if (!kitchenPrintingEnabled(*watch))
        return;
    const QPointer<QWidget> from(asker);
    services_.jobs().dbFor(
        this,
        [orders, orderId = takeBack.orderId] {
            return !orders->kitchenDelta(orderId).cancels.isEmpty();
        },
        [this, from, takeBack](bool waiting) {
            if (waiting)
                sendTakeBacks(from, takeBack);
        },
        [](std::exception_ptr error) {
            // The take-backs stay in the data: their alert offers them again.
            guarded_detail::reportFailure(nullptr, error);
        });
}

void TakeBackAlerts::dismiss(QWidget *asker, const TakeBackAlert &alert)
{
    const QPointer<QWidget> window(mainWindowOf(asker));
    std::shared_ptr<OrderRepository> orders;
    try {
        orders = services_.stores()->orders();
    } catch (const AppException &error) {
        tell(window, error.message(), NoticeKind::error);
        return;
    }
    services_.jobs().dbFor(
        this,
        [orders, orderId = alert.pending.orderId, shown = alert.pending.counted] {
            orders->dismissKitchenPending(orderId, shown);
        },
        [] {},
        [window](std::exception_ptr error) {
            tell(window, errorTextOf(error), NoticeKind::error);
        });
}

// ---- Reaching the owner

namespace {

// Holds the owner of the open data as a child of the services, and makes a new one when the
// data is replaced.
class KitchenOwnerHolder : public QObject
{
public:
    explicit KitchenOwnerHolder(AppServices &services)
        : QObject(&services)
        , services_(services)
    {
        setObjectName(QStringLiteral("korvane-kitchen-pending"));
    }

    static TakeBackAlerts &of(AppServices &services)
    {
        auto *holder = services.findChild<KitchenOwnerHolder *>(
            QStringLiteral("korvane-kitchen-pending"), Qt::FindDirectChildrenOnly);
        if (!holder)
            holder = new KitchenOwnerHolder(services);
        return holder->owner();
    }

private:
    TakeBackAlerts &owner()
    {
        const std::shared_ptr<AppDatabase> current = services_.database();
        if (!current)
            throw AppException(notReady());
        if (current != db_.lock() || !owner_) {
            // A handler of the old owner may be on the stack (a question open): it goes later.
            if (owner_)
                owner_->deleteLater();
            db_ = current;
            owner_ = new TakeBackAlerts(services_, this);
        }
        return *owner_;
    }

    AppServices &services_;
    std::weak_ptr<AppDatabase> db_;
    QPointer<TakeBackAlerts> owner_;
};

} // namespace

TakeBackAlerts &takeBackAlerts(AppServices &services)
{
    return KitchenOwnerHolder::of(services);
}

namespace {

// The owner of the open data's kitchen work; none when the data went away under the screen,
// which is then told why and `finished`.
TakeBackAlerts *kitchenOwnerOrNotice(
    QWidget *context, AppServices &services, const std::function<void()> &finished)
{
    try {
        return &takeBackAlerts(services);
    } catch (const AppException &error) {
        showErrorNotice(context, error.message());
        if (finished)
            finished();
        return nullptr;
    }
}

} // namespace

void printKitchenWithFeedback(QWidget *context, AppServices &services, qint64 orderId, bool all,
    std::function<void()> finished)
{
    if (TakeBackAlerts *owner = kitchenOwnerOrNotice(context, services, finished))
        owner->sendNew(context, orderId, all, std::move(finished));
}

void sendTakeBacksWithFeedback(QWidget *context, AppServices &services,
    const KitchenTakeBack &takeBack, std::function<void()> finished)
{
    if (TakeBackAlerts *owner = kitchenOwnerOrNotice(context, services, finished))
        owner->sendTakeBacks(context, takeBack, std::move(finished));
}

void sendTakeBacksAfterPayment(
    QWidget *context, AppServices &services, const KitchenTakeBack &takeBack)
{
    try {
        takeBackAlerts(services).sendTakeBacksAfterPayment(context, takeBack);
    } catch (const AppException &) {
        // the data went: nothing to send from
    }
}

// ---- The bar

TakeBackAlertBar::TakeBackAlertBar(AppServices &services, QWidget *parent)
    : QScrollArea(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("takeBackAlerts"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *content = new QWidget(this);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 8, 0, 0);
    rows_->setSpacing(8);
    setWidget(content);
    alerts_ = &takeBackAlerts(services);
    connect(alerts_, &TakeBackAlerts::changed, this, &TakeBackAlertBar::rebuild);
    connect(&services, &AppServices::labelsChanged, this, &TakeBackAlertBar::rebuild);
    rebuild();
}

QStringList TakeBackAlertBar::texts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("takeBackAlertText")))
        if (label->isVisibleTo(this))
            texts << label->text();
    return texts;
}

// As tall as its rows at its width, up to the room the rest of its column leaves; when they do
// not all fit, it ends after the last whole alert that does, so no alert's buttons are cut
// by its fold, and the rest scroll.
QSize TakeBackAlertBar::sizeHint() const
{
    const QWidget *content = widget();
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    const int rows = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                  : content->sizeHint().height();
    const int room = std::max(roomLeft(), kLeastRoom);
    if (rows <= room)
        return {content->sizeHint().width(), rows};
    const QMargins margins = rows_->contentsMargins();
    int whole = margins.top();
    for (int i = 0; i < rows_->count(); ++i) {
        const QWidget *row = rows_->itemAt(i)->widget();
        if (!row)
            continue;
        const int rowWidth = width - margins.left() - margins.right();
        const int next = whole + (i > 0 ? rows_->spacing() : 0)
            + (row->hasHeightForWidth() ? row->heightForWidth(rowWidth) : row->sizeHint().height());
        if (next > room)
            break;
        whole = next;
    }
    return {content->sizeHint().width(), whole > margins.top() ? whole : room};
}

int TakeBackAlertBar::roomLeft() const
{
    const QWidget *parent = parentWidget();
    const QLayout *column = parent ? parent->layout() : nullptr;
    if (!column)
        return parent ? parent->height() / 2 : kLeastRoom;
    const QMargins margins = column->contentsMargins();
    int taken = margins.top() + margins.bottom();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        if (item->widget() == this || item->isEmpty())
            continue;
        taken += item->minimumSize().height() + column->spacing();
    }
    return parent->height() - taken;
}

QSize TakeBackAlertBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TakeBackAlertBar::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateGeometry();
}

// The rows added to a bar already shown show a moment later, and a row's text may wrap anew:
// the bar's height follows its rows each time their layout changes, never left at what it was
// while they were not shown yet (the height of its margins alone, with every alert out of sight).
bool TakeBackAlertBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void TakeBackAlertBar::rebuild()
{
    while (QLayoutItem *item = rows_->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const QList<TakeBackAlert> alerts = alerts_ ? alerts_->alerts() : QList<TakeBackAlert>();
    const LabelSet labels = services_.labels();
    for (const TakeBackAlert &alert : alerts) {
        auto *row = new QFrame(widget());
        setSurfaceRole(row, SurfaceRole::urgentWarning);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(12, 8, 8, 4);
        column->setSpacing(4);
        auto *text = new QLabel(alert.text(labels), row);
        text->setObjectName(QStringLiteral("takeBackAlertText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setTextRole(text, TextRole::bodyMedium);
        auto *retry = new QPushButton(QStringLiteral("Gửi lại"), row);
        setButtonVariant(retry, ButtonVariant::tonal);
        auto *dismiss = new QPushButton(QStringLiteral("Bỏ qua"), row);
        setButtonVariant(dismiss, ButtonVariant::text);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        for (QPushButton *button : {retry, dismiss}) {
            button->setAutoDefault(false);
            button->setMinimumHeight(44);
            buttons->addWidget(button, 1);
        }
        column->addWidget(text);
        column->addLayout(buttons);
        const TakeBackAlert shown = alert;
        connect(retry, &QPushButton::clicked, this, [this, shown] {
            if (!alerts_)
                return;
            if (shown.pending.unsentUnits > 0)
                alerts_->sendNew(this, shown.pending.orderId);
            else
                alerts_->sendTakeBacks(this, shown.takeBack());
        });
        connect(dismiss, &QPushButton::clicked, this, [this, shown] {
            if (alerts_)
                alerts_->dismiss(this, shown);
        });
        rows_->addWidget(row);
    }
    setVisible(!alerts.isEmpty());
    updateGeometry();
}
