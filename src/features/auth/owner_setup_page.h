#pragma once

#include "ui/page_scaffold.h"
#include "features/auth/staff_access.h"

#include <functional>
#include <optional>

class OwnerPinForm;
class QPushButton;
class SessionController;

// The owner setup screen ("/setup-owner") of a new installation: the first person creates the
// owner account, is shown the owner recovery code once and, after "Tiếp tục", is signed in.
// While the owner is created and the code is shown, the setup hold keeps the router here
// although an owner then exists. A machine meant to work on another machine's data can switch
// to being its client instead.
class OwnerSetupPage : public PageScaffold
{
    Q_OBJECT

public:
    // `setHold` holds or releases the router on this screen. `becomeLanClient` switches this
    // machine to working on another machine's data.
    OwnerSetupPage(StaffAccess staff, SessionController &session,
        std::function<void(bool held)> setHold, std::function<void()> becomeLanClient,
        QWidget *parent = nullptr);
    // Releases the hold, if this screen still has it.
    ~OwnerSetupPage() override;

    // The shop's name for the recovery sheet; none while unknown ("Korvane" then).
    void setShopName(const std::optional<QString> &name);

    bool isRunning() const { return running_; }

private:
    struct Created;

    void submit();
    void showCode(const Created &created);
    void setRunning(bool running);
    void hold(bool held);

    StaffAccess staff_;
    SessionController &session_;
    std::function<void(bool)> setHold_;
    std::function<void()> becomeLanClient_;
    std::optional<QString> shopName_;
    OwnerPinForm *form_;
    QPushButton *lanButton_;
    QPushButton *createButton_;
    bool running_ = false;
    bool holding_ = false;
};
