#pragma once

#include "data/backup/backup_envelope.h"
#include "data/repositories/store_context.h"
#include "domain/audit_actions.h"

#include <QList>
#include <QString>

#include <optional>

// What this machine keeps to encrypt backups for the two recipients: the public key derived
// from the backup password with its salt and count, and the public key derived from the
// backup recovery code, as rows of the machine-local security store. Neither the password
// nor the code is stored, so the machine can encrypt every backup while only a person who
// knows the password or holds the printed code can open one. There is no way back to
// unencrypted backups once set up.
//
// Synchronous; run on the database worker. Deriving the password key takes PBKDF2 at the
// full count (well under a second), so setup, verifyPassword, changePassword and
// regenerateRecoveryCode must never run on the UI thread.
class BackupKeyRepository
{
public:
    static constexpr int kDefaultIterations = 600000;

    // `iterations` is the PBKDF2 count for new password keys; tests pass a lower one, since
    // every file carries its own count.
    explicit BackupKeyRepository(const StoreContext &ctx, int iterations = kDefaultIterations);

    // Whether both public keys are stored.
    bool isConfigured() const;

    // The password and recovery recipients for a new backup; empty (backups go unencrypted)
    // unless all four rows exist and the stored count parses.
    QList<BackupRecipient> recipients() const;

    // Turns encryption on with `password` and returns the new 26-symbol recovery code, to be
    // shown once. Needs `backup`. Refuses with AppException when already on ('Mã hóa sao lưu
    // đã được bật. Hãy dùng "Đổi mật khẩu".') or with the password rule's sentence. Writes
    // the password rows before the recovery row, so an interrupted setup leaves encryption
    // off and can simply run again. Audited as "backup_encryption_enabled".
    QString setup(const QString &password) const;

    // Whether `password` derives the stored password key; false without stored keys.
    bool verifyPassword(const QString &password) const;

    // Replaces the password key (new salt). Needs `backup`. Refuses with "Mật khẩu hiện tại
    // không đúng." or the password rule's sentence. The recovery key stays. Audited as
    // "backup_password_changed".
    void changePassword(const QString &current, const QString &newPassword) const;

    // Replaces the recovery key and returns the new code. Needs `backup`. Refuses with "Mật
    // khẩu không đúng.". The password key stays. Audited as "backup_recovery_regenerated".
    QString regenerateRecoveryCode(const QString &password) const;

private:
    std::optional<QString> get(const QString &key) const;
    void put(const QList<std::pair<QString, QString>> &entries) const;
    void writePassword(const QString &password) const;
    void writeRecovery(const QString &code) const;

    StoreContext ctx_;
    int iterations_;
};
