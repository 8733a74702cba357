#pragma once

#include "data/db/tables/table_classes.h"
#include "ui/app_dialog.h"

#include <QList>
#include <QString>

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
// as typed, once its trimmed form is not empty ("Tạo đơn" or Enter). None for "Hủy".
class DeliveryAppDialog : public AppDialog
{
    Q_OBJECT

public:
    explicit DeliveryAppDialog(QWidget *parent);

    std::optional<QString> ask();
    LimitedTextField *field() const { return field_; }
    // What "Tạo đơn" and Enter do.
    void submit();

    static QStringList apps();

private:
    LimitedTextField *field_;
    std::optional<QString> result_;
};

// Asks where a new order is for, on a snapshot of the active tables and the open orders, then
// selects the open order of a busy table, or creates the order (asking the delivery app first)
// and selects it. A refusal of the store shows as a notice and selects nothing.
void createNewOrder(QWidget *context, AppServices &services, const QList<DiningTable> &tables,
    const QList<CafeOrder> &openOrders);
