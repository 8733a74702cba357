#pragma once

#include "admin/admin_fixture.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/shift_repository.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

// The admin fixture with what the history and shift screens read: orders made, paid and voided
// through the real order store on the database worker, as the sales screen makes them.
class SalesRecordsFixture : public AdminFixture
{
protected:
    std::shared_ptr<OrderRepository> orders() { return services().stores()->orders(); }
    std::shared_ptr<ShiftRepository> shifts() { return services().stores()->shifts(); }
    std::shared_ptr<InventoryRepository> inventory() { return services().stores()->inventory(); }

    // A product of its own category, priced `price`.
    Product product(const QString &name, qint64 price)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, name, price] {
            const qint64 category = db.categories().insert(
                CategoriesCompanion::insert({.name = QStringLiteral("Nhóm ") + name}));
            const qint64 id = db.products().insert(ProductsCompanion::insert(
                {.categoryId = category, .name = name, .priceVnd = price}));
            const auto &p = db.products();
            return p.select().where(p.id.equals(id)).getSingle();
        });
    }
    ProductOption option(const Product &of, const QString &name, qint64 delta)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, of, name, delta] {
            const qint64 id = db.productOptions().insert(ProductOptionsCompanion::insert(
                {.productId = of.id, .name = name, .priceDeltaVnd = delta}));
            const auto &o = db.productOptions();
            return o.select().where(o.id.equals(id)).getSingle();
        });
    }
    qint64 table(const QString &label)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, label] {
            return db.diningTables().insert(DiningTablesCompanion::insert({.label = label}));
        });
    }

    // An open order with `units` of `item` (and `extra`, when given, once).
    qint64 openOrder(const Product &item, int units = 1, const NewOrder &where = {},
        const std::optional<ProductOption> &extra = std::nullopt)
    {
        auto store = orders();
        return onWorker([store, item, units, where, extra] {
            const qint64 id = store->createOrder(where);
            for (int i = 0; i < units; ++i)
                store->addItem(id, item, std::nullopt);
            if (extra)
                store->addItem(id, item, extra);
            return id;
        });
    }
    // Pays `orderId`; returns the change.
    qint64 pay(qint64 orderId, PaymentMethod method, std::optional<qint64> cash = std::nullopt,
        const std::optional<QString> &detail = std::nullopt)
    {
        auto store = orders();
        return onWorker([store, orderId, method, cash, detail] {
            return store->pay(
                orderId, store->getOrder(orderId).order.totalVnd, method, cash, detail);
        });
    }
    void voidOrder(qint64 orderId, const QString &reason)
    {
        auto store = orders();
        onWorker([store, orderId, reason] { store->voidOrder(orderId, reason); });
    }
    void discount(qint64 orderId, qint64 fixed, qint64 percent)
    {
        auto store = orders();
        onWorker([store, orderId, fixed, percent] {
            store->setDiscount(orderId, std::nullopt, fixed, percent, QString());
        });
    }
    CafeOrder stored(qint64 orderId)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, orderId] {
            const auto &o = db.orders();
            return o.select().where(o.id.equals(orderId)).getSingle();
        });
    }
    // Moves an order to another business date, as if it had been made then.
    void moveToDay(qint64 orderId, const QDate &day)
    {
        AppDatabase &db = *services().database();
        onWorker([&db, orderId, day] {
            db.customUpdate(
                QStringLiteral("UPDATE orders SET business_date = ?1, created_at = ?2 WHERE id = ?3"),
                {day.toString(Qt::ISODate), QDateTime(day, QTime(10, 0)).toSecsSinceEpoch(), orderId},
                {QStringLiteral("orders")});
        });
    }
    QDate today() { return services().clock()().date(); }

    // Signs in another person of `role` (the owner exists already).
    StaffUser switchTo(const QString &name, StaffRole role)
    {
        const StaffUser person = shell.addStaff(name, role);
        shell.signIn(person);
        return person;
    }

    // Runs `act` on the next modal dialog named `objectName` that shows, from inside its loop.
    static void whenDialogOpens(const QString &objectName, std::function<void(QDialog *)> act)
    {
        auto *poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, act = std::move(act)] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->objectName() != objectName)
                return;
            poll->stop();
            poll->deleteLater();
            act(dialog);
        });
        poll->start();
    }
    using Seen = std::function<void(const QString &kept, const QString &refusal)>;

    // Types `text` into the prompt that shows next and presses "Lưu" (none: dismisses it).
    static void answerPrompt(const std::optional<QString> &text)
    {
        whenDialogOpens(QStringLiteral("promptTextDialog"), [text](QDialog *prompt) {
            if (!text) {
                prompt->reject();
                return;
            }
            prompt->findChild<QLineEdit *>()->setText(*text);
            findButton(prompt, QStringLiteral("Lưu"))->click();
        });
    }
    // Once the prompt shows again, ready for the next try (a step after "Lưu" was refused or
    // cancelled), hands what its field holds and the sentence under it (empty when none shows)
    // to `seen`, then dismisses it.
    static void closePromptWhenBack(Seen seen)
    {
        whenDialogOpens(QStringLiteral("promptTextDialog"),
            [seen](QDialog *prompt) { readAndClose(prompt, seen); });
    }
    // Types `text` into the prompt that shows next, presses "Lưu" and, once the prompt is back
    // after the refusal, reads it and dismisses it as closePromptWhenBack does.
    static void refusePrompt(const QString &text, Seen seen)
    {
        whenDialogOpens(QStringLiteral("promptTextDialog"), [text, seen](QDialog *prompt) {
            prompt->findChild<QLineEdit *>()->setText(text);
            findButton(prompt, QStringLiteral("Lưu"))->click();
            readAndClose(prompt, seen);
        });
    }

private:
    static void readAndClose(QDialog *prompt, const Seen &seen)
    {
        QAbstractButton *save = findButton(prompt, QStringLiteral("Lưu"));
        waitFor([save] { return save->isEnabled(); });
        auto *error = prompt->findChild<QLabel *>(QStringLiteral("promptError"));
        seen(prompt->findChild<QLineEdit *>()->text(), error->isVisible() ? error->text() : QString());
        prompt->reject();
    }
};
