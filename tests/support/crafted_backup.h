#pragma once

#include "data/backup/backup_io.h"
#include "data/backup/parallel_deflate.h"
#include "data/db/app_database.h"
#include "data/repositories/money_repository.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>

// Plain backup files made by hand, for what the program's own writer never produces: rows
// past the stores' limits, or a "data.json" of any size. The manifest agrees with the data
// (format, versions, checksum, time), so only the data decides what a check finds.
namespace crafted_backup {

using Put = std::function<void(const QByteArray &piece)>;

// Writes the file at `zipPath` with the "data.json" that `write` hands to its argument in
// pieces (never whole in memory). `workPath` is a scratch file for the compressed data.
inline void write(const QString &zipPath, const QString &workPath,
    const std::function<void(const Put &put)> &write)
{
    DeflatedData data;
    {
        ParallelDeflate out(workPath, 1);
        write([&out](const QByteArray &piece) { out.write(piece.constData(), size_t(piece.size())); });
        data = out.finish();
    }
    const QByteArray manifest = "{\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":"
        + QByteArray::number(AppDatabase::schemaVersion)
        + ",\"appVersion\":\"1.0.0\",\"createdAt\":\"2026-12-15T03:00:00.000Z\",\"dataSha256\":\""
        + data.sha256.toLatin1() + "\"}";
    writeBackupZip(zipPath, manifest, workPath, data);
    QFile::remove(workPath);
}

// A text of `units` ASCII letters as a JSON string.
inline QByteArray jsonText(qsizetype units, char letter = 'a')
{
    return '"' + QByteArray(units, letter) + '"';
}

// One category and `count` products whose names are `nameUnits` letters long: each name near
// the reader's 4 MiB cap makes a file of a megabyte that holds gigabytes once read.
inline void productsWithLongNames(const Put &put, int count, qsizetype nameUnits)
{
    put("{\"tables\":{\"categories\":[{\"id\":1,\"name\":\"C\\u00e0 ph\\u00ea\"}],\"products\":[");
    for (int i = 1; i <= count; ++i) {
        put((i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
            + ",\"category_id\":1,\"name\":");
        const QByteArray letter(1, char('a' + i % 26));
        put("\"");
        for (qsizetype left = nameUnits; left > 0; left -= 1 << 20)
            put(QByteArray(std::min<qsizetype>(left, 1 << 20), letter.at(0)));
        put("\",\"price_vnd\":29000}");
    }
    put("]}}");
}

// The Base64 text of the largest evidence picture the money book keeps.
inline constexpr qsizetype kLargestPictureText = (MoneyRepository::maxAttachmentBytes + 2) / 3 * 4;

// A money book of `count` vouchers with one evidence picture each, its Base64 text
// `pictureUnits` long.
inline void vouchersWithPictures(const Put &put, int count, qsizetype pictureUnits)
{
    put("{\"tables\":{\"money_categories\":[{\"id\":1,\"name\":\"Chi kh\\u00e1c\",\"kind\":1}],"
        "\"money_entries\":[");
    for (int i = 1; i <= count; ++i)
        put((i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
            + ",\"kind\":1,\"amount_vnd\":50000,\"category_id\":1,\"source\":0,"
              "\"business_date\":\"2026-12-01\",\"created_at\":1780000000}");
    put("],\"money_attachments\":[");
    const QByteArray picture = jsonText(pictureUnits, 'A');
    for (int i = 1; i <= count; ++i)
        put((i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"entry_id\":"
            + QByteArray::number(i) + ",\"data_base64\":" + picture + ",\"created_at\":1780000000}");
    put("]}}");
}

} // namespace crafted_backup
