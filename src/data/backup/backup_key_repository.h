#pragma once

#include "data/backup/backup_envelope.h"
#include "data/repositories/store_context.h"
#include "domain/audit_actions.h"

#include <QList>
#include <QString>

#include <optional>

// A password key as stored: the public key derived from the backup password (Base64, as
// stored), its salt and its PBKDF2 count. Neither the password nor the private key is kept.
struct PasswordKey
{
    QString publicKey;
    QByteArray salt;
    int iterations = 0;

    friend bool operator==(const PasswordKey &, const PasswordKey &) = default;
};

// What a password change writes, prepared off the database worker: the stored key the current
// password was checked against, and the new key.
struct PasswordChange
{
    PasswordKey current;
    PasswordKey fresh;
};

// What this machine keeps to encrypt backups for the two recipients: the public key derived
// from the backup password with its salt and count, and the public key derived from the
// backup recovery code, as rows of the machine-local security store. Neither the password
// nor the code is stored, so the machine can encrypt every backup while only a person who
// knows the password or holds the printed code can open one. There is no way back to
// unencrypted backups once set up.
//
// Deriving a password key takes PBKDF2 at the full count (a good part of a second), and every
// other database job (a LAN client's statements included) would wait behind it. So each change
// runs in steps: read the stored key on the database worker (passwordKey), derive on the
// background lane (the prepare… methods, which touch no database), then write on the database
// worker (setup, changePassword, regenerateRecoveryCode with what was prepared); the writes
// check that the stored key is still the one checked. The one-call forms do all steps on the
// calling thread, for tests and tools; none of it may run on the UI thread.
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

    // The stored password key; none unless its three rows exist and parse.
    std::optional<PasswordKey> passwordKey() const;

    // ---- Deriving: no database, any thread but the UI's; slow.

    // A new key for `password` with a new salt at this store's count. Refuses with the
    // password rule's sentence.
    PasswordKey preparePassword(const QString &password) const;
    // Checks `current` against `stored` (refusing "Mật khẩu hiện tại không đúng." when it does
    // not derive it, or nothing is stored), then prepares `newPassword` as preparePassword does.
    PasswordChange preparePasswordChange(
        const std::optional<PasswordKey> &stored, const QString &current, const QString &newPassword) const;
    // `stored` when `password` derives it; refuses "Mật khẩu không đúng." otherwise.
    static PasswordKey confirmPassword(const std::optional<PasswordKey> &stored, const QString &password);
    // Whether `password` derives `key`; false for a key with a count below 1.
    static bool derives(const PasswordKey &key, const QString &password);

    // ---- Writing: database worker, quick.

    // Turns encryption on with the prepared password key and returns the new 26-symbol
    // recovery code, to be shown once. Needs `backup`. Refuses with AppException when already
    // on ('Mã hóa sao lưu đã được bật. Hãy dùng "Đổi mật khẩu".'). Writes the password rows
    // before the recovery row, so an interrupted setup leaves encryption off and can simply
    // run again. Audited as "backup_encryption_enabled".
    QString setup(const PasswordKey &prepared) const;

    // Replaces the password key (new salt). Needs `backup`. Refuses with "Mật khẩu hiện tại
    // không đúng." when the stored key is no longer the one checked. The recovery key stays.
    // Audited as "backup_password_changed".
    void changePassword(const PasswordChange &change) const;

    // Replaces the recovery key and returns the new code. Needs `backup`. Refuses with "Mật
    // khẩu không đúng." when the stored key is no longer `confirmed`. The password key stays.
    // Audited as "backup_recovery_regenerated".
    QString regenerateRecoveryCode(const PasswordKey &confirmed) const;

    // ---- All steps in one call on the calling thread (tests, tools).

    QString setup(const QString &password) const;
    // Whether `password` derives the stored password key; false without stored keys.
    bool verifyPassword(const QString &password) const;
    void changePassword(const QString &current, const QString &newPassword) const;
    QString regenerateRecoveryCode(const QString &password) const;

private:
    std::optional<QString> get(const QString &key) const;
    void put(const QList<std::pair<QString, QString>> &entries) const;
    void writePassword(const PasswordKey &key) const;
    // Makes a new recovery code, stores its public key (the code itself is never stored) and
    // returns it, for the person to write down.
    QString writeNewRecoveryCode() const;

    StoreContext ctx_;
    int iterations_;
};
