/*
 * Holds three modal dialogs and the ask functions that run them. The add and reset dialogs first
 * check their own fields, then hand the input to saveOrAccept() with a callback that puts a
 * refusal next to the field it concerns. The role dialog saves nothing: a click records the role
 * and closes it. Each ask function returns a value only when exec() reports acceptance, and reads
 * it from the dialog before the ScopedDialog goes out of scope.
 */
#include "features/staff/staff_dialogs.h"

#include "features/settings/limited_text_field.h"
#include "ui/modal_windows.h"
#include "ui/new_pin_fields.h"
#include "ui/wrapped_label.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Used by the two dialogs with text fields; the role dialog passes no width and gets the default
// of AppDialog.
constexpr int kFormDialogWidth = 420;
constexpr int kMaxNameLength = 50;

// The roles in the order the dialogs offer them.
constexpr StaffRole kOfferedRoles[] = {StaffRole::cashier, StaffRole::manager, StaffRole::owner};

} // namespace

// ---- Add

AddStaffDialog::AddStaffDialog(QWidget *parent, std::optional<Jobs> jobs, Save save)
    : AppDialog(parent, QStringLiteral("Thêm nhân viên"), kFormDialogWidth)
    , name_(new LimitedTextField(QStringLiteral("Tên nhân viên"), kMaxNameLength, false))
    , role_(new QComboBox)
    , pins_(new NewPinFields([this] { return role(); }, QStringLiteral("PIN tạm")))
    , jobs_(std::move(jobs))
    , save_(std::move(save))
{
    askBeforeDiscardingInput();
    setObjectName(QStringLiteral("addStaffDialog"));
    body()->setSpacing(12);
    body()->addWidget(name_);

    auto *roleBox = new QVBoxLayout;
    roleBox->setSpacing(4);
    auto *roleCaption = wrappedLabel(QStringLiteral("Vai trò"), TextRole::caption);
    roleCaption->setBuddy(role_);
    // The role travels as an int in the item data, and role() casts it back, so the order of the
    // entries carries no meaning.
    for (StaffRole offered : kOfferedRoles)
        role_->addItem(staffRoleLabel(offered), int(offered));
    role_->setAccessibleName(QStringLiteral("Vai trò"));
    roleBox->addWidget(roleCaption);
    roleBox->addWidget(role_);
    body()->addLayout(roleBox);
    connect(role_, &QComboBox::currentIndexChanged, pins_, &NewPinFields::refreshCaption);
    // The first addItem already made entry 0 current, before the connection above existed, so the
    // caption has to be brought up to date by hand once.
    pins_->refreshCaption();

    body()->addWidget(pins_);
    body()->addWidget(
        wrappedLabel(QStringLiteral("Nhân viên sẽ được yêu cầu đổi PIN ở lần đăng nhập đầu tiên."),
            TextRole::bodySmall));
    setInitialFocus(name_->edit());

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    QPushButton *add = addButton(QStringLiteral("Thêm"), ButtonVariant::filled);
    connect(add, &QPushButton::clicked, this, &AddStaffDialog::submit);
}

StaffRole AddStaffDialog::role() const
{
    // Until the choices are filled in, the first of them.
    return role_->currentIndex() < 0 ? kOfferedRoles[0] : StaffRole(role_->currentData().toInt());
}

NewStaff AddStaffDialog::newStaff() const
{
    return {name_->text(), pins_->pin(), role()};
}

void AddStaffDialog::submit()
{
    // Trimming serves only this test: a name of blanks is refused, but newStaff() passes the text
    // on untrimmed.
    const bool named = !name_->text().trimmed().isEmpty();
    // A valid name clears the error, including a refusal the store left there on an earlier try.
    name_->setError(named ? std::nullopt : std::optional(QStringLiteral("Vui lòng nhập tên.")));
    // Run before the combined test so that a missing name and a bad PIN are both marked in one go;
    // inside the `||` below, a missing name would skip the PIN check.
    const bool pinsValid = pins_->validate();
    if (!named || !pinsValid)
        return;
    // The PIN fields apply the store's own PIN rules, so what the store still refuses concerns
    // the name (taken, too long) or the person's right to add staff.
    saveOrAccept(jobs_, save_, newStaff(),
        [this](const QString &sentence) { name_->setError(sentence); });
}

std::optional<NewStaff> askNewStaff(
    QWidget *parent, std::optional<Jobs> jobs, AddStaffDialog::Save save)
{
    ScopedDialog<AddStaffDialog> dialog(parent, std::move(jobs), std::move(save));
    if (!dialog.exec())
        return std::nullopt;
    return dialog->newStaff();
}

// ---- Role

RoleDialog::RoleDialog(QWidget *parent, StaffRole current)
    : AppDialog(parent, QStringLiteral("Đổi vai trò"))
    , options_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("roleDialog"));
    body()->setSpacing(0);
    for (StaffRole offered : kOfferedRoles) {
        auto *option = new QRadioButton(staffRoleLabel(offered));
        // setChecked does not emit idClicked, so marking the current role cannot close the dialog.
        option->setChecked(offered == current);
        // The role doubles as the button's id, which lets the click handler and option() go from
        // one to the other without a table.
        options_->addButton(option, int(offered));
        body()->addWidget(option);
    }
    body()->addSpacing(8);
    body()->addWidget(wrappedLabel(
        QStringLiteral("Lên Quản lý/Chủ thì người đó phải đặt PIN 6 số mới ở lần đăng nhập tới."),
        TextRole::bodySmall));
    // A click on the role already marked also arrives here, so askRole() can return the current
    // role and its caller must expect that.
    connect(options_, &QButtonGroup::idClicked, this, [this](int id) {
        chosen_ = StaffRole(id);
        accept();
    });
}

QRadioButton *RoleDialog::option(StaffRole role) const
{
    // Gives null for a role that has no button.
    return qobject_cast<QRadioButton *>(options_->button(int(role)));
}

std::optional<StaffRole> askRole(QWidget *parent, StaffRole current)
{
    ScopedDialog<RoleDialog> dialog(parent, current);
    if (!dialog.exec())
        return std::nullopt;
    return dialog->chosen();
}

// ---- Reset PIN

ResetPinDialog::ResetPinDialog(
    QWidget *parent, const StaffUser &user, std::optional<Jobs> jobs, Save save)
    : AppDialog(parent, QStringLiteral("Đặt lại PIN cho ") + user.displayName, kFormDialogWidth)
    , pins_(new NewPinFields([role = user.role] { return role; }, QStringLiteral("PIN tạm")))
    , jobs_(std::move(jobs))
    , save_(std::move(save))
{
    setObjectName(QStringLiteral("resetPinDialog"));
    // The PIN fields' callback holds a copy of the role, so they do not depend on `user` after
    // construction.
    body()->addWidget(pins_);
    setInitialFocus(pins_->pinEdit());
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    QPushButton *reset = addButton(QStringLiteral("Đặt lại"), ButtonVariant::filled);
    connect(reset, &QPushButton::clicked, this, &ResetPinDialog::submit);
}

void ResetPinDialog::submit()
{
    // A PIN that fails the fields' own check never reaches the save function; the dialog stays
    // open with the errors shown.
    if (!pins_->validate())
        return;
    saveOrAccept(jobs_, save_, pins_->pin(),
        [this](const QString &sentence) { pins_->showPinRefusal(sentence); });
}

std::optional<QString> askResetPin(QWidget *parent, const StaffUser &user,
    std::optional<Jobs> jobs, ResetPinDialog::Save save)
{
    ScopedDialog<ResetPinDialog> dialog(parent, user, std::move(jobs), std::move(save));
    if (!dialog.exec())
        return std::nullopt;
    return dialog->pinFields()->pin();
}
