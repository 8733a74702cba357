/*
 * Takes the cashier from asking for a new order to an order that is selected. createNewOrder
 * drives it: the chooser gives the place, a busy table leads back to its open order, and otherwise
 * the store creates one through openOrderAsking, either directly or from inside the delivery
 * dialog. The store's answers arrive in callbacks and the dialogs run their own event loops, so a
 * window that may be gone by then is held in a QPointer and tested before use.
 */
#include "features/sales/new_order.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/repositories/order_repository.h"
#include "features/settings/limited_text_field.h"
#include "ui/chip.h"
#include "ui/confirm_dialog.h"
#include "ui/flow_layout.h"
#include "ui/jobs.h"
#include "ui/modal_windows.h"
#include "ui/run_guarded.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// ---- The chooser

NewOrderChooser::NewOrderChooser(
    const QList<DiningTable> &tables, const QHash<qint64, qint64> &busyTables, QWidget *parent)
    : AppDialog(parent, QStringLiteral("Đơn mới"), 380)
    , tables_(tables)
    , list_(new QListWidget(this))
{
    // ask() reads the choice by position, so these two rows must stay first and the tables must
    // follow in the order of `tables_`.
    list_->addItem(QStringLiteral("Mang đi"));
    list_->addItem(QStringLiteral("Giao hàng qua app…"));
    for (const DiningTable &table : tables_)
        list_->addItem(busyTables.contains(table.id)
                ? table.label + QStringLiteral(" (đang có đơn – mở lại)")
                : table.label);
    offerChoices(list_, 8);
}

std::optional<TableChoice> NewOrderChooser::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepted with no current row gives -1, which counts as dismissed.
    const int row = list_->currentRow();
    if (row < 0)
        return std::nullopt;
    if (row == 0)
        return TableChoice {};
    if (row == 1)
        return TableChoice {std::nullopt, true};
    // Two fixed rows come before the tables: row 2 is `tables_[0]`, row 5 is `tables_[3]`.
    return TableChoice {tables_.value(row - 2).id, false};
}

// ---- Delivery app

DeliveryAppDialog::DeliveryAppDialog(QWidget *parent, Create create, std::optional<Jobs> jobs)
    : AppDialog(parent, QStringLiteral("Giao hàng qua app"), 400)
    , field_(new LimitedTextField(QStringLiteral("Hoặc nhập tên app khác"), 40, true, this))
    , create_(std::move(create))
    , jobs_(std::move(jobs))
    , created_(std::make_shared<std::optional<qint64>>())
{
    setObjectName(QStringLiteral("deliveryAppDialog"));
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8);
    for (const QString &app : apps()) {
        auto *button = new Chip(app, Chip::Kind::filling, chips);
        flow->addWidget(button);
        // `app` is captured by value, because the list it refers to ends with the loop.
        connect(button, &QPushButton::clicked, this, [this, app] { finish(app); });
    }
    body()->addWidget(chips);
    body()->addWidget(field_);
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Tạo đơn"), ButtonVariant::filled), &QPushButton::clicked,
        this, &DeliveryAppDialog::submit);
    setInitialFocus(field_->edit());
}

QStringList DeliveryAppDialog::apps()
{
    return {QStringLiteral("GrabFood"), QStringLiteral("ShopeeFood"), QStringLiteral("Gojek"),
        QStringLiteral("Be")};
}

void DeliveryAppDialog::submit()
{
    // Trimming serves this test only: "   " does nothing, while " Be " is passed on with its
    // spaces.
    if (field_->text().trimmed().isEmpty())
        return;
    finish(field_->text());
}

void DeliveryAppDialog::finish(const QString &app)
{
    result_ = app;
    // Without both a creator and jobs the dialog only collects a name, which ask() then returns.
    if (!create_ || !jobs_) {
        accept();
        return;
    }
    field_->setError(std::nullopt);
    // All three endings of the opening report to `answer`: an id succeeds, a failure refuses with
    // its sentence, and declining the question refuses with an empty one.
    submitWith(
        [this, app](const SubmitAnswer &answer) {
            openOrderAsking(
                this, *jobs_,
                [create = create_, app](EarlierOpening earlier) { return create(app, earlier); },
                {
                    .opened =
                        [answer, created = created_](qint64 id) {
                            *created = id;
                            // The id is stored before success is told, since createNewOrder reads
                            // createdId() once exec() has returned.
                            answer.succeeded();
                        },
                    .failed =
                        [answer](std::exception_ptr error) {
                            answer.refused(noticeTextFor(error));
                        },
                    .declined = [answer] { answer.refused(QString()); },
                });
        },
        [this](const QString &sentence) { field_->setError(sentence); });
}

std::optional<QString> DeliveryAppDialog::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return result_;
}

// ---- Opening

void openOrderAsking(QWidget *context, const Jobs &jobs,
    std::function<qint64(EarlierOpening)> open, OpeningEnd end, EarlierOpening earlier)
{
    jobs.change(
        context, [open, earlier] { return open(earlier); },
        [end](qint64 orderId) { end.opened(orderId); },
        [screen = QPointer<QWidget>(context), jobs, open, end](std::exception_ptr error) {
            // The question needs a window to open over, so with the window gone even an unknown
            // earlier opening ends as a plain failure.
            if (!screen || !failureIs<OpeningNotKnownException>(error)) {
                if (!end.failed)
                    std::rethrow_exception(error);
                end.failed(error);
                return;
            }
            const bool another = confirmDialog(
                screen, Yes::actsOnTheWarning, noticeTextFor(error), QStringLiteral("Mở đơn mới"));
            // The question runs an event loop, during which the window may have been destroyed.
            if (!screen)
                return;
            if (!another) {
                if (end.declined)
                    end.declined();
                return;
            }
            // The same opening runs again with the same endings, and the question returns if it
            // fails in the same way.
            openOrderAsking(screen, jobs, open, end, EarlierOpening::setAside);
        });
}

// ---- The flow

void createNewOrder(QWidget *context, AppServices &services, const QList<DiningTable> &tables,
    const QList<CafeOrder> &openOrders)
{
    QHash<qint64, qint64> busy;
    // Orders without a table are skipped. If orders 10 and 12 both sit at table 3, the later one
    // in the list is kept.
    for (const CafeOrder &order : openOrders)
        if (order.tableId)
            busy.insert(*order.tableId, order.id);

    const QPointer<QWidget> screen(context);
    std::optional<TableChoice> choice = NewOrderChooser(tables, busy, context).ask();
    if (!screen || !choice)
        return;
    // A busy table only changes the selection; the store is not asked for anything.
    if (choice->tableId && busy.contains(*choice->tableId)) {
        services.selectedOrder().set(busy.value(*choice->tableId));
        return;
    }
    NewOrder order;
    order.tableId = choice->tableId;
    const auto store = reachStore(context, [&services] { return services.stores()->orders(); });
    if (!store)
        return;
    SelectedOrderId *selection = &services.selectedOrder();
    if (choice->delivery) {
        // The dialog closes only once the order exists; a refusal keeps the name typed.
        ScopedDialog<DeliveryAppDialog> dialog(context,
            [store, order](const QString &app, EarlierOpening earlier) {
                // Each attempt fills its own copy, as this may run a second time after the
                // question.
                NewOrder delivery = order;
                delivery.channel = SalesChannel::delivery;
                delivery.deliveryApp = app;
                return store->createOrder(delivery, earlier);
            },
            services.jobs());
        if (!dialog.exec() || !screen)
            return;
        if (const std::optional<qint64> id = dialog->createdId())
            selection->set(*id);
        return;
    }
    // No `failed` is given, so a refusal is thrown on from openOrderAsking, and the selection
    // changes only on success.
    openOrderAsking(context, services.jobs(),
        [store, order](EarlierOpening earlier) { return store->createOrder(order, earlier); },
        {.opened = [selection](qint64 id) { selection->set(id); }});
}
