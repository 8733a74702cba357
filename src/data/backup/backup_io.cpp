#include "data/backup/backup_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>

#include "domain/write_failure.h"

#include <openssl/evp.h>
#include <zip.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <cerrno>
#include <sys/statvfs.h>

Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        backupLibraryFailed("SHA-256 init failed");
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::add(const char *data, qsizetype size)
{
    if (size > 0 && EVP_DigestUpdate(ctx_, data, size_t(size)) != 1)
        backupLibraryFailed("SHA-256 update failed");
}

QString Sha256::hex()
{
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1)
        backupLibraryFailed("SHA-256 final failed");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

namespace {

// Less room than this left on a disk after a write failed: the write failed for want of it.
constexpr qint64 kNoRoomLeft = 64 * 1024;

// The system's reason behind a libzip failure, when the failure was the system's.
QString systemReasonOf(zip_error_t *error)
{
    if (!error || zip_error_system_type(error) != ZIP_ET_SYS)
        return {};
    return qt_error_string(zip_error_code_system(error));
}

[[noreturn]] void zipFailed(zip_t *archive, const QString &path, const QString &reason = {})
{
    const QString why = archive ? systemReasonOf(zip_get_error(archive)) : reason;
    // Said before the archive is discarded: its unfinished file goes with it, and with that
    // the sign of a full disk.
    const AppException failure = workFileError(path, why);
    if (archive)
        zip_discard(archive);
    throw failure;
}

} // namespace

namespace {

// A libzip source that hands over an entry's data already compressed: libzip copies it
// and takes the sizes and the checksum from its description.
struct Precompressed
{
    QFile file;
    DeflatedData data;
    QDateTime modified;
    zip_error_t error;
};

zip_int64_t precompressedSource(void *state, void *out, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *self = static_cast<Precompressed *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!self->file.open(QIODevice::ReadOnly)) {
            zip_error_set(&self->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = self->file.read(static_cast<char *>(out), qint64(length));
        if (n < 0)
            zip_error_set(&self->error, ZIP_ER_READ, 0);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        self->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(out);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(self->data.size);
        stat->comp_size = zip_uint64_t(self->data.compressedSize);
        stat->crc = self->data.crc32;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->mtime = time_t(self->modified.toSecsSinceEpoch());
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD
            | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, out, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        delete self;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libzip (1.7) marks a size of exactly 0xFFFFFFFF as held in the entry's ZIP64 extra field,
// as it must, but writes the value into that field only for sizes above it: the field comes
// out empty, and every reader (libzip's own included) then refuses the archive. For such an
// entry the room the missing values need is reserved with a placeholder extra field right
// after libzip's ZIP64 field, and once the archive is closed the two are rewritten in place
// as one complete ZIP64 field. Nothing moves, and no other archive is touched.
constexpr zip_uint64_t kSizeMarker = 0xFFFFFFFFu;
constexpr zip_uint16_t kZip64Field = 0x0001;
constexpr zip_uint16_t kPlaceholderField = 0x4B56; // never left in a written file

struct Zip64Repair
{
    bool local = false; // the local header's field lacks both sizes
    int centralMissing = 0; // sizes the central record's field lacks
};

Zip64Repair zip64RepairFor(const DeflatedData &data)
{
    const auto size = zip_uint64_t(data.size);
    const auto compressed = zip_uint64_t(data.compressedSize);
    Zip64Repair repair;
    // In the local header libzip writes both sizes as soon as one is above the marker.
    repair.local = (size == kSizeMarker || compressed == kSizeMarker) && size <= kSizeMarker
        && compressed <= kSizeMarker;
    repair.centralMissing = int(size == kSizeMarker) + int(compressed == kSizeMarker);
    return repair;
}

// Whether the room was reserved (libzip's error in `archive` otherwise).
bool reserveZip64Room(zip_t *archive, zip_uint64_t index, const Zip64Repair &repair)
{
    const std::array<zip_uint8_t, 12> zeros {};
    // The placeholder's 4-byte header counts towards the room it reserves.
    if (repair.local
        && zip_file_extra_field_set(archive, index, kPlaceholderField, ZIP_EXTRA_FIELD_NEW,
                                    zeros.data(), 16 - 4, ZIP_FL_LOCAL) != 0)
        return false;
    return repair.centralMissing == 0
        || zip_file_extra_field_set(archive, index, kPlaceholderField, ZIP_EXTRA_FIELD_NEW,
                                    zeros.data(), zip_uint16_t(8 * repair.centralMissing - 4),
                                    ZIP_FL_CENTRAL) == 0;
}

quint16 le16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 le64(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint64>(b.constData() + at); }

QByteArray readAt(QFile &file, qint64 offset, qint64 length)
{
    if (offset < 0 || !file.seek(offset))
        return {};
    const QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

void writeAt(QFile &file, qint64 offset, const QByteArray &bytes)
{
    if (!file.seek(offset) || file.write(bytes) != bytes.size())
        throw std::runtime_error("rewriting ZIP64 field failed");
}

// Replaces, inside the extra fields `extra`, libzip's ZIP64 field and the placeholder right
// after it by one ZIP64 field holding `values`; the length must come out the same.
QByteArray withZip64Values(const QByteArray &extra, const QList<quint64> &values)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le16(extra, at);
        const qsizetype length = le16(extra, at + 2);
        const qsizetype next = at + 4 + length;
        if (id == kZip64Field) {
            if (next + 4 > extra.size() || le16(extra, next) != kPlaceholderField)
                break;
            const qsizetype end = next + 4 + le16(extra, next + 2);
            QByteArray field(4 + 8 * values.size(), '\0');
            if (end > extra.size() || field.size() != end - at)
                break;
            qToLittleEndian<quint16>(kZip64Field, field.data());
            qToLittleEndian<quint16>(quint16(8 * values.size()), field.data() + 2);
            for (qsizetype i = 0; i < values.size(); ++i)
                qToLittleEndian<quint64>(values.at(i), field.data() + 4 + 8 * i);
            QByteArray out = extra;
            out.replace(at, field.size(), field);
            return out;
        }
        at = next;
    }
    throw std::runtime_error("unexpected ZIP64 field layout");
}

// Completes the ZIP64 fields of entry `name` in the closed archive at `path` (see above).
void repairZip64(const QString &path, const QByteArray &name, const DeflatedData &data,
                 const Zip64Repair &repair)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("reopening the archive failed");
    // The end record (the archive has no comment), then the ZIP64 one when it holds the
    // central directory's place.
    const QByteArray end = readAt(file, file.size() - 22, 22);
    if (end.isEmpty() || le32(end, 0) != 0x06054b50)
        throw std::runtime_error("no end of central directory");
    quint64 centralSize = le32(end, 12);
    quint64 centralOffset = le32(end, 16);
    if (centralOffset == kSizeMarker || centralSize == kSizeMarker) {
        const QByteArray locator = readAt(file, file.size() - 22 - 20, 20);
        if (locator.isEmpty() || le32(locator, 0) != 0x07064b50)
            throw std::runtime_error("no ZIP64 end locator");
        const QByteArray end64 = readAt(file, qint64(le64(locator, 8)), 56);
        if (end64.isEmpty() || le32(end64, 0) != 0x06064b50)
            throw std::runtime_error("no ZIP64 end record");
        centralSize = le64(end64, 40);
        centralOffset = le64(end64, 48);
    }
    const QByteArray central = readAt(file, qint64(centralOffset), qint64(centralSize));
    for (qsizetype at = 0; at + 46 <= central.size();) {
        if (le32(central, at) != 0x02014b50)
            break;
        const qsizetype nameLength = le16(central, at + 28);
        const qsizetype extraLength = le16(central, at + 30);
        const qsizetype next = at + 46 + nameLength + extraLength + le16(central, at + 32);
        if (next > central.size() || central.mid(at + 46, nameLength) != name) {
            at = next;
            continue;
        }
        const quint32 localOffset = le32(central, at + 42);
        if (localOffset == kSizeMarker) // libzip wrote this one: the entry is not the one expected
            throw std::runtime_error("unexpected ZIP64 offset");
        // The central record holds, in order, the sizes its own fields cannot.
        QList<quint64> values;
        if (le32(central, at + 24) == kSizeMarker)
            values.append(quint64(data.size));
        if (le32(central, at + 20) == kSizeMarker)
            values.append(quint64(data.compressedSize));
        if (repair.centralMissing > 0) {
            const qint64 extraAt = qint64(centralOffset) + at + 46 + nameLength;
            writeAt(file, extraAt, withZip64Values(central.mid(at + 46 + nameLength, extraLength), values));
        }
        // The local header holds both sizes whenever it has the field.
        if (repair.local) {
            const QByteArray header = readAt(file, localOffset, 30);
            if (header.isEmpty() || le32(header, 0) != 0x04034b50)
                throw std::runtime_error("no local header");
            const qint64 extraAt = qint64(localOffset) + 30 + le16(header, 26);
            const QByteArray extra = readAt(file, extraAt, le16(header, 28));
            writeAt(file, extraAt,
                    withZip64Values(extra, {quint64(data.size), quint64(data.compressedSize)}));
        }
        if (!file.flush())
            throw std::runtime_error("rewriting ZIP64 field failed");
        return;
    }
    throw std::runtime_error("entry not found in the central directory");
}

} // namespace

void writeBackupZip(const QString &zipPath, const QByteArray &manifest,
                    const QString &deflatedPath, const DeflatedData &data)
{
    int error = 0;
    const QByteArray path = QFile::encodeName(zipPath);
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const QString why = systemReasonOf(&reason);
        zip_error_fini(&reason);
        zipFailed(nullptr, zipPath, why);
    }
    // libzip reads the buffer when the archive is closed: keep it alive until then.
    const QByteArray manifestCopy = manifest;
    zip_source_t *manifestSource
        = zip_source_buffer(archive, manifestCopy.constData(), zip_uint64_t(manifestCopy.size()), 0);
    if (!manifestSource)
        zipFailed(archive, zipPath);
    const zip_int64_t first = zip_file_add(archive, "manifest.json", manifestSource, ZIP_FL_ENC_UTF_8);
    if (first < 0) {
        zip_source_free(manifestSource);
        zipFailed(archive, zipPath);
    }
    // Level 6: libzip's own default (9) costs twice the time for a file barely smaller.
    constexpr zip_uint32_t level = 6;
    if (zip_set_file_compression(archive, zip_uint64_t(first), ZIP_CM_DEFLATE, level) != 0)
        zipFailed(archive, zipPath);

    auto *state = new Precompressed;
    state->file.setFileName(deflatedPath);
    state->data = data;
    state->modified = QDateTime::currentDateTimeUtc();
    zip_error_init(&state->error);
    zip_source_t *dataSource = zip_source_function(archive, precompressedSource, state);
    if (!dataSource) {
        zip_error_fini(&state->error);
        delete state;
        zipFailed(archive, zipPath);
    }
    // The entry keeps the source's method: the data is copied, not compressed again.
    const zip_int64_t second = zip_file_add(archive, "data.json", dataSource, ZIP_FL_ENC_UTF_8);
    if (second < 0) {
        zip_source_free(dataSource);
        zipFailed(archive, zipPath);
    }
    const Zip64Repair repair = zip64RepairFor(data);
    const bool repairing = repair.local || repair.centralMissing > 0;
    if (repairing && !reserveZip64Room(archive, zip_uint64_t(second), repair))
        zipFailed(archive, zipPath);
    if (zip_close(archive) != 0)
        zipFailed(archive, zipPath);
    if (repairing) {
        try {
            repairZip64(zipPath, "data.json", data, repair);
        } catch (const std::runtime_error &) {
            throw workFileError(zipPath);
        }
    }
    makePrivate(zipPath);
}

bool sameContent(QIODevice &a, QIODevice &b)
{
    constexpr qint64 kPiece = 1 << 20;
    QByteArray left(kPiece, Qt::Uninitialized);
    QByteArray right(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = a.read(left.data(), kPiece);
        if (n < 0)
            return false;
        qint64 m = 0;
        while (m < n) { // a device may hand over less than it holds
            const qint64 got = b.read(right.data() + m, n - m);
            if (got <= 0)
                return false;
            m += got;
        }
        if (std::memcmp(left.constData(), right.constData(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return b.read(right.data(), 1) == 0;
    }
}

void backupLibraryFailed(const char *step)
{
    throw AppException(QStringLiteral("Thư viện của máy báo lỗi khi xử lý bản sao lưu (%1).")
                           .arg(QLatin1StringView(step)));
}

void makePrivate(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

AppException backupWriteError(const QString &what, const QString &path, const QString &systemReason)
{
    // A library that lost the system's reason on the way (libzip names some failures only by
    // its own codes) still failed for want of room when the disk has none left.
    QString reason = systemReason;
    if (!isDiskFullReason(reason)) {
        const QFileInfo info(path);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        struct statvfs disk;
        if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0
            && qint64(disk.f_bavail) * qint64(disk.f_frsize) < kNoRoomLeft)
            reason = qt_error_string(ENOSPC);
    }
    return AppException(writeFailureText(what, path, reason));
}

AppException workFileError(const QString &workFile, const QString &systemReason)
{
    return backupWriteError(QStringLiteral("Không ghi được dữ liệu sao lưu tạm vào thư mục"),
        QDir::toNativeSeparators(QFileInfo(workFile).absolutePath()), systemReason);
}

AppException backupFileError(const QString &what, const QString &path, const QString &reason)
{
    QString message = what + u' ' + path;
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    return AppException(message + u'.');
}
