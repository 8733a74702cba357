#include "features/auth/change_pin_page.h"

#include "app/router.h"
#include "app/routes.h"
#include "ui/theme.h"
#include "data/repositories/session_controller.h"
#include "data/repositories/staff_repository.h"
#include "features/auth/lock_button.h"
#include "ui/new_pin_fields.h"
#include "ui/notice_host.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QLineEdit>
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
    forcedNotice_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 12px; }")
            .arg(QColor::fromRgba(scheme::secondaryContainer).name(),
                QColor::fromRgba(scheme::onSecondaryContainer).name()));
    column->addWidget(forcedNotice_);

    if (const std::optional<StaffUser> user = session_.user()) {
        const StaffRole role = user->role;
        pinFields_ = new NewPinFields([role] { return role; }, QStringLiteral("PIN mới"));
        column->addWidget(pinFields_);
        pinFields_->pinEdit()->setFocus();
        connect(pinFields_, &NewPinFields::submitRequested, this, &ChangePinPage::save);
    }

    saveButton_->setAutoDefault(false);
    setButtonVariant(saveButton_, ButtonVariant::filled);
    connect(saveButton_, &QPushButton::clicked, this, &ChangePinPage::save);
    column->addWidget(saveButton_, 0, Qt::AlignRight);
    column->addStretch(1);

    connect(&session_, &SessionController::changed, this, &ChangePinPage::showSession);
    showSession();
}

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
    if (!user || !pinFields_ || saving_ || !pinFields_->validate())
        return;
    const std::shared_ptr<StaffRepository> store = reachStaffStore(this, staff_);
    if (!store)
        return;
    setSaving(true);
    const qint64 id = user->id;
    const QString pin = pinFields_->pin();
    runGuarded(
        this,
        [store, id, pin] {
            store->changePin(id, pin);
            return true;
        },
        [this](bool) {
            // The session still carries the old row, whose forced change would bring the
            // person straight back here: leave only once it has been read again.
            connect(&session_, &SessionController::changed, this, &ChangePinPage::finishSave,
                Qt::SingleShotConnection);
            session_.refresh();
        },
        [this](std::exception_ptr error) {
            setSaving(false);
            showNotice(this, noticeTextFor(error));
        });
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
