/*
 * Creates the first owner account, shows its recovery code and then signs the owner in. submit()
 * starts the database job through OwnerPinForm, then locks the buttons and raises a hold through
 * the setHold callback. A failure releases both so the person can try again; a success leads to
 * showCode(), which keeps them until the code dialog has closed and the sign-in is done. The
 * destructor also drops the hold, so it cannot outlast the page.
 */
#include "features/auth/owner_setup_page.h"

#include "ui/theme.h"
#include "data/repositories/session_controller.h"
#include "data/repositories/staff_repository.h"
#include "ui/app_icons.h"
#include "features/auth/recovery_print.h"
#include "features/auth/owner_pin_form.h"
#include "ui/notice_host.h"
#include "ui/recovery_code_dialog.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 480;
constexpr int kMaxNameLength = 50;

} // namespace

// The new owner's row (none if it could not be read back) and the recovery code.
struct OwnerSetupPage::Created
{
    // Optional because the row is read by id after the creation; the code must be shown even
    // without it.
    std::optional<StaffUser> owner;
    QString code;
};

OwnerSetupPage::OwnerSetupPage(StaffAccess staff, SessionController &session,
    std::function<void(bool)> setHold, std::function<void()> becomeLanClient, QWidget *parent)
    : PageScaffold(QStringLiteral("Thiết lập tài khoản Chủ"), nullptr, parent)
    , staff_(std::move(staff))
    , session_(session)
    , setHold_(std::move(setHold))
    , becomeLanClient_(std::move(becomeLanClient))
    , form_(new OwnerPinForm(
          QStringLiteral("Tên của bạn"), QStringLiteral("Vui lòng nhập tên."), QStringLiteral("PIN")))
    , lanButton_(
          new QPushButton(QStringLiteral("Máy này là máy khách: kết nối tới máy chủ của quán")))
    , createButton_(new QPushButton(QStringLiteral("Tạo tài khoản Chủ")))
{
    setObjectName(QStringLiteral("ownerSetupPage"));
    QVBoxLayout *column = nullptr;
    // Spaced to fit a 1024×600 till without scrolling, the error lines' room included.
    setBody(centredColumn(kMaxWidth, 16, &column));
    column->setSpacing(12);

    column->addWidget(wrappedLabel(
        QStringLiteral("Tài khoản Chủ có toàn quyền: xem báo cáo, sao lưu, quản lý nhân viên. "
                       "Hãy tạo tài khoản này trước khi bắt đầu sử dụng."),
        TextRole::bodyMedium));

    form_->lineEdit()->setObjectName(QStringLiteral("ownerName"));
    form_->lineEdit()->setMaxLength(kMaxNameLength);
    setFirstFocus(form_->lineEdit());
    column->addWidget(form_);
    column->addWidget(wrappedLabel(
        QStringLiteral("PIN chỉ ngăn người khác dùng nhầm quyền trên màn hình ứng dụng; không mã "
                       "hóa dữ liệu trên máy."),
        TextRole::bodySmall));

    lanButton_->setIcon(appIcon(AppIcon::devices, QColor(scheme::primary)));
    lanButton_->setAutoDefault(false);
    setButtonVariant(lanButton_, ButtonVariant::text);
    connect(lanButton_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, in which case the button does nothing.
        if (becomeLanClient_)
            becomeLanClient_();
    });
    column->addWidget(lanButton_, 0, Qt::AlignLeft);

    createButton_->setAutoDefault(false);
    setButtonVariant(createButton_, ButtonVariant::filled);
    connect(createButton_, &QPushButton::clicked, this, &OwnerSetupPage::submit);
    connect(form_, &OwnerPinForm::submitRequested, this, &OwnerSetupPage::submit);
    column->addWidget(createButton_, 0, Qt::AlignRight);
    column->addStretch(1);
}

OwnerSetupPage::~OwnerSetupPage()
{
    // Covers a page destroyed during the job or the code dialog. It does nothing if the hold was
    // already released, but the callback must still be callable at this point.
    hold(false);
}

void OwnerSetupPage::setShopName(const std::optional<QString> &name)
{
    shopName_ = name;
}

void OwnerSetupPage::submit()
{
    // Enter in the form arrives here without passing through the disabled button, so the flag has
    // to be tested as well.
    if (running_)
        return;
    const bool started = form_->submit(
        this, staff_,
        [](StaffRepository &store, const QString &name, const QString &pin) {
            const auto owner = store.createFirstOwnerWithRecoveryCode(name, pin);
            // Read back within the same job, so the sign-in later needs no second trip to the
            // database.
            return Created {store.byId(owner.id), owner.recoveryCode};
        },
        [this](const Created &created) { showCode(created); },
        [this](std::exception_ptr error) {
            hold(false);
            setRunning(false);
            showErrorNotice(this, noticeTextFor(error));
        });
    if (!started)
        return;
    // Set only once a job has started; a refused form brings no callback that could release the
    // buttons or the hold.
    setRunning(true);
    hold(true);
}

void OwnerSetupPage::showCode(const Created &created)
{
    // The code dialog is modal and the page can vanish while it is open. The printer's name lookup
    // below uses the same guarded pointer and gives no name once the page is gone.
    const QPointer<OwnerSetupPage> self(this);
    showRecoveryCodeDialog(this, created.code, RecoveryKind::owner,
        recoverySheetPrinter(
            this, [self] { return self ? self->shopName_ : std::nullopt; }, staff_.clock));
    if (!self)
        return;
    // Signed in before the hold goes, so the router never shows the sign-in screen between.
    if (created.owner)
        session_.signIn(*created.owner);
    hold(false);
    setRunning(false);
}

void OwnerSetupPage::setRunning(bool running)
{
    running_ = running;
    createButton_->setEnabled(!running);
    // Locked too, so that the machine cannot be switched to a LAN client while the owner is being
    // created.
    lanButton_->setEnabled(!running);
}

void OwnerSetupPage::hold(bool held)
{
    // Only real changes reach the callback, so every true it receives is followed by at most one
    // false, however many paths release the hold.
    if (held == holding_)
        return;
    holding_ = held;
    if (setHold_)
        setHold_(held);
}
