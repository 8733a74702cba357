#pragma once

#include "data/repositories/audit_repository.h"
#include "data/repositories/selected_order.h"
#include "data/repositories/session_controller.h"
#include "data/repositories/staff_repository.h"
#include "features/auth/staff_access.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"
#include "support/wait_for.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A shop database with real stores and a real session, and a shown screen to open dialogs on.
// The PINs below suit their roles.
class AuthFixture : public ::testing::Test
{
protected:
    static inline const QString kOwnerPin = QStringLiteral("258147");
    static inline const QString kManagerPin = QStringLiteral("369258");
    static inline const QString kCashierPin = QStringLiteral("4826");

    AuthFixture()
        : audit(StoreContext(db.db(), clock.clock(), session.actorFn()))
        , store(std::make_shared<StaffRepository>(
              StoreContext(db.db(), clock.clock(), session.actorFn())))
    {
        ensureThemed();
        screen.resize(900, 700);
        screen.show();
    }

    StaffAccess access()
    {
        return {[store = store] { return store; }, jobsOn(db.db()), clock.clock()};
    }

    // The first owner, made as the owner setup makes it.
    StaffUser makeOwner(const QString &name = QStringLiteral("Chị Lan"))
    {
        return *store->byId(store->createFirstOwner(name, kOwnerPin));
    }

    // Another account, made by `owner` as the staff screen would.
    StaffUser makeStaff(const StaffUser &owner, const QString &name, StaffRole role)
    {
        session.signIn(owner);
        const QString pin = role == StaffRole::cashier ? kCashierPin : kManagerPin;
        const qint64 id = store->create(name, pin, role);
        session.lock();
        return *store->byId(id);
    }

    QString notice() const
    {
        const NoticeHost *host = NoticeHost::findForWindow(&screen);
        return host ? host->currentText() : QString();
    }

    FakeClock clock;
    TempDatabase db;
    SelectedOrderId selectedOrder;
    std::unique_ptr<SessionController> sessionHolder = std::make_unique<SessionController>(
        selectedOrder, [this](qint64 id, QObject *context, auto onRead) {
            staffRowReader(db.db(), *store)(id, context, std::move(onRead));
        });
    SessionController &session = *sessionHolder;
    AuditRepository audit;
    std::shared_ptr<StaffRepository> store;
    QWidget screen;
};

// Runs `act` on the next modal dialog named `objectName` once it is open, from inside its own
// event loop; other dialogs opening meanwhile are left alone.
inline void whenDialogOpens(const QString &objectName, std::function<void(QDialog *)> act)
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

// Whether `parent` shows a label reading `text`.
inline bool findChildLabel(const QWidget *parent, const QString &text)
{
    for (const QLabel *label : parent->findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

// Types `pin` on an open PIN pad, presses "OK" and waits for the check's answer; the pad's
// error text afterwards (empty once it closed with the PIN accepted).
inline QString enterPin(QDialog *pad, const QString &pin)
{
    auto *field = pad->findChild<QLineEdit *>(QStringLiteral("pinField"));
    field->clear();
    QTest::keyClicks(field, pin);
    findButton(pad, QStringLiteral("OK"))->click();
    auto *pinDialog = qobject_cast<PinDialog *>(pad);
    EXPECT_TRUE(waitFor([pinDialog] { return !pinDialog->isChecking(); }));
    return pinDialog->isVisible() ? pinDialog->errorText() : QString();
}
