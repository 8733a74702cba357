#pragma once

#include "ui/page_scaffold.h"
#include "features/auth/staff_access.h"

class LockButton;
class NewPinFields;
class QLabel;
class QPushButton;
class Router;
class SessionController;

// The change-PIN screen ("/change-pin"): the signed-in person sets a new PIN of their own. On
// "Lưu PIN" the PIN in force is asked on the PIN pad (counted like a sign-in PIN), except for
// the forced change that follows a sign-in with a temporary PIN. While the change is forced (a temporary PIN) there is no back
// arrow, only the lock button, so the person leaves by setting a PIN or by signing out. After a
// save the session is read again and the home screen opens.
class ChangePinPage : public PageScaffold
{
    Q_OBJECT

public:
    ChangePinPage(
        StaffAccess staff, SessionController &session, Router *router, QWidget *parent = nullptr);

    bool isForced() const;

private:
    void showSession();
    void save();
    void finishSaveAfterRefresh();
    void finishSave();
    void setSaving(bool saving);

    StaffAccess staff_;
    SessionController &session_;
    Router *router_;
    QLabel *forcedNotice_;
    NewPinFields *pinFields_ = nullptr;
    LockButton *lockButton_;
    QPushButton *saveButton_;
    bool saving_ = false;
};
