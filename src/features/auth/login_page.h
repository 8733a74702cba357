#pragma once

#include "ui/page_scaffold.h"
#include "data/db/tables/table_classes.h"
#include "features/auth/staff_access.h"

#include <QList>

#include <chrono>
#include <optional>

class SessionController;
class QPushButton;

// The sign-in screen ("/login"): a card per active staff member, in the order the accounts
// were made; a card opens the PIN pad and a correct PIN signs the person in (the router then
// moves on). "Chủ quên PIN? Dùng mã khôi phục" lets an owner set a new PIN with the recovery
// code; the recovery signs nobody in, it shows the next code.
//
// The screen is told what to show: the staff list and the shop's name, as they load and change.
class LoginPage : public PageScaffold
{
    Q_OBJECT

public:
    LoginPage(StaffAccess staff, SessionController &session, QWidget *parent = nullptr);

    // Every account by id, inactive ones included; none while the list loads or failed.
    void setStaffList(const std::optional<QList<StaffUser>> &staff);
    // The shop's name; none while the profile loads or cannot be read ("Korvane" then).
    void setShopName(const std::optional<QString> &name);

    // The staff ids of the cards shown, in order.
    QList<qint64> cardIds() const;

private:
    void signInAs(const StaffUser &user);
    void recoverOwnerPin();
    void showNextCode(const QString &code);
    QString shownShopName() const;

    StaffAccess staff_;
    SessionController &session_;
    QWidget *cards_;
    QList<QPushButton *> cardButtons_;
    std::optional<QString> shopName_;
};
