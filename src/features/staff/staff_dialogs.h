#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/staff_role.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QString>

#include <functional>
#include <optional>

class LimitedTextField;
class NewPinFields;
class QButtonGroup;
class QComboBox;
class QRadioButton;

// The dialogs of the staff screen. Each returns what the person chose, or none when they
// cancelled. The add and reset dialogs save through the function they are given (a store call,
// run on the database lane of the jobs given with it) and close only once it succeeded: a refusal
// of the store shows under the field it concerns and everything typed stays. Without that function
// they only return what was typed.

// A new account as the add dialog returns it: the name as typed, the temporary PIN, the role.
struct NewStaff
{
    QString name;
    QString pin;
    StaffRole role = StaffRole::cashier;
};

// "Thêm nhân viên": a name, a role (cashier first) and a temporary PIN twice under the PIN
// rules of the role chosen, which apply as soon as the role changes.
class AddStaffDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const NewStaff &)>;
    explicit AddStaffDialog(QWidget *parent, std::optional<Jobs> jobs = {}, Save save = {});

    LimitedTextField *nameField() const { return name_; }
    QComboBox *roleChoice() const { return role_; }
    NewPinFields *pinFields() const { return pins_; }
    StaffRole role() const;
    NewStaff newStaff() const;

    // "Thêm": shows the rules' errors under their fields, and closes only when all pass.
    void submit();

private:
    LimitedTextField *name_;
    QComboBox *role_;
    NewPinFields *pins_;
    std::optional<Jobs> jobs_;
    Save save_;
};

std::optional<NewStaff> askNewStaff(
    QWidget *parent, std::optional<Jobs> jobs = {}, AddStaffDialog::Save save = {});

// "Đổi vai trò": the three roles with the current one marked; a tap closes with that role.
// The dialog has no buttons; dismissing it chooses nothing.
class RoleDialog : public AppDialog
{
    Q_OBJECT

public:
    RoleDialog(QWidget *parent, StaffRole current);

    QRadioButton *option(StaffRole role) const;
    std::optional<StaffRole> chosen() const { return chosen_; }

private:
    QButtonGroup *options_;
    std::optional<StaffRole> chosen_;
};

std::optional<StaffRole> askRole(QWidget *parent, StaffRole current);

// "Đặt lại PIN cho <name>": a temporary PIN twice under the rules of the person's role.
class ResetPinDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const QString &pin)>;
    ResetPinDialog(
        QWidget *parent, const StaffUser &user, std::optional<Jobs> jobs = {}, Save save = {});

    NewPinFields *pinFields() const { return pins_; }
    // "Đặt lại": closes with the PIN only when both fields pass.
    void submit();

private:
    NewPinFields *pins_;
    std::optional<Jobs> jobs_;
    Save save_;
};

std::optional<QString> askResetPin(QWidget *parent, const StaffUser &user,
    std::optional<Jobs> jobs = {}, ResetPinDialog::Save save = {});
