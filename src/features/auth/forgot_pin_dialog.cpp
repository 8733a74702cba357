/*
 * Resets an owner's PIN from a recovery code, in a dialog that stays open until the store accepts
 * the code. The constructor shows either a fixed name or a choice of owners, and submit() hands
 * the chosen id, the code and the new PIN to OwnerPinForm, which validates them and starts the
 * database job. While that job runs, running_ blocks both a second submit and closing. On success
 * the next code is stored before accept(), so the caller can read it as soon as exec() returns.
 */
#include "features/auth/forgot_pin_dialog.h"

#include "ui/theme.h"
#include "data/repositories/staff_repository.h"
#include "ui/app_icons.h"
#include "features/auth/owner_pin_form.h"
#include "ui/notice_host.h"
#include "ui/run_guarded.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *errorLabel()
{
    // Plain text keeps characters such as < from being read as markup, and the label starts hidden
    // because there is no error yet.
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextRole(label, TextRole::error);
    label->hide();
    return label;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::caption);
    return label;
}

const QString kWrongCode = QStringLiteral("Mã khôi phục không đúng, hoặc đã được dùng rồi.");

} // namespace

ForgotPinDialog::ForgotPinDialog(QWidget *parent, const QList<StaffUser> &owners, StaffAccess staff)
    : AppDialog(parent, QStringLiteral("Đặt lại PIN của Chủ"), 420)
    , owners_(owners)
    , staff_(std::move(staff))
    , form_(new OwnerPinForm(QStringLiteral("Mã khôi phục (24 ký tự)"),
          QStringLiteral("Nhập mã khôi phục."), QStringLiteral("PIN mới")))
    , error_(errorLabel())
{
    setObjectName(QStringLiteral("forgotPinDialog"));
    // A single owner needs no choice, so ownerChoice_ stays null and chosenOwnerId() takes the
    // first list entry instead. Otherwise the combo box carries each owner's id as item data,
    // which keeps owners with the same display name apart.
    if (owners_.size() == 1) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel;
        icon->setPixmap(appIconPixmap(AppIcon::person, 24, QColor(scheme::onSurfaceVariant)));
        row->addWidget(icon);
        auto *name = new QLabel(owners_.first().displayName);
        name->setObjectName(QStringLiteral("ownerName"));
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name, 1);
        body()->addLayout(row);
    } else {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        ownerChoice_ = new QComboBox;
        ownerChoice_->setObjectName(QStringLiteral("ownerChoice"));
        for (const StaffUser &owner : owners_)
            ownerChoice_->addItem(owner.displayName, owner.id);
        QLabel *label = caption(QStringLiteral("Tài khoản Chủ"));
        label->setBuddy(ownerChoice_);
        box->addWidget(label);
        box->addWidget(ownerChoice_);
        body()->addLayout(box);
    }

    QLineEdit *code = form_->lineEdit();
    code->setObjectName(QStringLiteral("recoveryCodeField"));
    code->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"));
    code->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    body()->addWidget(form_);
    setInitialFocus(code);

    error_->setObjectName(QStringLiteral("forgotError"));
    body()->addWidget(error_);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    connect(cancel_, &QPushButton::clicked, this, &ForgotPinDialog::reject);
    submit_ = addButton(QStringLiteral("Đặt lại PIN"), ButtonVariant::filled);
    connect(submit_, &QPushButton::clicked, this, &ForgotPinDialog::submit);
}

QString ForgotPinDialog::errorText() const
{
    // isHidden() reports only the label's own flag, so the text is right even while the dialog
    // itself is not on screen; isVisible() would then be false.
    return error_->isHidden() ? QString() : error_->text();
}

void ForgotPinDialog::reject()
{
    // QDialog sends Escape and the window's close button through reject() too, so this one test
    // covers them along with the cancel button.
    if (!running_)
        AppDialog::reject();
}

qint64 ForgotPinDialog::chosenOwnerId() const
{
    return ownerChoice_ ? ownerChoice_->currentData().toLongLong() : owners_.first().id;
}

void ForgotPinDialog::submit()
{
    if (running_)
        return;
    setError({});
    // Read on the UI thread before the job starts, since the worker must not query the combo box.
    const qint64 ownerId = chosenOwnerId();
    const bool started = form_->submit(
        this, staff_,
        [ownerId](StaffRepository &store, const QString &code, const QString &pin) {
            return store.resetOwnerPinWithRecoveryCode(ownerId, code, pin);
        },
        [this](const std::optional<QString> &next) {
            setRunning(false);
            if (!next) {
                setError(kWrongCode);
                return;
            }
            // Must precede accept(), which ends exec() and lets the caller fetch the code.
            nextCode_ = *next;
            accept();
        },
        [this](std::exception_ptr failure) {
            showErrorNotice(this, noticeTextFor(failure));
            setRunning(false);
            setError(kWrongCode);
        });
    // A form that was refused starts no job and so brings no callback to unlock the dialog, hence
    // the lock only after a real start. The order counts on callbacks arriving after submit() has
    // returned; one run inside it would have its unlocking undone here.
    if (started)
        setRunning(true);
}

void ForgotPinDialog::setRunning(bool running)
{
    running_ = running;
    submit_->setEnabled(!running);
    cancel_->setEnabled(!running);
}

void ForgotPinDialog::setError(const QString &text)
{
    error_->setText(text);
    // An empty text hides the line, which is how submit() clears the previous error.
    error_->setVisible(!text.isEmpty());
}
