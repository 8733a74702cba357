/*
 * Asks for backup secrets in modal forms and runs the key changes and the decryption behind them
 * off the UI thread. A form checks its fields, locks itself and hands the texts on; the answer is
 * either nothing, which closes the form, or a message, which unlocks it with the texts kept. The
 * key changes chain a background derivation to a database write, and two of them read the stored
 * key first. The flows at the end fetch the key store, run a form and, where a recovery code was
 * made, show it after the form has closed.
 */
#include "features/backup/backup_dialogs.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/backup/backup_destination.h"
#include "data/backup/backup_envelope.h"
#include "data/backup/backup_exception.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/db/tables/table_classes.h"
#include "domain/app_exception.h"
#include "features/auth/recovery_print.h"
#include "ui/chip.h"
#include "ui/modal_windows.h"
#include "ui/recovery_code_dialog.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFormWidth = 440;

const QString kBusyText = QStringLiteral("Đang xử lý, vui lòng chờ vài giây...");

QProgressBar *busyBar()
{
    auto *bar = new QProgressBar;
    // A range of 0 to 0 puts the bar in its moving state without a percentage; neither the
    // derivation nor the decryption reports how far it has come.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

// Gives the message for a field that fails its check, or nullopt when it passes. `before` is the
// text of the field above and matters only to a confirm field. The comparison is exact, so a
// trailing space in one of the two entries makes them differ.
std::optional<QString> checkField(const SecretField &field, const QString &text, const QString &before)
{
    switch (field.kind) {
    case SecretKind::current:
        // Only emptiness is checked here. Whether the secret is the right one comes out later,
        // when the key job compares it with the stored key and answers with a refusal.
        if (text.isEmpty())
            return QStringLiteral("Vui lòng nhập.");
        return std::nullopt;
    case SecretKind::fresh:
        return validateBackupPassword(text);
    case SecretKind::confirm:
        if (text != before)
            return QStringLiteral("Hai lần nhập không giống nhau.");
        return std::nullopt;
    }
    return std::nullopt;
}

PrintRecoverySheet sheetPrinter(QWidget *parent, AppServices &services)
{
    // The shop's name is looked up through a callback when the printer asks for it. That callback
    // holds `services` by reference, so the services must outlive the returned printer.
    return recoverySheetPrinter(
        parent,
        [&services]() -> std::optional<QString> {
            // A name is given only when the profile has a value and no error; a value that stands
            // beside an error is not used.
            const auto *profile = services.shopProfile();
            if (profile && profile->value() && !profile->error())
                return profile->value()->name;
            return std::nullopt;
        },
        services.clock());
}

// The flows below take a null result to mean that the store cannot be used, and return false
// before they open a dialog.
std::shared_ptr<BackupKeyRepository> keyStore(QWidget *parent, AppServices &services)
{
    return reachStore(parent, [&services] { return services.stores()->backupKeys(); });
}

// Derives on the background lane, then writes on the database worker, so PBKDF2 never holds
// the worker; the form hears the refusal of either step.
template<class Derive, class Write, class Then>
void deriveThenWrite(const Jobs &jobs, QWidget *context, Derive derive, Write write, Then then,
    backup_key_jobs::Answer done)
{
    // Both steps share this refusal. A failed derivation skips the write, and a failed write skips
    // `then`, so `done` hears one answer for each run.
    auto refused = [done](std::exception_ptr error) { done(backupErrorText(error)); };
    jobs.background(
        context, std::move(derive),
        [jobs, context, write = std::move(write), then = std::move(then), done, refused](
            const auto &derived) {
            // `derived` is captured by copy: the reference ends with this callback, while the
            // write runs later on the database worker.
            jobs.db(
                context, [write, derived] { return write(derived); },
                [then, done](auto &&result) {
                    // `then` must run before `done`. `done` closes the form, and the flow reads
                    // the recovery code as soon as exec() returns, so the code has to be in place
                    // by then.
                    then(std::forward<decltype(result)>(result));
                    done(std::nullopt);
                },
                refused);
        },
        refused);
}

// Reads the stored password key on the database worker, then goes on as deriveThenWrite.
template<class Derive, class Write, class Then>
void readDeriveWrite(const Jobs &jobs, QWidget *context, std::shared_ptr<BackupKeyRepository> keys,
    Derive derive, Write write, Then then, backup_key_jobs::Answer done)
{
    jobs.db(
        context, [keys] { return keys->passwordKey(); },
        [=](const std::optional<PasswordKey> &stored) {
            // The stored key is bound into a function without arguments, the shape deriveThenWrite
            // expects. It is copied, as the derivation runs on another thread after this callback
            // has returned.
            deriveThenWrite(
                jobs, context, [derive, stored] { return derive(stored); }, write, then, done);
        },
        [done](std::exception_ptr error) { done(backupErrorText(error)); });
}

} // namespace

QString backupErrorText(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is found out, so `error` must not be
    // null. The two backup exceptions bring their own sentence; the rest is left to noticeTextFor.
    try {
        std::rethrow_exception(error);
    } catch (const BackupException &e) {
        return e.message();
    } catch (const DestinationException &e) {
        return e.message();
    } catch (...) {
        return noticeTextFor(std::current_exception());
    }
}

// ---- SecretFormDialog

SecretFormDialog::SecretFormDialog(QWidget *parent, const QString &title, const QString &intro,
    QList<SecretField> fields, const QString &actionLabel, Submit submit)
    : AppDialog(parent, title, kFormWidth)
    , fields_(std::move(fields))
    , submit_(std::move(submit))
{
    setObjectName(QStringLiteral("secretFormDialog"));
    body()->addWidget(wrappedLabel(intro, TextRole::bodyMedium));
    // edits_ and fieldErrors_ grow by one entry for each field, so index i means the same field in
    // fields_, edits_ and fieldErrors_. go() relies on that when it checks and reports.
    for (const SecretField &field : fields_) {
        auto *label = new QLabel(field.label);
        auto *edit = new QLineEdit;
        edit->setEchoMode(QLineEdit::Password);
        // The label is not tied to the edit as its buddy, so a screen reader learns the field's
        // name from here.
        edit->setAccessibleName(field.label);
        auto *error = wrappedLabel(QString(), TextRole::error);
        error->hide();
        body()->addWidget(label);
        body()->addWidget(edit);
        body()->addWidget(error);
        edits_.append(edit);
        fieldErrors_.append(error);
    }
    busyRow_ = new QWidget;
    auto *busyColumn = new QVBoxLayout(busyRow_);
    busyColumn->setContentsMargins(0, 8, 0, 0);
    busyColumn->addWidget(busyBar());
    busyColumn->addWidget(wrappedLabel(kBusyText, TextRole::bodySmall));
    busyRow_->hide();
    body()->addWidget(busyRow_);
    error_ = wrappedLabel(QString(), TextRole::error);
    error_->setObjectName(QStringLiteral("formError"));
    error_->hide();
    body()->addWidget(error_);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    action_ = addButton(actionLabel, ButtonVariant::filled);
    connect(cancel_, &QPushButton::clicked, this, &SecretFormDialog::reject);
    connect(action_, &QPushButton::clicked, this, &SecretFormDialog::go);
    if (!edits_.isEmpty())
        setInitialFocus(edits_.first());
}

QString SecretFormDialog::errorText() const
{
    // For a label inside the form, isHidden() tells only whether it was hidden itself, while
    // isVisible() also needs the form on screen. A message set on a form that is not shown is
    // therefore still returned.
    return error_->isVisible() || !error_->isHidden() ? error_->text() : QString();
}

// QDialog sends Escape and the window's close button here as well. Ignoring them while busy keeps
// the form open until the running action has answered.
void SecretFormDialog::reject()
{
    if (!busy_)
        AppDialog::reject();
}

void SecretFormDialog::go()
{
    if (busy_)
        return;
    // The loop does not stop at the first problem: each field shows its own message in one pass,
    // and a field corrected since the last try loses its old one.
    bool valid = true;
    QStringList texts;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const QString text = edits_.at(i)->text();
        // Each field is given the text just above it. In the password change, field 2 (confirm) is
        // compared with field 1 (the new password), not with field 0 (the current one). The first
        // field has nothing above it and gets an empty string.
        const std::optional<QString> problem
            = checkField(fields_.at(i), text, i > 0 ? edits_.at(i - 1)->text() : QString());
        fieldErrors_.at(i)->setText(problem.value_or(QString()));
        fieldErrors_.at(i)->setVisible(problem.has_value());
        valid = valid && !problem;
        // The texts are kept exactly as typed and in field order, since the submit functions pick
        // them by index.
        texts.append(text);
    }
    if (!valid)
        return;
    // The form is locked before submit_ is called, so that an answer given at once finds it busy
    // and can unlock it; locking afterwards would undo that.
    setBusy(true);
    showError(std::nullopt);
    // The answer may come after the form is destroyed, so it holds a guarded pointer and does
    // nothing once the form is gone.
    const QPointer<SecretFormDialog> self(this);
    submit_(texts, this, [self](std::optional<QString> error) {
        if (!self)
            return;
        if (!error) {
            // Only the flag is cleared, because the form closes at once and its controls need not
            // be enabled again.
            self->busy_ = false;
            self->accept();
            return;
        }
        self->setBusy(false);
        self->showError(error);
    });
}

void SecretFormDialog::setBusy(bool busy)
{
    // The flag is what go() and reject() test; disabling the controls alone would not stop Escape.
    busy_ = busy;
    for (QLineEdit *edit : edits_)
        edit->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    action_->setEnabled(!busy);
    busyRow_->setVisible(busy);
}

void SecretFormDialog::showError(const std::optional<QString> &error)
{
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

// ---- UnlockBackupDialog

UnlockBackupDialog::UnlockBackupDialog(QWidget *parent, const Jobs &jobs,
    std::shared_ptr<const BackupService> service, QString path)
    : AppDialog(parent, QStringLiteral("Tệp sao lưu được mã hóa"), kFormWidth)
    , jobs_(jobs)
    , service_(std::move(service))
    , path_(std::move(path))
{
    setObjectName(QStringLiteral("unlockBackupDialog"));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    // A button group is exclusive by default, so choosing one chip releases the other.
    auto *group = new QButtonGroup(this);
    auto makeMode = [&](const QString &text) {
        auto *button = new Chip(text, Chip::Kind::choice);
        group->addButton(button);
        modes->addWidget(button);
        return button;
    };
    passwordButton_ = makeMode(QStringLiteral("Mật khẩu"));
    recoveryButton_ = makeMode(QStringLiteral("Mã khôi phục"));
    passwordButton_->setChecked(true);
    modes->addStretch(1);
    body()->addLayout(modes);
    // The chips are connected by clicked, not toggled: setRecoveryMode calls setChecked itself,
    // which does not emit clicked, so it cannot call itself again.
    connect(passwordButton_, &QAbstractButton::clicked, this, [this] { setRecoveryMode(false); });
    connect(recoveryButton_, &QAbstractButton::clicked, this, [this] { setRecoveryMode(true); });

    fieldLabel_ = new QLabel;
    field_ = new QLineEdit;
    body()->addWidget(fieldLabel_);
    body()->addWidget(field_);
    error_ = wrappedLabel(QString(), TextRole::error);
    // Caps the message at three lines plus 4 pixels; with a line spacing of 18 that is 3 * 18 + 4
    // = 58 pixels.
    error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * 3 + 4);
    error_->hide();
    body()->addWidget(error_);
    progress_ = busyBar();
    progress_->hide();
    body()->addWidget(progress_);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    unlock_ = addButton(QStringLiteral("Mở khóa"), ButtonVariant::filled);
    connect(cancel_, &QPushButton::clicked, this, &UnlockBackupDialog::reject);
    connect(unlock_, &QPushButton::clicked, this, &UnlockBackupDialog::go);
    // Sets the label, echo mode and input hints, which have no values before this call. It touches
    // both chips, the field and the error label, so it must come after all of them are made.
    setRecoveryMode(false);
    setInitialFocus(field_);
}

QAbstractButton *UnlockBackupDialog::passwordMode() const { return passwordButton_; }
QAbstractButton *UnlockBackupDialog::recoveryMode() const { return recoveryButton_; }

QString UnlockBackupDialog::errorText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

void UnlockBackupDialog::reject()
{
    if (!busy_)
        AppDialog::reject();
}

void UnlockBackupDialog::setRecoveryMode(bool recovery)
{
    recovery_ = recovery;
    passwordButton_->setChecked(!recovery);
    recoveryButton_->setChecked(recovery);
    fieldLabel_->setText(recovery ? QStringLiteral("Mã khôi phục sao lưu (26 ký tự)")
                                  : QStringLiteral("Mật khẩu sao lưu"));
    field_->setAccessibleName(fieldLabel_->text());
    field_->setEchoMode(recovery ? QLineEdit::Normal : QLineEdit::Password);
    // These hints steer on-screen keyboards. They do not convert what a hardware keyboard types,
    // so a recovery code may still arrive in lower case.
    field_->setInputMethodHints(recovery ? Qt::ImhUppercaseOnly : Qt::ImhHiddenText);
    // A text typed for one mode is not carried over to the other, where it would be tried as a
    // different kind of secret.
    field_->clear();
    error_->clear();
    error_->hide();
    field_->setFocus();
}

void UnlockBackupDialog::go()
{
    // An empty field is ignored without a message.
    if (busy_ || field_->text().isEmpty())
        return;
    setBusy(true);
    error_->hide();
    // The text and the mode are copied here because the job runs on another thread and must not
    // read widgets.
    const QString text = field_->text();
    const bool recovery = recovery_;
    // Opening the envelope derives the key (PBKDF2) and decrypts the whole file: background.
    jobs_.background(
        this,
        [service = service_, path = path_, text, recovery] {
            // Exactly one of the two secrets is passed: in password mode the text is the second
            // argument and the third is nullopt, in recovery mode the other way round.
            return recovery ? service->decrypt(path, std::nullopt, text)
                            : service->decrypt(path, text, std::nullopt);
        },
        [this](std::shared_ptr<const BackupContent> content) {
            // The content is stored before accept(), since unlockBackup reads it as soon as exec()
            // returns.
            content_ = std::move(content);
            busy_ = false;
            accept();
        },
        [this](std::exception_ptr error) {
            // The controls are enabled first, because a disabled field would not take the focus
            // that is given back to it below.
            setBusy(false);
            error_->setText(backupErrorText(error));
            error_->show();
            // Disabling the field while it worked sent the focus on to the buttons: bring it
            // back, so the next Enter tries the corrected secret instead of pressing "Hủy".
            field_->setFocus(Qt::OtherFocusReason);
        });
}

void UnlockBackupDialog::setBusy(bool busy)
{
    busy_ = busy;
    passwordButton_->setEnabled(!busy);
    recoveryButton_->setEnabled(!busy);
    field_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    unlock_->setEnabled(!busy);
    progress_->setVisible(busy);
}

// ---- The key changes

void backup_key_jobs::enable(const Jobs &jobs, QWidget *context,
    std::shared_ptr<BackupKeyRepository> keys, const QString &password,
    std::function<void(const QString &code)> onCode, Answer done)
{
    // No stored key is read, as there is no old password to check. What setup() returns is the
    // recovery code, and it goes straight to `onCode`.
    deriveThenWrite(
        jobs, context, [keys, password] { return keys->preparePassword(password); },
        [keys](const PasswordKey &prepared) { return keys->setup(prepared); }, std::move(onCode),
        std::move(done));
}

void backup_key_jobs::changePassword(const Jobs &jobs, QWidget *context,
    std::shared_ptr<BackupKeyRepository> keys, const QString &current, const QString &newPassword,
    Answer done)
{
    readDeriveWrite(
        jobs, context, keys,
        [keys, current, newPassword](const std::optional<PasswordKey> &stored) {
            return keys->preparePasswordChange(stored, current, newPassword);
        },
        [keys](const PasswordChange &change) {
            keys->changePassword(change);
            // deriveThenWrite hands the result of the write to `then`, so the write must return
            // something; the value is ignored there.
            return true;
        },
        [](bool) {}, std::move(done));
}

void backup_key_jobs::regenerateRecovery(const Jobs &jobs, QWidget *context,
    std::shared_ptr<BackupKeyRepository> keys, const QString &password,
    std::function<void(const QString &code)> onCode, Answer done)
{
    // The check of the password takes the place of the derivation. If it throws, the refusal goes
    // to `done` and no new code is made.
    readDeriveWrite(
        jobs, context, keys,
        [password](const std::optional<PasswordKey> &stored) {
            return BackupKeyRepository::confirmPassword(stored, password);
        },
        [keys](const PasswordKey &confirmed) { return keys->regenerateRecoveryCode(confirmed); },
        std::move(onCode), std::move(done));
}

// ---- The flows

bool enableBackupEncryption(QWidget *parent, AppServices &services)
{
    const std::shared_ptr<BackupKeyRepository> keys = keyStore(parent, services);
    if (!keys)
        return false;
    const QPointer<QWidget> screen(parent);
    // The code is shared between this function and the submit lambda: the job's callback fills it
    // while exec() is running, and it is read here afterwards.
    auto code = std::make_shared<QString>();
    ScopedDialog<SecretFormDialog> dialog(parent, QStringLiteral("Bật mã hóa tệp sao lưu"),
        QStringLiteral("Từ nay mọi bản sao lưu được MÃ HÓA bằng một khóa mà chỉ mật khẩu này (hoặc "
                       "mã khôi phục sao lưu) mở được. Máy này không lưu mật khẩu. NẾU MẤT CẢ HAI, "
                       "các bản sao KHÔNG THỂ mở lại — không ai (kể cả nhà phát triển) khôi phục "
                       "giúp được."),
        QList<SecretField> {{QStringLiteral("Mật khẩu sao lưu (≥ 10 ký tự)"), SecretKind::fresh},
            {QStringLiteral("Nhập lại mật khẩu"), SecretKind::confirm}},
        QStringLiteral("Bật mã hóa"),
        [jobs = services.jobs(), keys, code](
            const QStringList &texts, QWidget *context, auto done) {
            backup_key_jobs::enable(jobs, context, keys, texts.at(0),
                [code](const QString &made) { *code = made; }, done);
        });
    if (!dialog.exec() || code->isEmpty())
        return false;
    // Encryption is already on in the database at this point, so the change is announced and true
    // returned even when the screen is gone and the code cannot be shown.
    services.notifyBackupEncryptionChanged();
    if (screen)
        showRecoveryCodeDialog(screen, *code, RecoveryKind::backup, sheetPrinter(screen, services));
    return true;
}

bool changeBackupPassword(QWidget *parent, AppServices &services)
{
    const std::shared_ptr<BackupKeyRepository> keys = keyStore(parent, services);
    if (!keys)
        return false;
    ScopedDialog<SecretFormDialog> dialog(parent, QStringLiteral("Đổi mật khẩu sao lưu"),
        QStringLiteral("Chỉ áp dụng cho các bản sao lưu TỪ NAY. Bản cũ vẫn mở được bằng mật khẩu "
                       "cũ hoặc mã khôi phục."),
        QList<SecretField> {{QStringLiteral("Mật khẩu hiện tại"), SecretKind::current},
            {QStringLiteral("Mật khẩu mới (≥ 10 ký tự)"), SecretKind::fresh},
            {QStringLiteral("Nhập lại mật khẩu mới"), SecretKind::confirm}},
        QStringLiteral("Đổi mật khẩu"),
        [jobs = services.jobs(), keys](const QStringList &texts, QWidget *context, auto done) {
            backup_key_jobs::changePassword(jobs, context, keys, texts.at(0), texts.at(1), done);
        });
    // The form is accepted only when the job reported no refusal, so the result of exec() already
    // tells whether the password was changed.
    return dialog.exec();
}

bool regenerateBackupRecovery(QWidget *parent, AppServices &services)
{
    const std::shared_ptr<BackupKeyRepository> keys = keyStore(parent, services);
    if (!keys)
        return false;
    const QPointer<QWidget> screen(parent);
    auto code = std::make_shared<QString>();
    ScopedDialog<SecretFormDialog> dialog(parent, QStringLiteral("Tạo mã khôi phục sao lưu mới"),
        QStringLiteral("Áp dụng cho các bản sao lưu TỪ NAY; mã cũ vẫn mở được các bản cũ. Cần "
                       "nhập mật khẩu sao lưu."),
        QList<SecretField> {{QStringLiteral("Mật khẩu sao lưu"), SecretKind::current}},
        QStringLiteral("Tạo mã mới"),
        [jobs = services.jobs(), keys, code](
            const QStringList &texts, QWidget *context, auto done) {
            backup_key_jobs::regenerateRecovery(jobs, context, keys, texts.at(0),
                [code](const QString &made) { *code = made; }, done);
        });
    // A vanished screen gives false here, unlike in enableBackupEncryption, because true also
    // promises that the code was shown. Encryption stays on, so no change is announced.
    if (!dialog.exec() || code->isEmpty() || !screen)
        return false;
    showRecoveryCodeDialog(screen, *code, RecoveryKind::backup, sheetPrinter(screen, services));
    return true;
}

std::shared_ptr<const BackupContent> unlockBackup(QWidget *parent, const Jobs &jobs,
    std::shared_ptr<const BackupService> service, const QString &path)
{
    ScopedDialog<UnlockBackupDialog> dialog(parent, jobs, std::move(service), path);
    if (!dialog.exec())
        return nullptr;
    // The shared pointer is copied out before the dialog is destroyed, so the content outlives it.
    return dialog->content();
}
