#include "data/backup/backup_io.h"

#include <QFile>

#include <openssl/evp.h>
#include <zip.h>

#include <stdexcept>

Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 init failed");
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::add(const char *data, qsizetype size)
{
    if (size > 0 && EVP_DigestUpdate(ctx_, data, size_t(size)) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

QString Sha256::hex()
{
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1)
        throw std::runtime_error("SHA-256 final failed");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

namespace {

[[noreturn]] void zipFailed(zip_t *archive, const QString &path)
{
    const std::string reason = archive ? zip_strerror(archive) : "cannot open";
    if (archive)
        zip_discard(archive);
    throw std::runtime_error("cannot write backup archive " + path.toStdString() + ": " + reason);
}

} // namespace

void writeBackupZip(const QString &zipPath, const QByteArray &manifest, const QString &dataPath)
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
    const QByteArray data = QFile::encodeName(dataPath);
    zip_source_t *dataSource = zip_source_file(archive, data.constData(), 0, 0);
    if (!dataSource)
        zipFailed(archive, zipPath);
    const zip_int64_t second = zip_file_add(archive, "data.json", dataSource, ZIP_FL_ENC_UTF_8);
    if (second < 0) {
        zip_source_free(dataSource);
        zipFailed(archive, zipPath);
    }
    // Level 6: libzip's own default (9) costs twice the time for a file barely smaller.
    constexpr zip_uint32_t level = 6;
    if (zip_set_file_compression(archive, zip_uint64_t(first), ZIP_CM_DEFLATE, level) != 0
        || zip_set_file_compression(archive, zip_uint64_t(second), ZIP_CM_DEFLATE, level) != 0)
        zipFailed(archive, zipPath);
    if (zip_close(archive) != 0)
        zipFailed(archive, zipPath);
    makePrivate(zipPath);
}

void makePrivate(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
