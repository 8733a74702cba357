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

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class KitchenPrintedNotRecorded;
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
    // Its last ticket printed but the record of what it carried has not been stored yet: the
    // kitchen has what the data still counts as not sent.
    bool printedNotRecorded = false;

    KitchenTakeBack takeBack() const
    {
        return {pending.orderId, pending.code, pending.status == OrderStatus::voided};
    }
    // "Chưa báo hủy đơn #7 tới bếp", "Chưa gửi món thêm của đơn #7 tới bếp" ("Chưa gửi món của
    // đơn #7 tới bếp" when the kitchen has nothing of it yet) or both, or "Order của đơn #7 đã
    // in nhưng chưa ghi nhận" (never told as not sent), then ": " and the reason, or "." when
    // none is known (in the shop's words).
    QString text(const LabelSet &labels) const;
};

// The kitchen's pending work of the open data, with its one owner: what the kitchen has not
// been told, read from the stored lines, cancellations and started sends (OrderRepository::
// watchKitchenPending), so it outlives a restart and shows to whoever is signed in, on every
// machine, until a ticket carries it or a person dismisses it (which is recorded); and every
// send to the kitchen, from its start to its end, whatever window asked for it. It lives as
// long as the data is open, so a send whose window closed before the printer answered still
// ends, keeps its failure beside the order's alert and tells it in the main window.
//
// One send of an order at a time: a press for new lines while the order's send is under way
// (its reprint question open included) does nothing; a send of take-backs asked meanwhile
// follows once it ends. A send under way and the order the cart shows (whose kitchen button
// counts it) are left out of the alerts.
//
// A ticket that printed but whose record failed is recorded again on its own, without
// printing, until the record holds; meanwhile its alert says so, and a send of that order asks
// before printing the same lines again (opening on "Không", whose answer records again).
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
    bool isSending(qint64 orderId) const { return sending_.contains(orderId); }
    // Whether the data read counts `orderId` among the orders the kitchen is owed something
    // by, whichever order is selected.
    bool owes(qint64 orderId) const;

    // Prints the kitchen ticket of `orderId`: what is new, or the whole order again when `all`
    // is set, with the notices "Đang gửi order tới bếp…" and "Đã gửi order tới bếp / pha chế."
    // or "Đã in lại toàn bộ order." (in the shop's words). When nothing is new and `asker` is
    // still shown, asks there whether to print the whole order again ("Không có món mới"),
    // opening on "Không"; dismissing the question counts as no. Does nothing but call
    // `finished` while a send of the order is under way. `finished` follows the outcome
    // (after the question, and after the reprint).
    void sendNew(QWidget *asker, qint64 orderId, bool all = false,
        std::function<void()> finished = {});
    // Tells the kitchen of the take-backs of `takeBack` not printed yet, and of nothing else,
    // with the notices "Đang báo hủy đơn #7 tới bếp…" and "Đã báo hủy đơn #7 tới bếp / pha
    // chế." (a voided order; otherwise "hủy món của đơn #7"), in the shop's words. The
    // take-backs count as printed only once the printer took the ticket. Nothing is said when
    // nothing is left to print (a ticket printed meanwhile carried it).
    void sendTakeBacks(QWidget *asker, const KitchenTakeBack &takeBack,
        std::function<void()> finished = {});
    // After a payment: sends the order's take-backs as sendTakeBacks does, only when the
    // kitchen printer is on and some wait (read on the database worker).
    void sendTakeBacksAfterPayment(QWidget *asker, const KitchenTakeBack &takeBack);
    // Records that the kitchen needs no telling of what `alert` showed (OrderRepository::
    // dismissKitchenPending); a refusal is shown in the main window.
    void dismiss(QWidget *asker, const TakeBackAlert &alert);

    // The outermost window of `asker` (the main window, whatever dialog asked), or the
    // program's main window when `asker` is none.
    static QWidget *mainWindowOf(QWidget *asker);

signals:
    void changed();

private:
    struct Send;
    // What a printed ticket carried and the data has not recorded yet.
    struct Unrecorded
    {
        KitchenSent carried;
        QString reason;
        int tries = 0;
        bool recording = false;
    };
    struct QueuedTakeBack
    {
        QPointer<QWidget> asker;
        KitchenTakeBack takeBack;
        std::function<void()> finished;
    };

    // The send of `send`'s order begins; false (after telling why) when no printer can be had.
    bool begin(Send &send);
    void printNew(const std::shared_ptr<Send> &send, bool all);
    void printTakeBacks(const std::shared_ptr<Send> &send, const KitchenTakeBack &takeBack);
    // The send failed with `reason`: kept beside the order's alert and told as an error.
    void failed(const Send &send, const QString &reason, const QString &told);
    // A send of new lines failed with `reason`: as failed(), told with its order's alert text.
    void failedNew(const Send &send, const QString &reason);
    // The send's ticket printed and its record failed: told so, and recorded again.
    void printedNotRecorded(const Send &send, const KitchenPrintedNotRecorded &printed);
    // Records again what the order's printed ticket carried; tries later while it fails.
    void recordAgain(qint64 orderId);
    // False when the order's last ticket printed unrecorded and the person (asked in
    // `asker`, or not reachable) does not want the same lines printed again; then the record
    // is tried again instead.
    bool mayPrintAgain(QWidget *asker, qint64 orderId);
    void end(const Send &send);

    AppServices &services_;
    std::unique_ptr<LiveQuery<QList<KitchenPending>>> pending_;
    QHash<qint64, QString> reasons_;
    QHash<qint64, Unrecorded> unrecorded_;
    QSet<qint64> sending_;
    QHash<qint64, QueuedTakeBack> queued_;
};

// The owner of the kitchen's pending work of the data open in `services`, made on first use
// and made again when the data is replaced. Throws AppException when the data is not ready.
TakeBackAlerts &takeBackAlerts(AppServices &services);

// The screens' ways into it (TakeBackAlerts::sendNew, sendTakeBacks, sendTakeBacksAfterPayment):
// with the data not ready, the reason shows in `context`'s window and `finished` is called.
void printKitchenWithFeedback(QWidget *context, AppServices &services, qint64 orderId,
    bool all = false, std::function<void()> finished = {});
void sendTakeBacksWithFeedback(QWidget *context, AppServices &services,
    const KitchenTakeBack &takeBack, std::function<void()> finished = {});
void sendTakeBacksAfterPayment(
    QWidget *context, AppServices &services, const KitchenTakeBack &takeBack);

// The alerts on the sales screen, one row each: the text, "Gửi lại" and "Bỏ qua". It stands at
// the foot of the open orders, so the grid, the cart and their buttons keep their places
// whether alerts come or go. It grows into the room the widgets above it leave at their
// minimum heights (the open orders keep theirs), showing whole alerts only; more scroll
// within it.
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // The height its column leaves it once every other widget has its minimum height.
    int roomLeft() const;

    // It is never squeezed below this, whatever its column asks.
    static constexpr int kLeastRoom = 120;

    AppServices &services_;
    QPointer<TakeBackAlerts> alerts_;
    QVBoxLayout *rows_ = nullptr;
};
