#include "features/printing/take_back_alerts.h"

#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "features/printing/print_actions.h"
#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/jobs.h"
#include "ui/notice_host.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    if (pending.unsentUnits > 0 && pending.takenBackUnits > 0)
        what = QStringLiteral("Chưa gửi ") + product + QStringLiteral(" thêm, chưa báo hủy ")
            + product + QStringLiteral(" của ") + order;
    else if (pending.unsentUnits > 0)
        what = QStringLiteral("Chưa gửi ") + product + QStringLiteral(" thêm của ") + order;
    else
        what = QStringLiteral("Chưa báo hủy ") + takeBack().subject(labels);
    what += QStringLiteral(" tới ") + labels.of(LabelKey::kitchenShort);
    return reason.isEmpty() ? what + QStringLiteral(".") : what + QStringLiteral(": ") + reason;
}

// ---- The alerts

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
        if (order.orderId != inCart && !sending_.contains(order.orderId))
            shown.append({order, reasons_.value(order.orderId)});
    return shown;
}

std::optional<int> TakeBackAlerts::pendingCount() const
{
    // Without a read (the data went, or the read failed) nothing is known to wait.
    if (!pending_ || (pending_->error() && !pending_->value()))
        return 0;
    if (!pending_->value())
        return std::nullopt;
    return int(pending_->value()->size());
}

void TakeBackAlerts::report(qint64 orderId, const QString &reason)
{
    reasons_.insert(orderId, reason);
    emit changed();
}

void TakeBackAlerts::sendingStarted(qint64 orderId)
{
    // A new attempt: the failure of the one before no longer tells how things stand.
    reasons_.remove(orderId);
    ++sending_[orderId];
    emit changed();
}

void TakeBackAlerts::sendingEnded(qint64 orderId)
{
    if (--sending_[orderId] <= 0)
        sending_.remove(orderId);
    emit changed();
}

void TakeBackAlerts::dismiss(QWidget *context, qint64 orderId)
{
    std::shared_ptr<OrderRepository> orders;
    try {
        orders = services_.stores()->orders();
    } catch (const AppException &error) {
        showErrorNotice(context, error.message());
        return;
    }
    const QPointer<QWidget> where(context);
    services_.jobs().db(
        context, [orders, orderId] { orders->dismissKitchenPending(orderId); }, [] {},
        [where](std::exception_ptr error) {
            if (where)
                showErrorNotice(where, errorTextOf(error));
        });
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

// As tall as its rows at its width, up to half the height it stands in.
QSize TakeBackAlertBar::sizeHint() const
{
    const QWidget *content = widget();
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    const int rows = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                  : content->sizeHint().height();
    const int room = parentWidget() ? parentWidget()->height() / 2 : rows;
    return {content->sizeHint().width(), std::min(rows, std::max(room, 120))};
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
            if (shown.pending.unsentUnits > 0)
                printKitchenWithFeedback(this, services_, shown.pending.orderId);
            else
                sendTakeBacksWithFeedback(this, services_, shown.takeBack());
        });
        connect(dismiss, &QPushButton::clicked, this, [this, orderId = shown.pending.orderId] {
            if (alerts_)
                alerts_->dismiss(this, orderId);
        });
        rows_->addWidget(row);
    }
    setVisible(!alerts.isEmpty());
    updateGeometry();
}
