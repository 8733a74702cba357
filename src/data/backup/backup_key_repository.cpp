/*
 * Stores and checks the public keys that backups are encrypted to, as text rows of the
 * security_secrets table. Passwords become keys in preparePassword and are checked by deriving
 * again in derives; get and put do the table access. A change flows from passwordKey through a
 * derivation to a writing method, which reads the stored key again and refuses if it differs from
 * the one checked. The overloads taking plain passwords chain these same steps, so the rules live
 * in one place.
 */
#include "data/backup/backup_key_repository.h"

#include "data/backup/backup_io.h"

#include "data/db/app_database.h"
#include "domain/app_exception.h"
#include "domain/permission.h"
#include "domain/pin.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

// Row names in the table. Renaming one would hide what an existing store already holds, and
// recipients would then return an empty list.
const QString kPub = QStringLiteral("bk_pw_pub");
const QString kSalt = QStringLiteral("bk_pw_salt");
const QString kIter = QStringLiteral("bk_pw_iter");
const QString kRecPub = QStringLiteral("bk_rec_pub");
constexpr int kSaltBytes = 16;
const QString kWrongCurrentPassword = QStringLiteral("Mật khẩu hiện tại không đúng.");
const QString kWrongPassword = QStringLiteral("Mật khẩu không đúng.");
const QString kAlreadyOn = QStringLiteral("Mã hóa sao lưu đã được bật. Hãy dùng \"Đổi mật khẩu\".");

QByteArray newSalt()
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The buffer starts uninitialised, so a failed fill must not go on; backupLibraryFailed does
    // not return, which keeps such a salt from being used.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        backupLibraryFailed("secure random generator failed");
    return salt;
}

std::optional<QByteArray> fromBase64(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Decoding stops at the first bad character, so a damaged row counts as missing instead of
    // giving a different key or salt.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<int> parseCount(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text that is not a number, or is too large for int, gives none. Zero and negative counts
    // pass here and are turned down in derives.
    const int count = text->toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

bool sameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The sizes are compared first because CRYPTO_memcmp reads the same length from both sides.
    // Its running time does not depend on where the bytes differ.
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

} // namespace

BackupKeyRepository::BackupKeyRepository(const StoreContext &ctx, int iterations)
    : ctx_(ctx)
    , iterations_(iterations)
{
}

// A missing row and a value that is not text both give none. The first row is enough, since the
// upsert in put relies on "key" being unique.
std::optional<QString> BackupKeyRepository::get(const QString &key) const
{
    const SqlResult result = ctx_.db().select(
        QStringLiteral("SELECT \"value\" FROM \"security_secrets\" WHERE \"key\" = ?1"), {key});
    if (result.rows.isEmpty())
        return std::nullopt;
    const SqlValue &value = result.rows.first().first();
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

// Inserts or overwrites one row per statement, in list order; rows not listed stay as they are.
void BackupKeyRepository::put(const QList<std::pair<QString, QString>> &entries) const
{
    for (const auto &[key, value] : entries)
        ctx_.db().execute(QStringLiteral("INSERT INTO \"security_secrets\" (\"key\", \"value\") "
                                         "VALUES (?1, ?2) ON CONFLICT(\"key\") DO UPDATE SET "
                                         "\"value\" = excluded.\"value\""),
                          {key, value});
}

// Checks that the two rows hold text, without decoding them; recipients does the decoding.
bool BackupKeyRepository::isConfigured() const { return get(kPub) && get(kRecPub); }

QList<BackupRecipient> BackupKeyRepository::recipients() const
{
    const auto pub = fromBase64(get(kPub));
    const auto salt = fromBase64(get(kSalt));
    const auto count = parseCount(get(kIter));
    const auto recovery = fromBase64(get(kRecPub));
    // All or nothing: one unreadable row empties the whole list, so a backup is not made for just
    // one of the two recipients.
    if (!pub || !salt || !count || !recovery)
        return {};
    return {
        BackupRecipient {kPasswordRecipient, *pub, *salt, *count},
        BackupRecipient {kRecoveryRecipient, *recovery, std::nullopt, std::nullopt},
    };
}

std::optional<PasswordKey> BackupKeyRepository::passwordKey() const
{
    // The public key stays in Base64 here, unlike in recipients, because derives and the writing
    // methods compare it as text.
    const auto pub = get(kPub);
    const auto salt = fromBase64(get(kSalt));
    const auto count = parseCount(get(kIter));
    if (!pub || !salt || !count)
        return std::nullopt;
    return PasswordKey {*pub, *salt, *count};
}

// ---- Deriving

PasswordKey BackupKeyRepository::preparePassword(const QString &password) const
{
    // Runs before the salt and the slow derivation, so a refused password costs neither.
    if (const auto problem = validateBackupPassword(password))
        throw AppException(*problem);
    const QByteArray salt = newSalt();
    const BackupKeyPair keys = passwordKeyPair(password, salt, iterations_);
    // The count recorded must be the one just used, or derives would later arrive at a different
    // key. The private half is dropped here.
    return PasswordKey {QString::fromLatin1(publicKeyOf(keys).toBase64()), salt, iterations_};
}

PasswordChange BackupKeyRepository::preparePasswordChange(const std::optional<PasswordKey> &stored,
    const QString &current, const QString &newPassword) const
{
    // The current password is checked first, so when both are bad the person hears about the
    // current one. Success costs two derivations.
    if (!stored || !derives(*stored, current))
        throw AppException(kWrongCurrentPassword);
    return PasswordChange {*stored, preparePassword(newPassword)};
}

PasswordKey BackupKeyRepository::confirmPassword(
    const std::optional<PasswordKey> &stored, const QString &password)
{
    if (!stored || !derives(*stored, password))
        throw AppException(kWrongPassword);
    // Hands back the key that was checked, so regenerateRecoveryCode can compare it with the
    // stored one at the time of writing.
    return *stored;
}

bool BackupKeyRepository::derives(const PasswordKey &key, const QString &password)
{
    if (key.iterations < 1)
        return false;
    // Uses the key's own salt and count, not iterations_: a key stored with 100000 is checked with
    // 100000 even when new keys take 600000.
    const QByteArray derived
        = publicKeyOf(passwordKeyPair(password, key.salt, key.iterations)).toBase64();
    return sameText(QString::fromLatin1(derived), key.publicKey);
}

// ---- Writing

QString BackupKeyRepository::setup(const PasswordKey &prepared) const
{
    ctx_.require(Permission::backup);
    if (isConfigured())
        throw AppException(kAlreadyOn);
    writePassword(prepared);
    const QString code = writeNewRecoveryCode();
    // Audited after the writes, so a write that throws leaves no entry saying encryption was
    // enabled.
    ctx_.audit(AuditAction::backupEncryptionEnabled);
    return code;
}

void BackupKeyRepository::changePassword(const PasswordChange &change) const
{
    ctx_.require(Permission::backup);
    // The key checked off the worker must still be the one stored.
    if (passwordKey() != change.current)
        throw AppException(kWrongCurrentPassword);
    writePassword(change.fresh);
    ctx_.audit(AuditAction::backupPasswordChanged);
}

QString BackupKeyRepository::regenerateRecoveryCode(const PasswordKey &confirmed) const
{
    ctx_.require(Permission::backup);
    if (passwordKey() != confirmed)
        throw AppException(kWrongPassword);
    const QString code = writeNewRecoveryCode();
    ctx_.audit(AuditAction::backupRecoveryRegenerated);
    return code;
}

// ---- All steps in one call

QString BackupKeyRepository::setup(const QString &password) const
{
    // These checks come again in the overload called below; making them here first spares a
    // refused caller the slow derivation.
    ctx_.require(Permission::backup);
    if (isConfigured())
        throw AppException(kAlreadyOn);
    return setup(preparePassword(password));
}

bool BackupKeyRepository::verifyPassword(const QString &password) const
{
    const std::optional<PasswordKey> stored = passwordKey();
    return stored && derives(*stored, password);
}

void BackupKeyRepository::changePassword(const QString &current, const QString &newPassword) const
{
    ctx_.require(Permission::backup);
    // The stored key is read here for the check and read again by the overload just before it
    // writes.
    changePassword(preparePasswordChange(passwordKey(), current, newPassword));
}

QString BackupKeyRepository::regenerateRecoveryCode(const QString &password) const
{
    ctx_.require(Permission::backup);
    return regenerateRecoveryCode(confirmPassword(passwordKey(), password));
}

void BackupKeyRepository::writePassword(const PasswordKey &key) const
{
    // The three rows belong together: the public key can be derived again only with this salt and
    // count. The key is already Base64 text, while the salt is raw bytes and is encoded here.
    put({{kPub, key.publicKey},
         {kSalt, QString::fromLatin1(key.salt.toBase64())},
         {kIter, QString::number(key.iterations)}});
}

QString BackupKeyRepository::writeNewRecoveryCode() const
{
    const QString code = pin::generateRecoveryCode(kBackupRecoveryCodeLength);
    const auto normalized = pin::normalizeRecoveryCode(code, kBackupRecoveryCodeLength);
    // The key is derived from the normalised form, not from the text returned to the caller. A
    // failure here would be a programming error, hence logic_error, and it is thrown before the
    // old recovery row is touched.
    if (!normalized)
        throw std::logic_error("a generated recovery code always normalises");
    put({{kRecPub, QString::fromLatin1(publicKeyOf(recoveryKeyPair(*normalized)).toBase64())}});
    return code;
}
