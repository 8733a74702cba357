/*
 * Exercises the keys behind encrypted backups against a temporary database. Setup turns a password
 * and a generated recovery code into four rows of security_secrets, and those rows supply the
 * recipients a backup is encrypted for. The tests read the rows directly as well as through the
 * repository, so a refused call can be shown to have changed nothing. Setup has to run before a
 * password can be verified or changed, and each later change affects only files encrypted after
 * it.
 */
#include "backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "domain/pin.h"

namespace {
const QString kPassword = vn("mật khẩu sao lưu 1");

// Reads the row with plain SQL, past the repository. A missing row gives nullopt, so callers that
// dereference the result rely on the row being there.
std::optional<QString> secret(AppDatabase &db, const char *key)
{
    const auto rows = db.select(vn("SELECT value FROM security_secrets WHERE key = ?1"), {vn(key)}).rows;
    if (rows.isEmpty())
        return std::nullopt;
    return std::get<QString>(rows.at(0).at(0));
}
} // namespace

class BackupKeysTest : public BackupTest
{
protected:
    // Joins the four rows in a fixed order with "-" for a missing one, so an empty table gives
    // "-|-|-|-|" and one comparison shows a row added, removed or altered.
    QString keyRows()
    {
        QString out;
        for (const char *k : {"bk_pw_pub", "bk_pw_salt", "bk_pw_iter", "bk_rec_pub"})
            out += secret(db.db(), k).value_or(vn("-")) + vn("|");
        return out;
    }
    // The recipients are read at the moment of the call, so the file opens with the secrets in
    // force then, whatever changes later.
    QByteArray encryptedFor(const QByteArray &content)
    {
        return encryptBackup(content, keys.recipients(), vn("1.1.0"), clock.now(), 7);
    }
};

TEST_F(BackupKeysTest, SetupStoresOnlyPublicDataAndRefusesASecondTime)
{
    EXPECT_FALSE(keys.isConfigured());
    EXPECT_TRUE(keys.recipients().isEmpty());
    EXPECT_EQ(backupMessageOf([&] { keys.setup(vn("ngắn")); }),
              vn("AppException: Mật khẩu sao lưu phải có ít nhất 10 ký tự."));
    EXPECT_FALSE(keys.isConfigured());

    const QString code = keys.setup(kPassword);
    EXPECT_TRUE(pin::normalizeRecoveryCode(code, kBackupRecoveryCodeLength));
    EXPECT_EQ(code.size(), 26 + 6);
    EXPECT_TRUE(keys.isConfigured());
    EXPECT_EQ(secret(db.db(), "bk_pw_iter"), vn("1000"));
    // The salt is stored as base64 text; decoded, it is 16 bytes.
    EXPECT_EQ(QByteArray::fromBase64(secret(db.db(), "bk_pw_salt")->toLatin1()).size(), 16);
    // Used twice: to show that neither secret is stored in clear, and below to show that the
    // refused second setup left the rows alone.
    const QString rows = keyRows();
    EXPECT_FALSE(rows.contains(kPassword));
    EXPECT_FALSE(rows.contains(code));
    const auto recipients = keys.recipients();
    ASSERT_EQ(recipients.size(), 2);
    EXPECT_EQ(recipients.at(0).id, vn("password"));
    EXPECT_EQ(recipients.at(0).iterations, 1000);
    EXPECT_EQ(recipients.at(1).id, vn("recovery"));
    EXPECT_FALSE(recipients.at(1).salt);

    const QByteArray file = encryptedFor("nội dung");
    EXPECT_EQ(decryptBackupWithPassword(file, kPassword), "nội dung");
    // Either secret opens the file on its own, and the code is accepted in lower case too.
    EXPECT_EQ(decryptBackupWithRecoveryCode(file, code.toLower()), "nội dung");

    EXPECT_EQ(backupMessageOf([&] { keys.setup(vn("mật khẩu khác 12345")); }),
              vn("AppException: Mã hóa sao lưu đã được bật. Hãy dùng \"Đổi mật khẩu\"."));
    EXPECT_EQ(keyRows(), rows);
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action = 'backup_encryption_enabled'"), 1);
}

TEST_F(BackupKeysTest, RecipientsNeedAllFourRowsAndACount)
{
    keys.setup(kPassword);
    // Each round puts its row back before the next, so exactly one of the four is missing at a
    // time.
    for (const char *key : {"bk_pw_pub", "bk_pw_salt", "bk_pw_iter", "bk_rec_pub"}) {
        const QString value = *secret(db.db(), key);
        sql("DELETE FROM security_secrets WHERE key = ?1", {vn(key)});
        EXPECT_TRUE(keys.recipients().isEmpty()) << key;
        sql("INSERT INTO security_secrets (key, value) VALUES (?1, ?2)", {vn(key), value});
    }
    // An iteration count that is not a number counts as no usable key: the list is empty and the
    // password check answers false instead of throwing.
    sql("UPDATE security_secrets SET value = 'nhiều' WHERE key = 'bk_pw_iter'");
    EXPECT_TRUE(keys.recipients().isEmpty());
    EXPECT_FALSE(keys.verifyPassword(kPassword));
}

TEST_F(BackupKeysTest, ChangingOneSecretKeepsTheOtherAndOldFilesOpen)
{
    // With nothing set up, a check answers false and a change is refused with the same message as
    // a wrong password.
    EXPECT_FALSE(keys.verifyPassword(kPassword));
    EXPECT_EQ(backupMessageOf([&] { keys.changePassword(kPassword, vn("mật khẩu mới 2026")); }),
              vn("AppException: Mật khẩu hiện tại không đúng."));

    const QString firstCode = keys.setup(kPassword);
    const QByteArray before = encryptedFor("cũ");
    const QString recoveryPub = *secret(db.db(), "bk_rec_pub");
    const QString passwordPub = *secret(db.db(), "bk_pw_pub");
    const QString salt = *secret(db.db(), "bk_pw_salt");

    EXPECT_EQ(backupMessageOf([&] { keys.changePassword(vn("sai mật khẩu 99"), vn("mật khẩu mới 2026")); }),
              vn("AppException: Mật khẩu hiện tại không đúng."));
    // Twelve characters pass the minimum of 10, and the current password is right, so the refusal
    // comes from the repeated letter alone.
    EXPECT_EQ(backupMessageOf([&] { keys.changePassword(kPassword, vn("aaaaaaaaaaaa")); }),
              vn("AppException: Mật khẩu quá đơn giản, hãy dùng nhiều ký tự khác nhau."));
    keys.changePassword(kPassword, vn("mật khẩu mới 2026"));
    EXPECT_EQ(*secret(db.db(), "bk_rec_pub"), recoveryPub);
    // A password change draws a new salt but leaves the recovery key, so the recovery code already
    // handed out stays valid.
    EXPECT_NE(*secret(db.db(), "bk_pw_salt"), salt);
    EXPECT_TRUE(keys.verifyPassword(vn("mật khẩu mới 2026")));
    EXPECT_FALSE(keys.verifyPassword(kPassword));
    // The old password still opens the old file although the stored salt has changed: decryption
    // takes only the file and the password, not the database.
    EXPECT_EQ(decryptBackupWithPassword(before, kPassword), "cũ");

    EXPECT_EQ(backupMessageOf([&] { keys.regenerateRecoveryCode(kPassword); }),
              vn("AppException: Mật khẩu không đúng."));
    const QString pwRows = *secret(db.db(), "bk_pw_pub") + *secret(db.db(), "bk_pw_salt") + *secret(db.db(), "bk_pw_iter");
    const QString secondCode = keys.regenerateRecoveryCode(vn("mật khẩu mới 2026"));
    EXPECT_NE(secondCode, firstCode);
    EXPECT_NE(*secret(db.db(), "bk_rec_pub"), recoveryPub);
    EXPECT_EQ(*secret(db.db(), "bk_pw_pub") + *secret(db.db(), "bk_pw_salt") + *secret(db.db(), "bk_pw_iter"), pwRows);
    EXPECT_EQ(decryptBackupWithRecoveryCode(before, firstCode), "cũ");
    const QByteArray after = encryptedFor("mới");
    EXPECT_EQ(decryptBackupWithRecoveryCode(after, secondCode), "mới");
    // New files are encrypted for the current recovery key only, so the replaced code fails here
    // while it still opens the earlier file.
    EXPECT_THROW(decryptBackupWithRecoveryCode(after, firstCode), BackupException);
    EXPECT_NE(passwordPub, *secret(db.db(), "bk_pw_pub"));

    // One password change and one new code; the four refused attempts add no such row.
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action IN "
                     "('backup_password_changed', 'backup_recovery_regenerated')"), 2);
}

TEST_F(BackupKeysTest, SamePasswordOnTwoMachinesGivesDifferentKeysAndOnlyTheOwnerSetsUp)
{
    TempDatabase other;
    BackupKeyRepository otherKeys(StoreContext(other.db(), clock.clock(), session.actorFn()), 1000);
    keys.setup(kPassword);
    otherKeys.setup(kPassword);
    EXPECT_NE(secret(db.db(), "bk_pw_salt"), secret(other.db(), "bk_pw_salt"));
    EXPECT_NE(secret(db.db(), "bk_pw_pub"), secret(other.db(), "bk_pw_pub"));

    TempDatabase third;
    BackupKeyRepository thirdKeys(StoreContext(third.db(), clock.clock(), session.actorFn()), 1000);
    // All the repositories ask this one session who is acting, so the manager signs in only after
    // the owner's setups. The third database has no keys yet, which leaves the role as the reason
    // for the refusal.
    session.signIn(Actor(2, vn("Lan"), StaffRole::manager));
    EXPECT_EQ(backupMessageOf([&] { thirdKeys.setup(kPassword); }),
              vn("AppException: Bạn không có quyền thực hiện thao tác này."));
    EXPECT_FALSE(thirdKeys.isConfigured());
}

TEST_F(BackupKeysTest, AnInterruptedSetupLeavesEncryptionOffAndCanRunAgain)
{
    // A setup that stopped after the password rows: the recovery key is missing.
    sql("INSERT INTO security_secrets (key, value) VALUES ('bk_pw_pub', 'AAAA'), "
        "('bk_pw_salt', 'AAAA'), ('bk_pw_iter', '1000')");
    EXPECT_FALSE(keys.isConfigured());
    EXPECT_TRUE(keys.recipients().isEmpty());
    const QString code = keys.setup(kPassword);
    EXPECT_TRUE(keys.isConfigured());
    // Setup has to overwrite the leftover rows; keeping them would pair the new password with a
    // key it does not derive.
    EXPECT_NE(secret(db.db(), "bk_pw_pub"), vn("AAAA"));
    EXPECT_TRUE(keys.verifyPassword(kPassword));
    EXPECT_EQ(decryptBackupWithRecoveryCode(encryptedFor("c"), code), "c");
}

TEST_F(BackupKeysTest, AChangeCheckedAgainstAKeyReplacedMeanwhileIsRefused)
{
    EXPECT_EQ(backupMessageOf([&] { keys.preparePasswordChange(keys.passwordKey(), kPassword, vn("mật khẩu mới 2026")); }),
              vn("AppException: Mật khẩu hiện tại không đúng."));
    keys.setup(kPassword);
    const std::optional<PasswordKey> stored = keys.passwordKey();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(BackupKeyRepository::derives(*stored, kPassword));
    // Checked and derived off the worker, then the key changes before they are written.
    const PasswordChange change = keys.preparePasswordChange(stored, kPassword, vn("mật khẩu mới 2026"));
    // The confirmation holds the key the password was checked against, so the later write can
    // compare it with the one stored by then.
    const PasswordKey confirmed = BackupKeyRepository::confirmPassword(stored, kPassword);
    keys.changePassword(kPassword, vn("mật khẩu khác 2027"));
    const QString rows = keyRows();
    // The password was right when it was checked. The write is refused because the stored key is
    // no longer the one checked; otherwise this stale change would undo the newer password.
    EXPECT_EQ(backupMessageOf([&] { keys.changePassword(change); }),
              vn("AppException: Mật khẩu hiện tại không đúng."));
    EXPECT_EQ(backupMessageOf([&] { keys.regenerateRecoveryCode(confirmed); }),
              vn("AppException: Mật khẩu không đúng."));
    EXPECT_EQ(keyRows(), rows);
    // Only the direct change in between is logged, not the two refused writes.
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action IN "
                     "('backup_password_changed', 'backup_recovery_regenerated')"), 1);
}
