#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/kitchen_delta.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class AppServices;
class LabelSet;
class QVBoxLayout;

// An order whose take-backs (units taken back after the kitchen had them) the kitchen must be
// told of.
struct KitchenTakeBack
{
    qint64 orderId = 0;
    qint64 code = 0; // the order's number of its day
    // The whole order was voided: the kitchen drops everything it had of it.
    bool orderVoided = false;

    // What the kitchen is told to drop: "đơn #7" for a voided order, else "món của đơn #7" (in
    // the shop's words).
    QString subject(const LabelSet &labels) const;
};

// An order the kitchen is not up to date with, and the last failure of sending it, when one
// was seen on this machine.
struct TakeBackAlert
{
    KitchenPending pending;
    QString reason;

    KitchenTakeBack takeBack() const
    {
        return {pending.orderId, pending.code, pending.status == OrderStatus::voided};
    }
    // "Chưa báo hủy đơn #7 tới bếp", "Chưa gửi món thêm của đơn #7 tới bếp" or both, then
    // ": " and the reason, or "." when none is known (in the shop's words).
    QString text(const LabelSet &labels) const;
};

// What the kitchen has not been told of the open data, read from the stored lines and
// cancellations (OrderRepository::watchKitchenPending), so it outlives a restart and shows to
// whoever is signed in, on every machine, until a ticket carries it or a person dismisses it
// (which is recorded). A send under way and the order the cart shows (whose kitchen button
// counts it) are left out of the alerts.
class TakeBackAlerts : public QObject
{
    Q_OBJECT

public:
    explicit TakeBackAlerts(AppServices &services, QObject *parent = nullptr);
    ~TakeBackAlerts() override;

    // Oldest first; one per order.
    QList<TakeBackAlert> alerts() const;
    // The orders the kitchen is behind on, sends under way and the cart's order included;
    // none until the data has been read.
    std::optional<int> pendingCount() const;

    // Keeps the failure of sending an order's pending units to show with its alert, until the
    // next send of the order starts.
    void report(qint64 orderId, const QString &reason);
    // A send of the order starts or ends: meanwhile it shows no alert.
    void sendingStarted(qint64 orderId);
    void sendingEnded(qint64 orderId);
    // Records that the kitchen needs no telling of the order (OrderRepository::
    // dismissKitchenPending); a refusal is shown in `context`'s window.
    void dismiss(QWidget *context, qint64 orderId);

signals:
    void changed();

private:
    AppServices &services_;
    std::unique_ptr<LiveQuery<QList<KitchenPending>>> pending_;
    QHash<qint64, QString> reasons_;
    QHash<qint64, int> sending_;
};

// The alerts on the sales screen, one row each: the text, "Gửi lại" and "Bỏ qua". It stands at
// the foot of the open orders, so the grid, the cart and their buttons keep their places
// whether alerts come or go; many alerts scroll within it.
class TakeBackAlertBar : public QScrollArea
{
    Q_OBJECT

public:
    explicit TakeBackAlertBar(AppServices &services, QWidget *parent = nullptr);

    // The row texts on screen, top to bottom.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    AppServices &services_;
    QPointer<TakeBackAlerts> alerts_;
    QVBoxLayout *rows_ = nullptr;
};
