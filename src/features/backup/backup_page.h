#pragma once

#include "ui/app_dialog.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class BackupCard;
class BackupService;
class QCheckBox;
class QLineEdit;
class QPushButton;
class Router;
struct BackupFile;
struct BackupPreview;
struct SaveRequest;
class LabelSet;

// "Sao lưu và khôi phục": backup encryption, automatic backups, saving a backup file,
// restoring one after a preview and a tick, and wiping the business data after typing "XÓA".
// On a LAN client only a note that this is done on the host. Every step that reads or writes
// the data runs on the database worker, packing and encryption in the background; while an
// action runs its buttons are disabled and a notice says what is happening.
class BackupPage : public QWidget
{
    Q_OBJECT

public:
    BackupPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~BackupPage() override;

    // The three actions of the cards.
    void backup();
    void restore();
    void wipe();

    BackupCard *encryptionCard() const { return encryption_; }
    BackupCard *backupCard() const { return backupCard_; }

private:
    void buildCards(QWidget *body);
    void readEncryption();
    void showEncryption();
    void readLastBackup();
    void setBusy(bool busy);
    void say(const QString &text);
    void sayError(const QString &text);
    // Asks where to save a backup just made and copies it there in the background.
    // The save of a new backup, from the read of the data to its record.
    SaveRequest backupSave(std::shared_ptr<const BackupService> service);
    void restorePreview(std::shared_ptr<const BackupService> service, const BackupPreview &preview);

    AppServices &services_;
    BackupCard *encryption_ = nullptr;
    BackupCard *backupCard_ = nullptr;
    QList<QPushButton *> actionButtons_;
    std::optional<bool> encrypted_;
    // The form the encryption card's buttons show (on or off), so they are made anew only
    // when it changes: a button made anew takes the focus and the Tab place of nothing.
    std::optional<bool> shownEncrypted_;
    bool busy_ = false;
};

// The restore confirmation: what the file holds, a warning and a tick box that enables
// "Khôi phục".
class RestoreDialog : public AppDialog
{
    Q_OBJECT

public:
    RestoreDialog(QWidget *parent, const BackupPreview &preview, const LabelSet &labels);

    QCheckBox *understood() const { return understood_; }
    QPushButton *restoreButton() const { return restore_; }

private:
    QCheckBox *understood_;
    QPushButton *restore_;
};

// The wipe confirmation: "Xóa vĩnh viễn" only while the field reads "XÓA" (trimmed, in any
// case).
class WipeDialog : public AppDialog
{
    Q_OBJECT

public:
    WipeDialog(QWidget *parent, const LabelSet &labels);

    QLineEdit *field() const { return field_; }
    QPushButton *wipeButton() const { return wipe_; }

    // Whether `typed` confirms the wipe: NFC, trimmed and upper-cased it is "XÓA".
    static bool confirms(const QString &typed);

private:
    QLineEdit *field_;
    QPushButton *wipe_;
};
