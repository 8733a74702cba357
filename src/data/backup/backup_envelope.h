#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// The encrypted backup file: any content encrypted once under a random data key, with that
// key wrapped for each recipient's X25519 public key. The machine that writes backups keeps
// only public keys, so it can encrypt every backup without knowing the password; opening a
// file needs the backup password or the recovery code, from which the private key is derived
// again.
//
// Layout: "DRAVELO" 0x02 | L (u32 big-endian, 1..16384) | header (L bytes of JSON) | body
// (AES-256-GCM ciphertext, as long as the content) | 16-byte tag. The first 12 + L bytes are
// the body's additional authenticated data, so any change to the header fails the opening.
//
// Every function here is synchronous, keeps no state and touches no database: callers run
// the heavy ones (the body, PBKDF2 at high counts) on a background thread. Content and files
// are streamed in chunks, so memory stays small whatever the size.

// The two recipient ids.
inline const QString kPasswordRecipient = QStringLiteral("password");
inline const QString kRecoveryRecipient = QStringLiteral("recovery");

// Bounds of the password recipient's PBKDF2 count that a file may carry.
inline constexpr int kMinBackupIterations = 1000;
inline constexpr int kMaxBackupIterations = 10000000;

// One recipient handed to encryptBackup.
struct BackupRecipient
{
    QString id;
    QByteArray publicKey; // 32 bytes, X25519
    std::optional<QByteArray> salt; // the password recipient's PBKDF2 salt
    std::optional<int> iterations; // and its count
};

// An X25519 key pair. The private key is wiped when the pair ends.
class BackupKeyPair
{
public:
    // The pair whose private key is `seed` (32 bytes). Throws std::invalid_argument for
    // another length.
    static BackupKeyPair fromSeed(const QByteArray &seed);

    ~BackupKeyPair();
    BackupKeyPair(const BackupKeyPair &other);
    BackupKeyPair &operator=(const BackupKeyPair &other);

    const QByteArray &publicKey() const { return public_; }
    const QByteArray &privateKey() const { return private_; }

private:
    BackupKeyPair() = default;
    QByteArray private_;
    QByteArray public_;
};

// What readBackupHeader checked in the header.
struct BackupHeaderInfo
{
    QDateTime createdAt; // local time
    qint64 schemaVersion = 0;
    QString appVersion;
    QStringList recipientIds;
};

// The password recipient's derivation parameters as the file carries them.
struct PasswordKdfParams
{
    int iterations = 0;
    QByteArray salt;
};

// Writes the envelope of `content` (read from its current position to its end) to `out`
// for every recipient. Throws std::invalid_argument "Cần ít nhất một người nhận." without
// recipients, AppException when reading or writing fails or the cipher fails.
void encryptBackup(QIODevice &content, QIODevice &out, const QList<BackupRecipient> &recipients,
                   const QString &appVersion, const QDateTime &createdAt, qint64 schemaVersion);
QByteArray encryptBackup(const QByteArray &content, const QList<BackupRecipient> &recipients,
                         const QString &appVersion, const QDateTime &createdAt,
                         qint64 schemaVersion);

// Whether the file is at least 12 bytes long and begins with the 8-byte magic. Reads the
// first bytes of a seekable device and puts its position back.
bool isEncryptedBackup(QIODevice &file);
bool isEncryptedBackup(const QByteArray &bytes);

// The header of an envelope when it passes the format checks; BackupException with the
// format message (or the size message for a file over the envelope cap) otherwise.
BackupHeaderInfo readBackupHeader(QIODevice &file);
BackupHeaderInfo readBackupHeader(const QByteArray &bytes);

// Opens the envelope in `file` (seekable) for recipient `id` and writes the content to
// `out`. The content is authenticated only when the call returns: on an exception what was
// written to `out` is unverified and must be discarded (write to a private temporary file).
// BackupException: the format message for a damaged layout, header, recipient list, nonce or
// a "w" under 16 bytes; the size message above the cap; "Không mở được tệp: sai mật khẩu/mã
// khôi phục, hoặc tệp đã bị chỉnh sửa." for a missing recipient, a wrong key or any change.
void decryptBackup(QIODevice &file, QIODevice &out, const QString &id, const BackupKeyPair &keys);
QByteArray decryptBackup(const QByteArray &bytes, const QString &id, const BackupKeyPair &keys);

// Opens the envelope with the backup password, using the salt and count the file carries.
// A file without a password recipient cannot be opened this way (the wrong-secret message).
void decryptBackupWithPassword(QIODevice &file, QIODevice &out, const QString &password);
QByteArray decryptBackupWithPassword(const QByteArray &bytes, const QString &password);

// Opens the envelope with the recovery code as typed (case, spaces and "-" forgiven). A code
// that is not 26 symbols of the recovery alphabet is refused with "Mã khôi phục sao lưu gồm
// 26 ký tự (chữ và số)." before any cryptography.
void decryptBackupWithRecoveryCode(QIODevice &file, QIODevice &out, const QString &code);
QByteArray decryptBackupWithRecoveryCode(const QByteArray &bytes, const QString &code);

// The first password recipient's count (1,000 to 10,000,000) and salt; none when the file
// has no password recipient. The format message for a bad count or salt.
std::optional<PasswordKdfParams> passwordKdfParams(QIODevice &file);
std::optional<PasswordKdfParams> passwordKdfParams(const QByteArray &bytes);

// The key pair of a backup password: PBKDF2-HMAC-SHA256 over the password label and the
// password's UTF-8 bytes. Slow at real counts: run it off the UI thread.
BackupKeyPair passwordKeyPair(const QString &password, const QByteArray &salt, int iterations);
// The key pair of a normalised recovery code: SHA-256 of the recovery label and the code.
BackupKeyPair recoveryKeyPair(const QString &normalizedCode);
QByteArray publicKeyOf(const BackupKeyPair &keys);

// None when `password` is acceptable as a backup password, else the sentence to show.
// Lengths are counted in UTF-16 units.
std::optional<QString> validateBackupPassword(const QString &password);

// The number of symbols of a backup recovery code.
inline constexpr int kBackupRecoveryCodeLength = 26;
