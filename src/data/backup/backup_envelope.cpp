/*
 * Encrypts a backup once under a random data key and wraps that key separately for each recipient,
 * so that any one of their secrets opens the file. The stored order is magic, four length bytes,
 * JSON header, ciphertext, tag. Writing builds the whole header first, because the body's tag
 * covers it too. Reading goes through parseEnvelope, which checks the layout before a key is
 * tried; decryptBackup then unwraps the data key and streams the body out. Password and recovery
 * code are turned into X25519 key pairs, so both take that same path. The byte-array forms wrap
 * the device forms in buffers.
 */
#include "data/backup/backup_envelope.h"

#include "data/backup/backup_io.h"

#include "data/backup/backup_exception.h"
#include "data/backup/backup_json.h"
#include "data/backup/backup_labels.h"
#include "data/backup/backup_limits.h"
#include "data/files/atomic_file_writer.h"
#include "domain/app_exception.h"
#include "domain/pin.h"
#include "domain/write_failure.h"

#include <QBuffer>
#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QSet>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

const QByteArray kMagic = QByteArrayLiteral("DRAVELO\x02");
// The 8 magic bytes and the 4 bytes of header length; the JSON header starts right after them.
constexpr qint64 kPrefixBytes = 12;
constexpr qint64 kTagBytes = 16;
constexpr int kNonceBytes = 12;
constexpr int kKeyBytes = 32;
// The body is read and written in pieces of this size, so memory use does not grow with the
// backup.
constexpr qint64 kChunk = 64 * 1024;
// Enough for two recipients many times over; the writer refuses more than a reader accepts.
constexpr qint64 kMaxHeader = backup_limits::kEnvelopeMaxHeader;

QString formatMessage()
{
    return QStringLiteral("Tệp sao lưu mã hóa bị hỏng hoặc không đúng định dạng.");
}
QString openMessage()
{
    return QStringLiteral(
        "Không mở được tệp: sai mật khẩu/mã khôi phục, hoặc tệp đã bị chỉnh sửa.");
}
// formatError is for a layout that cannot be read, openError for a key that does not fit; the
// latter's text leaves open whether the secret or the file is at fault, since a failed unwrap
// cannot tell them apart.
[[noreturn]] void formatError() { throw BackupException(formatMessage()); }
[[noreturn]] void openError() { throw BackupException(openMessage()); }

// A byte array that is zeroed when it ends: data keys, wrap keys, seeds, shared secrets.
class Secret
{
public:
    explicit Secret(qsizetype size = 0) : bytes_(size, '\0') {}
    explicit Secret(QByteArray bytes) : bytes_(std::move(bytes)) {}
    ~Secret() { wipe(bytes_); }
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;

    // QByteArray is copy-on-write: data() on a shared array detaches first, and the wipe would
    // then clear a fresh copy while the other holder keeps the bytes. Secrets must therefore sit
    // in arrays that nothing else shares.
    static void wipe(QByteArray &bytes)
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes_.data()); }
    const unsigned char *data() const
    {
        return reinterpret_cast<const unsigned char *>(bytes_.constData());
    }
    QByteArray &bytes() { return bytes_; }
    qsizetype size() const { return bytes_.size(); }

private:
    QByteArray bytes_;
};

const unsigned char *u8(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        backupLibraryFailed("secure random generator failed");
    return bytes;
}

// Deleters for the OpenSSL handles, so that they are freed on the paths that throw as well.
struct PkeyFree { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); } };
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The X25519 shared secret of a private key and a peer's public key; throws
// for a malformed peer key or a degenerate result.
void x25519(const QByteArray &privateKey, const QByteArray &peerPublic, Secret &shared)
{
    if (peerPublic.size() != kKeyBytes)
        backupLibraryFailed("bad public key length");
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, u8(privateKey),
                                          size_t(privateKey.size())));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, u8(peerPublic),
                                          size_t(peerPublic.size())));
    if (!own || !peer)
        backupLibraryFailed("bad X25519 key");
    PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    // EVP_PKEY_derive reads the room available from `length` and puts the written size back, so
    // `shared` must come in already sized to 32 bytes.
    size_t length = kKeyBytes;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1
        || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1
        || EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1 || length != kKeyBytes)
        backupLibraryFailed("X25519 failed");
}

QByteArray wrapInfo(const QString &id)
{
    return QByteArray(backup_labels::kWrap.data(), qsizetype(backup_labels::kWrap.size()))
        + id.toUtf8();
}

void hkdfWrapKey(const Secret &shared, const QString &id, Secret &wrapKey)
{
    // The recipient's id is part of the derivation, so one shared secret gives a different wrap
    // key under another id. Reader and writer must use the same label and id, or the unwrap fails.
    const QByteArray info = wrapInfo(id);
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t length = kKeyBytes;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1
        || EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), shared.data(), int(shared.size())) != 1
        || EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), u8(info), int(info.size())) != 1
        || EVP_PKEY_derive(ctx.get(), wrapKey.data(), &length) != 1 || length != kKeyBytes)
        backupLibraryFailed("HKDF failed");
}

// One AES-256-GCM computation in either direction, fed in pieces.
class Gcm
{
public:
    // Call order matters: aad first, then any number of updates, then one finish. The cipher is
    // set before the key because the nonce length has to be known when the nonce is handed over;
    // the -1 keeps the direction chosen in the first call.
    Gcm(bool encrypt, const unsigned char *key, const QByteArray &nonce)
        : ctx_(EVP_CIPHER_CTX_new())
    {
        if (!ctx_
            || EVP_CipherInit_ex(ctx_.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                                 encrypt ? 1 : 0) != 1
            || EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
            || EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, key, u8(nonce), -1) != 1)
            backupLibraryFailed("AES-GCM init failed");
    }
    void aad(const QByteArray &data)
    {
        // With no output buffer OpenSSL takes the bytes as associated data: covered by the tag,
        // but not encrypted.
        int outLength = 0;
        if (!data.isEmpty()
            && EVP_CipherUpdate(ctx_.get(), nullptr, &outLength, u8(data), int(data.size())) != 1)
            backupLibraryFailed("AES-GCM aad failed");
    }
    QByteArray update(const char *data, qsizetype size)
    {
        // GCM adds no padding, so the output is as long as the input. When decrypting, these bytes
        // are not yet authenticated; that is known only after finishDecrypt.
        QByteArray out(size, Qt::Uninitialized);
        int outLength = 0;
        if (size > 0
            && EVP_CipherUpdate(ctx_.get(), reinterpret_cast<unsigned char *>(out.data()),
                                &outLength, reinterpret_cast<const unsigned char *>(data),
                                int(size)) != 1)
            backupLibraryFailed("AES-GCM update failed");
        out.truncate(outLength);
        return out;
    }
    // Encryption: returns the tag.
    QByteArray finishEncrypt()
    {
        // GCM has no bytes left to give at the end; `rest` only offers the final call a place to
        // write. The tag can be fetched only after that call.
        unsigned char rest[16];
        int outLength = 0;
        QByteArray tag(kTagBytes, Qt::Uninitialized);
        if (EVP_CipherFinal_ex(ctx_.get(), rest, &outLength) != 1
            || EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), tag.data()) != 1)
            backupLibraryFailed("AES-GCM final failed");
        return tag;
    }
    // Decryption: whether `tag` authenticates everything fed in.
    bool finishDecrypt(const QByteArray &tag)
    {
        // The expected tag must be set before the final call, which does the comparison. A tag of
        // the wrong length gives false like a wrong one, and the copy exists because the control
        // call takes a non-const pointer.
        unsigned char rest[16];
        int outLength = 0;
        QByteArray copy = tag;
        return tag.size() == kTagBytes
            && EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), copy.data()) == 1
            && EVP_CipherFinal_ex(ctx_.get(), rest, &outLength) == 1;
    }

private:
    CipherCtx ctx_;
};

void writeAll(QIODevice &out, const QByteArray &bytes)
{
    if (writeCompletely(out, bytes))
        return;
    // The file written to, with the system's reason: a full disk is named as such.
    if (const auto *file = qobject_cast<const QFileDevice *>(&out))
        throw AppException(writeFailureText(QStringLiteral("Không ghi được bản sao lưu mã hóa vào tệp"),
            QDir::toNativeSeparators(file->fileName()), out.errorString()));
    throw AppException(
        QStringLiteral("Không ghi được bản sao lưu mã hóa. Hãy kiểm tra quyền ghi và dung lượng ổ đĩa."));
}

// The parsed parts of an envelope.
struct Parsed
{
    // The magic, length and header exactly as stored. They are the body's associated data, so a
    // header written out again from the parsed JSON could differ in a byte and fail the tag.
    QByteArray prefix;
    rapidjson::Document header;
    qint64 bodyOffset = 0;
    qint64 bodyLength = 0; // ciphertext only, without the tag
};

QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    // A failed seek and a short read both count as a damaged layout, so callers can index the
    // result without checking its size.
    if (!file.seek(offset))
        formatError();
    const QByteArray bytes = file.read(length);
    if (bytes.size() != length)
        formatError();
    return bytes;
}

// The checks run from cheap to costly, and each makes the next one possible. With a header of 500
// bytes the body starts at 512, and a file of 1552 bytes leaves 1552 - 512 - 16 = 1024 bytes of
// ciphertext.
Parsed parseEnvelope(QIODevice &file)
{
    if (!isEncryptedBackup(file))
        formatError();
    const qint64 size = file.size();
    if (size > backup_limits::kEnvelopeFile)
        throw BackupException(backup_limits::fileTooLargeText());
    const QByteArray lengthBytes = readAt(file, 8, 4);
    // Big-endian: 00 00 01 F4 is 500. The quint8 step matters where char is signed, as a byte from
    // 0x80 up would otherwise spread its sign over the higher bits.
    const quint32 length = (quint32(quint8(lengthBytes[0])) << 24)
        | (quint32(quint8(lengthBytes[1])) << 16) | (quint32(quint8(lengthBytes[2])) << 8)
        | quint32(quint8(lengthBytes[3]));
    // Bounded before the header is read, so that a damaged length cannot ask for gigabytes of
    // memory.
    if (length == 0 || length > kMaxHeader)
        formatError();
    // A file that ends before its layout does was cut short (copied in part), not changed.
    const auto cutShort = [] { return BackupException(incompleteBackupText()); };
    if (size < qint64(length) + kPrefixBytes)
        throw cutShort();
    Parsed parsed;
    parsed.prefix = readAt(file, 0, kPrefixBytes + length);
    auto header = backup_json::parse(parsed.prefix.mid(kPrefixBytes));
    if (!header || !header->IsObject())
        formatError();
    const auto *format = backup_json::member(*header, "format");
    const auto *version = backup_json::member(*header, "formatVersion");
    if (!format || backup_json::text(*format) != QStringLiteral("dravelo-backup-encrypted")
        || !version || backup_json::wholeNumber(*version) != 2)
        formatError();
    // Asked only once the format is recognised; it also keeps bodyLength from going negative
    // below.
    if (size < qint64(length) + kPrefixBytes + kTagBytes)
        throw cutShort();
    parsed.header = std::move(*header);
    parsed.bodyOffset = kPrefixBytes + length;
    parsed.bodyLength = size - parsed.bodyOffset - kTagBytes;
    // Files written before the length was recorded lack it; theirs is known only once the
    // key opened (decryptBackup).
    if (const auto *declared = backup_json::member(parsed.header, "contentLength")) {
        const auto expected = backup_json::wholeNumber(*declared);
        if (!expected || *expected < 0)
            formatError();
        // With 1024 declared, a body of 924 bytes was cut short, while one of 1034 has bytes that
        // no writer put there and is a format error.
        if (parsed.bodyLength < *expected)
            throw cutShort();
        if (parsed.bodyLength > *expected)
            formatError();
    }
    return parsed;
}

// The recipient objects; the format message when "recipients" is not an array of objects.
QList<const rapidjson::Value *> recipientsOf(const rapidjson::Document &header)
{
    const auto *list = backup_json::member(header, "recipients");
    if (!list || !list->IsArray())
        formatError();
    // The pointers lead into `header`, so they hold only as long as that document lives and stays
    // unchanged.
    QList<const rapidjson::Value *> out;
    for (const auto &entry : list->GetArray()) {
        if (!entry.IsObject())
            formatError();
        out.append(&entry);
    }
    return out;
}

// Strict standard Base64 of a string member; none when absent, not a string or not Base64.
std::optional<QByteArray> base64Member(const rapidjson::Value &object, const char *name)
{
    const auto *value = backup_json::member(object, name);
    if (!value || !value->IsString())
        return std::nullopt;
    const QByteArray text(value->GetString(), qsizetype(value->GetStringLength()));
    // Without the abort option Qt skips characters that are not Base64 and returns what is left,
    // which would turn a damaged value into a wrong one.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QByteArray base64(const QByteArray &bytes) { return bytes.toBase64(); }

// The buffer lives only for the call: `body` must return a value of its own, nothing that points
// into the device.
template<class F> auto onBuffer(const QByteArray &bytes, F &&body)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return body(buffer);
}

// When `body` throws, the partial output is dropped with `out`. The byte-array decryption thus
// returns nothing at all unless the tag matched.
QByteArray intoBuffer(const std::function<void(QIODevice &)> &body)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    body(buffer);
    buffer.close();
    return out;
}

} // namespace

BackupKeyPair BackupKeyPair::fromSeed(const QByteArray &seed)
{
    // The size is checked here because seeds also come from key derivation; a seed of any other
    // length is a caller's mistake, not a damaged file.
    if (seed.size() != kKeyBytes)
        throw std::invalid_argument("an X25519 private key has 32 bytes");
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, u8(seed), size_t(seed.size())));
    QByteArray pub(kKeyBytes, Qt::Uninitialized);
    size_t length = kKeyBytes;
    if (!key
        || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(pub.data()),
                                       &length) != 1
        || length != kKeyBytes)
        backupLibraryFailed("X25519 key generation failed");
    BackupKeyPair pair;
    pair.private_ = QByteArray(seed.constData(), seed.size()); // a copy of our own to wipe
    pair.public_ = pub;
    return pair;
}

BackupKeyPair::~BackupKeyPair() { Secret::wipe(private_); }

// The private key is copied byte by byte instead of shared, so that each pair's destructor wipes
// its own buffer and leaves the other pair usable.
BackupKeyPair::BackupKeyPair(const BackupKeyPair &other)
    : private_(other.private_.constData(), other.private_.size())
    , public_(other.public_)
{
}

BackupKeyPair &BackupKeyPair::operator=(const BackupKeyPair &other)
{
    // Without this test, assigning a pair to itself would wipe the key and then copy the zeros.
    if (this != &other) {
        Secret::wipe(private_);
        private_ = QByteArray(other.private_.constData(), other.private_.size());
        public_ = other.public_;
    }
    return *this;
}

// Reads `content` from its current position to its end. When it throws after the header is out,
// `out` holds an incomplete envelope that the caller has to discard.
void encryptBackup(QIODevice &content, QIODevice &out, const QList<BackupRecipient> &recipients,
                   const QString &appVersion, const QDateTime &createdAt, qint64 schemaVersion)
{
    if (recipients.isEmpty())
        throw std::invalid_argument("Cần ít nhất một người nhận.");
    // Both are new on every call, so a data key encrypts a single body and its nonce is not used
    // twice under it.
    Secret dataKey(randomBytes(kKeyBytes));
    const QByteArray nonce = randomBytes(kNonceBytes);

    rapidjson::StringBuffer json;
    rapidjson::Writer<rapidjson::StringBuffer> w(json);
    auto str = [&](const QString &s) {
        const QByteArray u = s.toUtf8();
        w.String(u.constData(), rapidjson::SizeType(u.size()));
    };
    auto key = [&](const char *k) { w.Key(k); };
    w.StartObject();
    key("format"); str(QStringLiteral("dravelo-backup-encrypted"));
    key("formatVersion"); w.Int(2);
    key("createdAt"); str(backup_json::isoUtc(createdAt));
    key("schemaVersion"); w.Int64(schemaVersion);
    key("appVersion"); str(appVersion);
    key("nonce"); str(QString::fromLatin1(base64(nonce)));
    // The body's length, so that a file cut short is told from a wrong password before any
    // key is tried. Left out when the content's length is not known ahead (a stream).
    if (!content.isSequential()) {
        // Counted from the current position, as the loop below reads from there: size 1000 at
        // position 200 records 800. The ciphertext has the same length, which is what
        // parseEnvelope compares it with.
        key("contentLength");
        w.Int64(content.size() - content.pos());
    }
    key("recipients");
    w.StartArray();
    for (const BackupRecipient &r : recipients) {
        // Each recipient gets a throwaway key pair. Its private half with the recipient's public
        // key gives the same shared secret as the stored "epk" with the recipient's private key,
        // so the writer needs no secret of the recipient.
        Secret ephemeralSeed(randomBytes(kKeyBytes));
        const BackupKeyPair ephemeral = BackupKeyPair::fromSeed(ephemeralSeed.bytes());
        Secret shared(kKeyBytes);
        x25519(ephemeral.privateKey(), r.publicKey, shared);
        Secret wrapKey(kKeyBytes);
        hkdfWrapKey(shared, r.id, wrapKey);
        const QByteArray wrapNonce = randomBytes(kNonceBytes);
        Gcm wrap(true, wrapKey.data(), wrapNonce);
        // Ties the wrapped key to its id: an entry whose id was changed no longer unwraps.
        wrap.aad(r.id.toUtf8());
        QByteArray wrapped = wrap.update(dataKey.bytes().constData(), dataKey.size());
        wrapped += wrap.finishEncrypt(); // after the update: the tag closes the computation
        w.StartObject();
        key("id"); str(r.id);
        key("epk"); str(QString::fromLatin1(base64(ephemeral.publicKey())));
        key("n"); str(QString::fromLatin1(base64(wrapNonce)));
        key("w"); str(QString::fromLatin1(base64(wrapped)));
        // Stored in the clear because the reader needs both to derive the key pair before it can
        // open anything (passwordKdfParams).
        if (r.salt) {
            key("salt");
            str(QString::fromLatin1(base64(*r.salt)));
        }
        if (r.iterations) {
            key("iter");
            w.Int(*r.iterations);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();

    const QByteArray header(json.GetString(), qsizetype(json.GetSize()));
    // Checked before the first write, so a refused header leaves `out` untouched.
    if (header.size() > kMaxHeader)
        throw std::invalid_argument("too many recipients for one header");
    const quint32 length = quint32(header.size());
    QByteArray prefix = kMagic;
    // Each char() keeps the low byte of the shifted value, highest byte first: 500 becomes 00 00
    // 01 F4, the order parseEnvelope reads.
    prefix.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8))
        .append(char(length));
    prefix.append(header);
    writeAll(out, prefix);

    Gcm body(true, dataKey.data(), nonce);
    // The tag covers the whole header, so a later change to any field, even createdAt or a
    // recipient, makes the body fail to authenticate.
    body.aad(prefix);
    QByteArray chunk;
    while (!(chunk = content.read(kChunk)).isEmpty())
        writeAll(out, body.update(chunk.constData(), chunk.size()));
    // read() returns an empty array at the end and on an error alike. Telling them apart here,
    // before the tag is written, keeps half-read content from being sealed as a complete backup.
    if (!content.atEnd())
        throw AppException(
            QStringLiteral("Không đọc được nội dung bản sao lưu: ") + content.errorString() + u'.');
    writeAll(out, body.finishEncrypt());
}

QByteArray encryptBackup(const QByteArray &content, const QList<BackupRecipient> &recipients,
                         const QString &appVersion, const QDateTime &createdAt,
                         qint64 schemaVersion)
{
    return onBuffer(content, [&](QIODevice &in) {
        return intoBuffer([&](QIODevice &out) {
            encryptBackup(in, out, recipients, appVersion, createdAt, schemaVersion);
        });
    });
}

bool isEncryptedBackup(QIODevice &file)
{
    // Looks at the magic alone: true means the file claims the format, not that the rest of it is
    // intact.
    if (file.size() < kPrefixBytes)
        return false;
    const qint64 position = file.pos();
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(kMagic.size());
    // The position is put back so that a caller may test a device in the middle of its own
    // reading.
    file.seek(position);
    return head == kMagic;
}

bool isEncryptedBackup(const QByteArray &bytes)
{
    return bytes.size() >= kPrefixBytes && bytes.startsWith(kMagic);
}

// Needs no key, which also means that the tag covering these fields has not been checked: they are
// what the file states about itself.
BackupHeaderInfo readBackupHeader(QIODevice &file)
{
    const Parsed parsed = parseEnvelope(file);
    BackupHeaderInfo info;
    for (const auto *recipient : recipientsOf(parsed.header)) {
        const auto *id = backup_json::member(*recipient, "id");
        // A missing id is listed as "null" rather than refused, and appVersion is treated the same
        // way; createdAt and schemaVersion must be readable, or the whole header is a format
        // error.
        info.recipientIds.append(id ? backup_json::textForm(*id) : QStringLiteral("null"));
    }
    const auto *created = backup_json::member(parsed.header, "createdAt");
    const auto createdText = created ? backup_json::text(*created) : std::nullopt;
    const auto createdAt = createdText ? backup_json::parseIso(*createdText) : std::nullopt;
    if (!createdAt)
        formatError();
    info.createdAt = createdAt->at;
    const auto *schema = backup_json::member(parsed.header, "schemaVersion");
    const auto schemaVersion = schema ? backup_json::wholeNumber(*schema) : std::nullopt;
    if (!schemaVersion)
        formatError();
    info.schemaVersion = *schemaVersion;
    const auto *app = backup_json::member(parsed.header, "appVersion");
    info.appVersion = app ? backup_json::textForm(*app) : QStringLiteral("null");
    return info;
}

BackupHeaderInfo readBackupHeader(const QByteArray &bytes)
{
    return onBuffer(bytes, [](QIODevice &in) { return readBackupHeader(in); });
}

// Plaintext goes to `out` piece by piece, before the tag at the end has been checked. When this
// throws, whatever `out` already holds is unverified and must be discarded.
void decryptBackup(QIODevice &file, QIODevice &out, const QString &id, const BackupKeyPair &keys)
{
    const Parsed parsed = parseEnvelope(file);
    const rapidjson::Value *recipient = nullptr;
    const QByteArray idUtf8 = id.toUtf8();
    // Compared as UTF-8 bytes, and the first match wins. A file without an entry for this id gives
    // the same message as a wrong secret.
    for (const auto *candidate : recipientsOf(parsed.header)) {
        const auto *candidateId = backup_json::member(*candidate, "id");
        if (candidateId && candidateId->IsString()
            && QByteArray(candidateId->GetString(), qsizetype(candidateId->GetStringLength()))
                == idUtf8) {
            recipient = candidate;
            break;
        }
    }
    if (!recipient)
        openError();
    const auto nonce = base64Member(parsed.header, "nonce");
    if (!nonce)
        formatError();

    Secret dataKey(kKeyBytes);
    // Whatever fails while unwrapping, such as a malformed "epk", ends as the one opening message;
    // BackupExceptions already carry their text and pass through unchanged.
    try {
        const auto epk = base64Member(*recipient, "epk");
        if (!epk)
            openError();
        Secret shared(kKeyBytes);
        x25519(keys.privateKey(), *epk, shared);
        Secret wrapKey(kKeyBytes);
        hkdfWrapKey(shared, id, wrapKey);
        // A "w" too short to hold its tag is a damaged layout; any other fault of the wrap
        // is a failed opening.
        const auto wrapped = base64Member(*recipient, "w");
        if (wrapped && wrapped->size() < kTagBytes)
            formatError();
        const auto wrapNonce = base64Member(*recipient, "n");
        // A wrapped key is 32 bytes of key and 16 of tag. A "w" of 10 bytes was a format error
        // above, one of 40 stops here as a failed opening, and only 48 goes on.
        if (!wrapNonce || !wrapped || wrapNonce->size() != kNonceBytes
            || wrapped->size() != kKeyBytes + kTagBytes || nonce->size() != kNonceBytes)
            openError();
        Gcm unwrap(false, wrapKey.data(), *wrapNonce);
        unwrap.aad(idUtf8);
        QByteArray key = unwrap.update(wrapped->constData(), kKeyBytes);
        const bool ok = unwrap.finishDecrypt(wrapped->right(kTagBytes));
        std::memcpy(dataKey.data(), key.constData(), size_t(std::min<qsizetype>(key.size(), kKeyBytes)));
        // Wiped before the result is looked at, so the temporary copy is cleared after a failed
        // unwrap too; dataKey clears itself when it goes out of scope.
        Secret::wipe(key);
        if (!ok)
            openError();
    } catch (const BackupException &) {
        throw;
    } catch (const std::exception &) {
        openError();
    }

    // The tag stands behind the ciphertext, so it is fetched first and the device then set back to
    // the start of the body for the loop.
    const QByteArray tag = readAt(file, parsed.bodyOffset + parsed.bodyLength, kTagBytes);
    if (!file.seek(parsed.bodyOffset))
        openError();
    Gcm body(false, dataKey.data(), *nonce);
    body.aad(parsed.prefix);
    qint64 left = parsed.bodyLength;
    while (left > 0) {
        // Limited by what is left, so that the tag is not fed in as ciphertext: a body of 150000
        // bytes is read as at most 65536, 65536 and 18928.
        const QByteArray chunk = file.read(std::min(left, kChunk));
        if (chunk.isEmpty())
            throw BackupException(incompleteBackupText());
        left -= chunk.size();
        QByteArray plain = body.update(chunk.constData(), chunk.size());
        writeAll(out, plain);
        Secret::wipe(plain);
    }
    // The data key opened, so the secret was right: what fails now is the file.
    if (!body.finishDecrypt(tag))
        throw BackupException(incompleteBackupText());
}

QByteArray decryptBackup(const QByteArray &bytes, const QString &id, const BackupKeyPair &keys)
{
    return onBuffer(bytes, [&](QIODevice &in) {
        return intoBuffer([&](QIODevice &out) { decryptBackup(in, out, id, keys); });
    });
}

// None means that the file has no password entry; an entry with unusable values is a format error
// instead.
std::optional<PasswordKdfParams> passwordKdfParams(QIODevice &file)
{
    const Parsed parsed = parseEnvelope(file);
    for (const auto *recipient : recipientsOf(parsed.header)) {
        const auto *id = backup_json::member(*recipient, "id");
        if (!id || backup_json::text(*id) != kPasswordRecipient)
            continue;
        const auto *iter = backup_json::member(*recipient, "iter");
        // A missing or fractional count reads as 0, outside the accepted range.
        const qint64 count = iter ? backup_json::wholeNumber(*iter).value_or(0) : 0;
        const auto salt = base64Member(*recipient, "salt");
        // The range is checked before the count is narrowed to int and before any derivation runs,
        // so a damaged count cannot overflow or keep the machine busy for hours.
        if (count < kMinBackupIterations || count > kMaxBackupIterations || !salt)
            formatError();
        return PasswordKdfParams {int(count), *salt};
    }
    return std::nullopt;
}

std::optional<PasswordKdfParams> passwordKdfParams(const QByteArray &bytes)
{
    return onBuffer(bytes, [](QIODevice &in) { return passwordKdfParams(in); });
}

// The same password, salt and count give the same pair, so a backup can be written with the public
// key alone and the private one rebuilt when it is opened. Changing the label or the derivation
// would lock out existing files.
BackupKeyPair passwordKeyPair(const QString &password, const QByteArray &salt, int iterations)
{
    Secret utf8(password.toUtf8());
    Secret input(QByteArray(backup_labels::kPassword.data(),
                            qsizetype(backup_labels::kPassword.size()))
                 + utf8.bytes());
    // The result must be 32 bytes long, as fromSeed refuses other sizes.
    Secret seed(pin::pbkdf2Sha256(input.bytes(), salt, iterations));
    return BackupKeyPair::fromSeed(seed.bytes());
}

// One hash over label and code, so the recipient entry needs no salt or count. The code must
// already be normalized: another spelling of it would give another key pair.
BackupKeyPair recoveryKeyPair(const QString &normalizedCode)
{
    Secret input(QByteArray(backup_labels::kRecovery.data(),
                            qsizetype(backup_labels::kRecovery.size()))
                 + normalizedCode.toUtf8());
    Secret seed(kKeyBytes);
    SHA256(input.data(), size_t(input.size()), seed.data());
    return BackupKeyPair::fromSeed(seed.bytes());
}

QByteArray publicKeyOf(const BackupKeyPair &keys) { return keys.publicKey(); }

void decryptBackupWithPassword(QIODevice &file, QIODevice &out, const QString &password)
{
    // The header is parsed here and again in decryptBackup. That works because parseEnvelope seeks
    // to what it reads, so the device's position in between does not matter.
    const auto params = passwordKdfParams(file);
    if (!params)
        openError();
    decryptBackup(file, out, kPasswordRecipient,
                  passwordKeyPair(password, params->salt, params->iterations));
}

QByteArray decryptBackupWithPassword(const QByteArray &bytes, const QString &password)
{
    return onBuffer(bytes, [&](QIODevice &in) {
        return intoBuffer([&](QIODevice &out) { decryptBackupWithPassword(in, out, password); });
    });
}

void decryptBackupWithRecoveryCode(QIODevice &file, QIODevice &out, const QString &code)
{
    // A mistyped code is refused before the file is touched, with a message about the code instead
    // of the general opening error.
    const auto normalized = pin::normalizeRecoveryCode(code, kBackupRecoveryCodeLength);
    if (!normalized)
        throw BackupException(QStringLiteral("Mã khôi phục sao lưu gồm 26 ký tự (chữ và số)."));
    decryptBackup(file, out, kRecoveryRecipient, recoveryKeyPair(*normalized));
}

QByteArray decryptBackupWithRecoveryCode(const QByteArray &bytes, const QString &code)
{
    return onBuffer(bytes, [&](QIODevice &in) {
        return intoBuffer([&](QIODevice &out) { decryptBackupWithRecoveryCode(in, out, code); });
    });
}

// Returns the message to show, or none when the password is accepted. Lengths are counted in
// UTF-16 units, so a character outside the basic plane counts as two; 10 and 128 are both allowed.
std::optional<QString> validateBackupPassword(const QString &password)
{
    if (password.size() < 10)
        return QStringLiteral("Mật khẩu sao lưu phải có ít nhất 10 ký tự.");
    if (password.size() > 128)
        return QStringLiteral("Mật khẩu sao lưu tối đa 128 ký tự.");
    QSet<char16_t> distinct;
    for (const QChar c : password)
        distinct.insert(c.unicode());
    // "aaaaabbbbb" is long enough but has 2 distinct units and is refused; "abcdabcdab" has 4 and
    // passes.
    if (distinct.size() < 4)
        return QStringLiteral("Mật khẩu quá đơn giản, hãy dùng nhiều ký tự khác nhau.");
    return std::nullopt;
}
