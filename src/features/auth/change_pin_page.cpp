/*
 * Lets the signed-in person replace their PIN, by one of two routes that save() picks from the
 * session's mustChangePin flag. A forced change goes straight to the database worker; any other
 * change first opens the PIN dialog, which passes the current PIN to the same store call. Both
 * routes meet in finishSaveAfterRefresh(), which waits for the session to report its refreshed
 * state before finishSave() goes to the home path. saving_ stays set from the start of a save
 * until it fails, is cancelled or finishes, so a second save cannot start in between.
 */
#include "features/auth/change_pin_page.h"

#include "services/router.h"
#include "services/paths.h"
#include "ui/theme.h"
#include "data/repositories/session_controller.h"
#include "data/repositories/staff_repository.h"
#include "features/auth/lock_button.h"
#include "ui/new_pin_fields.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 440;

} // namespace

ChangePinPage::ChangePinPage(
    StaffAccess staff, SessionController &session, Router *router, QWidget *parent)
    : PageScaffold(QStringLiteral("Đổi mã PIN"), router, parent)
    , staff_(std::move(staff))
    , session_(session)
    , router_(router)
    , forcedNotice_(new QLabel(QStringLiteral(
          "PIN của bạn là PIN tạm hoặc cần cập nhật. Hãy đặt PIN riêng để tiếp tục.")))
    , lockButton_(new LockButton(session))
    , saveButton_(new QPushButton(QStringLiteral("Lưu PIN")))
{
    setObjectName(QStringLiteral("changePinPage"));
    addAction(lockButton_);
    QVBoxLayout *column = nullptr;
    setBody(centredColumn(kMaxWidth, 24, &column));
    column->setSpacing(16);

    forcedNotice_->setObjectName(QStringLiteral("forcedNotice"));
    forcedNotice_->setWordWrap(true);
    column->addWidget(forcedNotice_);

    // With nobody signed in no PIN fields are built, so pinFields_ stays null and save() must test
    // it.
    if (const std::optional<StaffUser> user = session_.user()) {
        const StaffRole role = user->role;
        // The role is copied once here, so the fields keep using it even if the session's user
        // changes later.
        pinFields_ = new NewPinFields([role] { return role; }, QStringLiteral("PIN mới"));
        column->addWidget(pinFields_);
        setFirstFocus(pinFields_->pinEdit());
        connect(pinFields_, &NewPinFields::submitRequested, this, &ChangePinPage::save);
    }

    saveButton_->setAutoDefault(false);
    setButtonVariant(saveButton_, ButtonVariant::filled);
    connect(saveButton_, &QPushButton::clicked, this, &ChangePinPage::save);
    column->addWidget(saveButton_, 0, Qt::AlignRight);
    column->addStretch(1);

    // Connected before any save can add its own handler to changed, so on a refresh showSession()
    // runs ahead of finishSave().
    connect(&session_, &SessionController::changed, this, &ChangePinPage::showSession);
    showSession();
}

// Asks the session anew on each call, so the answer follows a refresh; false when nobody is signed
// in.
bool ChangePinPage::isForced() const
{
    const std::optional<StaffUser> user = session_.user();
    return user && user->mustChangePin;
}

void ChangePinPage::showSession()
{
    const bool forced = isForced();
    forcedNotice_->setVisible(forced);
    lockButton_->setVisible(forced);
    if (forced)
        disableBack();
}

void ChangePinPage::save()
{
    const std::optional<StaffUser> user = session_.user();
    // Validation comes last because it shows its errors; a call that is ignored for another reason
    // leaves the fields untouched.
    if (!user || !pinFields_ || saving_ || !pinFields_->validate())
        return;
    const std::shared_ptr<StaffRepository> store = reachStaffStore(this, staff_);
    if (!store)
        return;
    // Id and PIN are copied out because the job runs on the database worker, which must not touch
    // the page or its widgets.
    const qint64 id = user->id;
    const QString pin = pinFields_->pin();
    if (isForced()) {
        // Straight after the sign-in with the temporary PIN: no second entry.
        setSaving(true);
        staff_.jobs.db(
            this,
            [store, id, pin] {
                // No current PIN is passed on this route, unlike the dialog route below, which
                // hands over what the person typed.
                store->changePin(id, std::nullopt, pin);
                return true;
            },
            [this](bool) { finishSaveAfterRefresh(); },
            [this](std::exception_ptr error) {
                setSaving(false);
                showErrorNotice(this, noticeTextFor(error));
            });
        return;
    }
    // Anyone may stand at an unlocked till: the person proves it is their account with the PIN
    // in force before it is replaced.
    setSaving(true);
    // Shared with the check so that the result can still be read after the dialog has closed.
    auto outcome = std::make_shared<OwnPinOutcome>();
    const PinCheck check = ownPinCheck(this, staff_.jobs, staff_.clock,
        [store, id, pin](const QString &current) { store->changePin(id, current, pin); }, outcome);
    // The dialog is modal and events keep running under it, so the page may be destroyed before
    // the call returns; no member may be touched until this pointer has been tested.
    const QPointer<ChangePinPage> self(this);
    showPinDialog(this, check, QStringLiteral("Nhập mã PIN hiện tại để đổi sang PIN mới."),
        QStringLiteral("Xác nhận PIN hiện tại"));
    if (!self)
        return;
    if (outcome->done) {
        finishSaveAfterRefresh();
        return;
    }
    // Reached on a refusal or a plain cancel. The button comes back either way, but only a refusal
    // has a message to show.
    setSaving(false);
    if (outcome->refusal)
        showErrorNotice(this, *outcome->refusal);
}

void ChangePinPage::finishSaveAfterRefresh()
{
    // The session still carries the old row, whose forced change would bring the person
    // straight back here: leave only once it has been read again.
    connect(&session_, &SessionController::changed, this, &ChangePinPage::finishSave,
        Qt::SingleShotConnection);
    // Refreshing comes after connecting, so finishSave() cannot miss the signal even if it is
    // emitted during this call.
    session_.refresh();
}

void ChangePinPage::finishSave()
{
    setSaving(false);
    showNotice(this, QStringLiteral("Đã đổi PIN."));
    if (router_)
        router_->go(paths::home);
}

void ChangePinPage::setSaving(bool saving)
{
    saving_ = saving;
    saveButton_->setEnabled(!saving);
}
