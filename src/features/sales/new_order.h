#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/order_cart.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class LimitedTextField;
class QListWidget;

// The answer of the new-order chooser: a table (none for take-away and delivery) and whether a
// delivery-app order is wanted.
struct TableChoice
{
    std::optional<qint64> tableId;
    bool delivery = false;
};

// "Đơn mới": "Mang đi", "Giao hàng qua app…", then each active table in the order given, a busy
// one marked " (đang có đơn – mở lại)". None when dismissed.
class NewOrderChooser : public AppDialog
{
    Q_OBJECT

public:
    NewOrderChooser(const QList<DiningTable> &tables, const QHash<qint64, qint64> &busyTables,
        QWidget *parent);

    std::optional<TableChoice> ask();
    QListWidget *list() const { return list_; }

private:
    QList<DiningTable> tables_;
    QListWidget *list_;
};

// "Giao hàng qua app": a chip per common app returns its name at once; otherwise the typed name,
// as typed, once its trimmed form is not empty ("Tạo đơn" or Enter). None for "Hủy". With
// `create`, the name first goes to it on the database lane of `jobs`, and the dialog closes once
// it succeeded, keeping the id it returned; a refusal of the store shows under the field, which
// keeps what was typed.
class DeliveryAppDialog : public AppDialog
{
    Q_OBJECT

public:
    // Creates the order for the app named; returns its id.
    using Create = std::function<qint64(const QString &app, EarlierOpening earlier)>;

    explicit DeliveryAppDialog(
        QWidget *parent, Create create = {}, std::optional<Jobs> jobs = std::nullopt);

    std::optional<QString> ask();
    // The id `create` returned, once it succeeded.
    std::optional<qint64> createdId() const { return *created_; }
    LimitedTextField *field() const { return field_; }
    // What "Tạo đơn" and Enter do.
    void submit();

    static QStringList apps();

private:
    void finish(const QString &app);

    LimitedTextField *field_;
    std::optional<QString> result_;
    Create create_;
    std::optional<Jobs> jobs_;
    std::shared_ptr<std::optional<qint64>> created_;
};

// How an opening run by openOrderAsking ends.
struct OpeningEnd
{
    std::function<void(qint64 orderId)> opened;
    // Its failure; shown as every refusal is when not given.
    std::function<void(std::exception_ptr)> failed {};
    // The person chose not to open another order at the question: nothing was opened.
    std::function<void()> declined {};
};

// Runs `open` on `jobs` as a person's change (Jobs::change). Every way of opening an order goes
// through here: when an earlier opening that this one could repeat is still not known to be
// stored (OpeningNotKnownException), the person is asked first; "Mở đơn mới" runs `open` again
// setting that one aside, "Hủy" (where the question opens, and what Return and Escape press)
// opens nothing.
void openOrderAsking(QWidget *context, const Jobs &jobs,
    std::function<qint64(EarlierOpening)> open, OpeningEnd end,
    EarlierOpening earlier = EarlierOpening::settleFirst);

// Asks where a new order is for, on a snapshot of the active tables and the open orders, then
// selects the open order of a busy table, or creates the order (asking the delivery app first)
// and selects it. A refusal of the store shows as a notice and selects nothing; for a delivery
// order it shows in the app dialog, which stays open.
void createNewOrder(QWidget *context, AppServices &services, const QList<DiningTable> &tables,
    const QList<CafeOrder> &openOrders);
