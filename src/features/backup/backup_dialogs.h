#pragma once

#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppServices;
class BackupContent;
class BackupKeyRepository;
class BackupService;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QAbstractButton;

// The text a backup screen shows for a failure: the sentence of an AppException, a
// BackupException or a DestinationException unchanged, anything else as "Lỗi: " and its
// description.
QString backupErrorText(std::exception_ptr error);

// What one field of a secret form checks when it is submitted.
enum class SecretKind {
    current, // an existing secret: must not be empty
    fresh, // a new backup password: the password rule
    confirm, // must repeat the field just before it
};

struct SecretField
{
    QString label;
    SecretKind kind;
};

// The form of the backup-password dialogs: hidden password fields, each checked on submit
// ("Vui lòng nhập.", the password rule, "Hai lần nhập không giống nhau.") and never trimmed.
// While the action works every field and button is disabled under a progress bar; a refusal
// shows in red under the fields with the texts kept, so the person can correct them.
class SecretFormDialog : public AppDialog
{
    Q_OBJECT

public:
    // Runs the action with the texts of all fields in order; it calls `done` with none on
    // success or with the message to show. Called on the UI thread.
    using Submit = std::function<void(
        const QStringList &texts, QWidget *context, std::function<void(std::optional<QString>)> done)>;

    SecretFormDialog(QWidget *parent, const QString &title, const QString &intro,
        QList<SecretField> fields, const QString &actionLabel, Submit submit);

    QLineEdit *field(int index) const { return edits_.at(index); }
    QPushButton *actionButton() const { return action_; }
    QString errorText() const;
    bool isBusy() const { return busy_; }

    void reject() override;

private:
    void go();
    void setBusy(bool busy);
    void showError(const std::optional<QString> &error);

    QList<SecretField> fields_;
    Submit submit_;
    QList<QLineEdit *> edits_;
    QList<QLabel *> fieldErrors_;
    QWidget *busyRow_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *action_;
    bool busy_ = false;
};

// Opening an encrypted backup with the backup password or the recovery code. Closes accepted
// with the opened content; a wrong secret shows as the field's error with the text kept.
class UnlockBackupDialog : public AppDialog
{
    Q_OBJECT

public:
    UnlockBackupDialog(QWidget *parent, const Jobs &jobs,
        std::shared_ptr<const BackupService> service, QString path);

    std::shared_ptr<const BackupContent> content() const { return content_; }
    QLineEdit *field() const { return field_; }
    QAbstractButton *passwordMode() const;
    QAbstractButton *recoveryMode() const;
    QPushButton *unlockButton() const { return unlock_; }
    QString errorText() const;
    bool isBusy() const { return busy_; }

    void reject() override;

private:
    void setRecoveryMode(bool recovery);
    void go();
    void setBusy(bool busy);

    Jobs jobs_;
    std::shared_ptr<const BackupService> service_;
    QString path_;
    std::shared_ptr<const BackupContent> content_;
    QAbstractButton *passwordButton_;
    QAbstractButton *recoveryButton_;
    QLabel *fieldLabel_;
    QLineEdit *field_;
    QLabel *error_;
    QProgressBar *progress_;
    QPushButton *cancel_;
    QPushButton *unlock_;
    bool recovery_ = false;
    bool busy_ = false;
};

// The changes of the backup keys behind the dialogs below. Each derives its password keys
// (PBKDF2 at the full count) on the background lane and writes on the database worker, reading
// the stored key there first where the password must be checked; so other database work, a LAN
// client's included, never waits for a derivation. `done` comes last, on the UI thread while
// `context` exists: none on success, else the refusal's text.
namespace backup_key_jobs {
using Answer = std::function<void(std::optional<QString> refusal)>;
// Switches encryption on with `password`; `onCode` gets the new recovery code before `done`.
void enable(const Jobs &jobs, QWidget *context, std::shared_ptr<BackupKeyRepository> keys,
    const QString &password, std::function<void(const QString &code)> onCode, Answer done);
void changePassword(const Jobs &jobs, QWidget *context, std::shared_ptr<BackupKeyRepository> keys,
    const QString &current, const QString &newPassword, Answer done);
// Makes a new recovery code once `password` is checked; `onCode` gets it before `done`.
void regenerateRecovery(const Jobs &jobs, QWidget *context,
    std::shared_ptr<BackupKeyRepository> keys, const QString &password,
    std::function<void(const QString &code)> onCode, Answer done);
} // namespace backup_key_jobs

// Switches backup encryption on: the password twice, then the new recovery code shown until
// the person ticked that they wrote it down. True when encryption is now on.
bool enableBackupEncryption(QWidget *parent, AppServices &services);
// True when the backup password was changed.
bool changeBackupPassword(QWidget *parent, AppServices &services);
// True when a new backup recovery code was made and shown.
bool regenerateBackupRecovery(QWidget *parent, AppServices &services);
// The opened content of the encrypted backup file at `path`, or null when cancelled.
std::shared_ptr<const BackupContent> unlockBackup(QWidget *parent, const Jobs &jobs,
    std::shared_ptr<const BackupService> service, const QString &path);
