#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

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

// A send of take-backs that the kitchen printer did not take, with the failure's own text.
struct TakeBackAlert
{
    KitchenTakeBack takeBack;
    QString reason;

    // "Chưa báo hủy đơn #7 tới bếp: " and the reason (in the shop's words).
    QString text(const LabelSet &labels) const;
};

// The failed take-back sends of the open data, kept until a ticket carried the take-backs (sent
// from anywhere, on any machine) or a person dismissed them, so that a kitchen left making what
// was taken back is never forgotten behind a notice that went.
class TakeBackAlerts : public QObject
{
    Q_OBJECT

public:
    explicit TakeBackAlerts(AppServices &services, QObject *parent = nullptr);
    ~TakeBackAlerts() override;

    // Oldest first; one per order.
    QList<TakeBackAlert> alerts() const { return alerts_; }

    // Keeps the failure of an order, replacing one the order had.
    void report(const TakeBackAlert &alert);
    // Drops the order's failure: its take-backs printed, or a person dismissed it.
    void dismiss(qint64 orderId);

signals:
    void changed();

private:
    void watch(qint64 orderId);

    AppServices &services_;
    QList<TakeBackAlert> alerts_;
    std::map<qint64, std::unique_ptr<LiveQuery<QList<KitchenCancel>>>> watches_;
};

// The failed take-back sends on the sales screen, one row each: the failure, "Gửi lại" and
// "Bỏ qua". It takes no space while there is none.
class TakeBackAlertBar : public QWidget
{
    Q_OBJECT

public:
    explicit TakeBackAlertBar(AppServices &services, QWidget *parent = nullptr);

    // The row texts on screen, top to bottom.
    QStringList texts() const;

private:
    void rebuild();

    AppServices &services_;
    QPointer<TakeBackAlerts> alerts_;
    QVBoxLayout *rows_ = nullptr;
};
