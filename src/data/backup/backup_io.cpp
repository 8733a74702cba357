#include "data/backup/backup_io.h"

#include <QDateTime>
#include <QFile>

#include <openssl/evp.h>
#include <zip.h>

#include <stdexcept>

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

[[noreturn]] void zipFailed(zip_t *archive, const QString &path)
{
    const std::string reason = archive ? zip_strerror(archive) : "cannot open";
    if (archive)
        zip_discard(archive);
    throw backupFileError(QStringLiteral("Không ghi được tệp sao lưu"), path,
                          QString::fromStdString(reason));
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

} // namespace

void writeBackupZip(const QString &zipPath, const QByteArray &manifest,
                    const QString &deflatedPath, const DeflatedData &data)
{
    int error = 0;
    const QByteArray path = QFile::encodeName(zipPath);
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        zipFailed(nullptr, zipPath);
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
    if (zip_file_add(archive, "data.json", dataSource, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(dataSource);
        zipFailed(archive, zipPath);
    }
    if (zip_close(archive) != 0)
        zipFailed(archive, zipPath);
    makePrivate(zipPath);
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

AppException backupFileError(const QString &what, const QString &path, const QString &reason)
{
    QString message = what + u' ' + path;
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    return AppException(message + u'.');
}
