#include "features/printing/take_back_alerts.h"

#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "features/printing/print_actions.h"
#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/style_roles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString KitchenTakeBack::subject(const LabelSet &labels) const
{
    const QString order = QStringLiteral("đơn #") + QString::number(code);
    return orderVoided ? order : labels.lc(LabelKey::product) + QStringLiteral(" của ") + order;
}

QString TakeBackAlert::text(const LabelSet &labels) const
{
    return QStringLiteral("Chưa báo hủy ") + takeBack.subject(labels) + QStringLiteral(" tới ")
        + labels.of(LabelKey::kitchenShort) + QStringLiteral(": ") + reason;
}

// ---- The alerts

TakeBackAlerts::TakeBackAlerts(AppServices &services, QObject *parent)
    : QObject(parent)
    , services_(services)
{ }

TakeBackAlerts::~TakeBackAlerts() = default;

void TakeBackAlerts::report(const TakeBackAlert &alert)
{
    const qint64 orderId = alert.takeBack.orderId;
    const auto same = [orderId](const TakeBackAlert &a) { return a.takeBack.orderId == orderId; };
    const auto found = std::find_if(alerts_.begin(), alerts_.end(), same);
    if (found != alerts_.end())
        *found = alert;
    else
        alerts_.append(alert);
    watch(orderId);
    emit changed();
}

void TakeBackAlerts::dismiss(qint64 orderId)
{
    watches_.erase(orderId);
    const qsizetype removed = alerts_.removeIf(
        [orderId](const TakeBackAlert &a) { return a.takeBack.orderId == orderId; });
    if (removed > 0)
        emit changed();
}

// A ticket that carried the take-backs from anywhere else (the cart, an order's detail, another
// machine) ends the alert as well.
void TakeBackAlerts::watch(qint64 orderId)
{
    if (watches_.count(orderId) > 0)
        return;
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> query;
    try {
        query = services_.stores()->orders()->watchUnprintedCancels(orderId);
    } catch (const AppException &) {
        return; // the data went: these alerts go with it
    }
    LiveQuery<QList<KitchenCancel>> *source = query.get();
    connect(source, &LiveQueryBase::changed, this, [this, source, orderId] {
        // Dropped after the notice has been handled: the query is not deleted in its own signal.
        if (!source->error() && source->value() && source->value()->isEmpty())
            QMetaObject::invokeMethod(
                this, [this, orderId] { dismiss(orderId); }, Qt::QueuedConnection);
    });
    watches_.emplace(orderId, std::move(query));
}

// ---- The bar

TakeBackAlertBar::TakeBackAlertBar(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("takeBackAlerts"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(12, 8, 12, 0);
    rows_->setSpacing(8);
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
        auto *row = new QFrame(this);
        setSurfaceRole(row, SurfaceRole::urgentWarning);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 4, 8, 4);
        auto *text = new QLabel(alert.text(labels), row);
        text->setObjectName(QStringLiteral("takeBackAlertText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setTextRole(text, TextRole::bodyMedium);
        auto *retry = new QPushButton(QStringLiteral("Gửi lại"), row);
        setButtonVariant(retry, ButtonVariant::tonal);
        auto *dismiss = new QPushButton(QStringLiteral("Bỏ qua"), row);
        setButtonVariant(dismiss, ButtonVariant::text);
        for (QPushButton *button : {retry, dismiss}) {
            button->setAutoDefault(false);
            button->setMinimumHeight(44);
        }
        line->addWidget(text, 1);
        line->addWidget(retry);
        line->addWidget(dismiss);
        const KitchenTakeBack takeBack = alert.takeBack;
        connect(retry, &QPushButton::clicked, this,
            [this, takeBack] { sendTakeBacksWithFeedback(this, services_, takeBack); });
        connect(dismiss, &QPushButton::clicked, this, [this, orderId = takeBack.orderId] {
            if (alerts_)
                alerts_->dismiss(orderId);
        });
        rows_->addWidget(row);
    }
    setVisible(!alerts.isEmpty());
}
