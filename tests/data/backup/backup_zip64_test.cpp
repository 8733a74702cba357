#include "backup_fixture.h"

#include "data/backup/backup_io.h"
#include "data/backup/backup_tables.h"
#include "data/backup/parallel_deflate.h"
#include "data/backup/zip_directory.h"

#include <QProcess>

#include <zlib.h>

// "data.json" of more than 4 GiB inflated: the ZIP then needs its ZIP64 records, and every
// reader (ours, libzip's own checks, another make's) must read the entry back whole. The
// content repeats, so the compressed stream and the file stay a few megabytes.

namespace {

constexpr qint64 k4GiB = qint64(1) << 32;

// A valid "data.json" of exactly `total` bytes: one table whose rows each hold one name as
// long as a category's name may be, the last row's name cut so that the sizes add up,
// written into `out` row by row.
// Returns what was written: its size and CRC-32, reckoned from the pieces (a row is hashed
// once, then combined), and its rows.
struct BigData
{
    qint64 size = 0;
    quint32 crc = 0;
    qint64 rows = 0;
    qint64 fullRows = 0;
    qsizetype fullTextUnits = 0; // UTF-16 units of each full row's text
    qsizetype lastTextUnits = 0;
};

BigData writeBigData(ParallelDeflate &out, qint64 total)
{
    const QByteArray head = "{\"tables\":{\"categories\":[";
    const QByteArray tail = "]}}";
    const QByteArray phrase = QStringLiteral("Cà phê sữa đá – trà đào 🍑 ").toUtf8();
    const QString phraseText = QString::fromUtf8(phrase);
    constexpr int repeats = 2; // 54 UTF-16 units: within a category name's 100
    const QByteArray fullRow = "{\"name\":\"" + phrase.repeated(repeats) + "\"},";
    const qint64 rowOverhead = qint64(QByteArray("{\"name\":\"\"}").size());

    BigData data;
    uLong crc = crc32(0, nullptr, 0);
    auto put = [&](const QByteArray &bytes, qint64 times = 1) {
        const uLong one = crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), size_t(bytes.size()));
        for (qint64 i = 0; i < times; ++i) {
            out.write(bytes.constData(), size_t(bytes.size()));
            crc = crc32_combine(crc, one, z_off_t(bytes.size()));
        }
        data.size += qint64(bytes.size()) * times;
    };
    put(head);
    qint64 remaining = total - head.size() - tail.size();
    // Full rows while a last row with a name of at least one character still fits after
    // them; that name is then at most a full row's size, under the name's limit.
    const qint64 full = std::max<qint64>(0, (remaining - rowOverhead - 1) / fullRow.size());
    put(fullRow, full);
    remaining -= full * fullRow.size();
    const qint64 lastText = remaining - rowOverhead;
    Q_ASSERT(lastText >= 1 && lastText <= 100);
    put("{\"name\":\"" + QByteArray(qsizetype(lastText), 'x') + "\"}");
    put(tail);
    data.crc = quint32(crc);
    data.rows = full + 1;
    data.fullRows = full;
    data.fullTextUnits = phraseText.size() * repeats;
    data.lastTextUnits = qsizetype(lastText);
    return data;
}

// Reads "data.json" of the ZIP with Python's zipfile in another process (while this one may
// read it too): the sizes, checksum and extra field its central record gives, what its local
// header says, and with `read` the entry read to its end (which checks its CRC-32) with its
// length and SHA-256. One line each.
QProcess *startPythonView(const QString &zipPath, bool read)
{
    auto *python = new QProcess;
    python->start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral(
                       "import sys, zipfile, hashlib, struct\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "print([i.filename for i in z.infolist()])\n"
                       "i = z.getinfo('data.json')\n"
                       "print(i.compress_type, i.file_size, i.compress_size, '%08x' % i.CRC, i.extract_version, i.extra.hex())\n"
                       "with open(sys.argv[1], 'rb') as f:\n"
                       "    f.seek(i.header_offset)\n"
                       "    sig, need, flags, method, t, d, crc, csize, usize, nlen, elen = struct.unpack('<IHHHHHIIIHH', f.read(30))\n"
                       "    f.read(nlen)\n"
                       "    print(need, '%08x %x %x' % (crc, csize, usize), f.read(elen).hex())\n"
                       "if sys.argv[2] == 'read':\n"
                       "    h = hashlib.sha256()\n"
                       "    n = 0\n"
                       "    with z.open('data.json') as e:\n"
                       "        while b := e.read(16 << 20):\n"
                       "            n += len(b)\n"
                       "            h.update(b)\n"
                       "    print(n, h.hexdigest())\n"),
                   zipPath, read ? QStringLiteral("read") : QStringLiteral("-")});
    return python;
}

QString le64Hex(quint64 value)
{
    QString out;
    for (int i = 0; i < 8; ++i)
        out += QStringLiteral("%1").arg((value >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0'));
    return out;
}

// What startPythonView must print for an entry of these sizes: from 0xFFFFFFFF on, both the
// central record and the local header carry their ZIP64 field with every size that does not
// fit, and need version 4.5; below, the records are the plain ones.
QStringList expectedView(qint64 size, qint64 compressed, quint32 crc, const QString &sha256 = {})
{
    const QString crcHex = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
    const bool zip64 = size >= 0xFFFFFFFFLL;
    QStringList lines {
        QStringLiteral("['manifest.json', 'data.json']"),
        QStringLiteral("8 %1 %2 %3 %4 %5")
            .arg(size).arg(compressed).arg(crcHex).arg(zip64 ? 45 : 20)
            .arg(zip64 ? QStringLiteral("01000800") + le64Hex(quint64(size)) : QString()),
        zip64 ? QStringLiteral("45 %1 ffffffff ffffffff 01001000%2%3")
                    .arg(crcHex, le64Hex(quint64(size)), le64Hex(quint64(compressed)))
              : QStringLiteral("20 %1 %2 %3 ").arg(crcHex).arg(compressed, 0, 16).arg(size, 0, 16),
    };
    if (!sha256.isEmpty())
        lines.append(QStringLiteral("%1 %2").arg(size).arg(sha256));
    lines.append(QString());
    return lines;
}

QStringList linesOf(QProcess &python)
{
    EXPECT_TRUE(python.waitForFinished(300000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// libzip's view of "data.json", the archive's consistency checked (local headers against
// the central directory).
void expectLibzipSizes(const QString &zipPath, qint64 size, qint64 compressed, quint32 crc)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_TRUE(zip) << "libzip error " << error;
    EXPECT_EQ(zip_get_num_entries(zip, 0), 2);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 1, 0, &st), 0);
    EXPECT_STREQ(st.name, "data.json");
    EXPECT_EQ(st.size, zip_uint64_t(size));
    EXPECT_EQ(st.comp_size, zip_uint64_t(compressed));
    EXPECT_EQ(st.crc, crc);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_discard(zip);
}

} // namespace

class BackupZip64Test : public BackupTest
{
protected:
    // A backup whose "data.json" is `total` bytes, built through the real compressor and
    // packing, then read back whole by libzip, Python and our own reader; with `streamRows`
    // the restore's pass over the rows too.
    void roundTrip(qint64 total, bool streamRows)
    {
        // Nothing here goes through the database: over the loopback executor the same
        // gigabytes would only be read once more.
        if (TempDatabase::wrapped())
            GTEST_SKIP() << "reads no database";
        const auto deflated = BackupContent::temporary(work.filePath(QStringLiteral("data.deflate")));
        BigData expected;
        DeflatedData made;
        {
            ParallelDeflate out(deflated->path(), 6, 3);
            expected = writeBigData(out, total);
            made = out.finish();
        }
        ASSERT_EQ(expected.size, total);
        ASSERT_EQ(made.size, total);
        ASSERT_EQ(made.crc32, expected.crc);
        ASSERT_LT(made.compressedSize, 64 * 1024 * 1024);

        BackupDraft draft {deflated, made, made.sha256, {}, clock.now(), {}};
        for (int i = 0; i < kBackupTableCount; ++i)
            draft.counts.append(i == 0 ? expected.rows : 0);
        const BackupFile file = service.finish(draft);
        ASSERT_FALSE(file.encrypted);
        QScopedPointer<QProcess> python(startPythonView(file.path(), true));
        expectLibzipSizes(file.path(), total, made.compressedSize, expected.crc);

        // Our own reader inflates and parses all of it: libzip checks the CRC-32 at the end
        // of the entry, the reader the size and the SHA-256.
        const BackupPreview preview = service.inspect(file.path());
        EXPECT_EQ(preview.count(vn("categories")), expected.rows);

        if (streamRows) {
            qint64 rows = 0;
            qint64 wrongRows = 0;
            streamBackupRows(file.path(), preview.dataSha256, std::nullopt,
                             [&](int table, const BackupRow &row) {
                                 const qsizetype units = rows < expected.fullRows
                                     ? expected.fullTextUnits : expected.lastTextUnits;
                                 ++rows;
                                 if (table != 0 || row.values.size() != 1
                                     || row.values.at(0).first != vn("name")
                                     || std::get<QString>(row.values.at(0).second).size() != units)
                                     ++wrongRows;
                             });
            EXPECT_EQ(rows, expected.rows);
            EXPECT_EQ(wrongRows, 0);
        }
        EXPECT_EQ(linesOf(*python), expectedView(total, made.compressedSize, expected.crc, made.sha256));
    }
};

// Each of these two runs more than 4 GiB through the compressors and three readers: some
// 25-55 s on a shared machine.
TEST_F(BackupZip64Test, DataAbove4GiBReadsBackWhole)
{
    roundTrip(k4GiB + 3 * 1024 * 1024 + 17, true);
}

// The one size libzip marks as ZIP64 without writing the value.
TEST_F(BackupZip64Test, DataOfExactly4GiBLessOneReadsBackWhole)
{
    roundTrip(k4GiB - 1, false);
}

// The records alone, around the size where ZIP64 starts: the entry's bytes are a stand-in
// (nothing here inflates it), so every size is cheap. Below 0xFFFFFFFF the archive is the
// plain one it always was.
TEST_F(BackupZip64Test, RecordsAroundTheZip64Threshold)
{
    const QString stand = work.filePath(QStringLiteral("stand-in.deflate"));
    {
        QFile f(stand);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'z'));
    }
    for (const qint64 size : {k4GiB - 2, k4GiB - 1, k4GiB, qint64(16) * 1024 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        const DeflatedData data {size, 1000, 0x12345678u, QString(64, u'0')};
        const QString zipPath = work.filePath(QStringLiteral("records.zip"));
        writeBackupZip(zipPath, "{}", stand, data);
        expectLibzipSizes(zipPath, size, 1000, 0x12345678u);
        // Its directory is found from its end, through the ZIP64 records where it has them.
        QFile archive(zipPath);
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_EQ(zipDirectoryNames(archive, 64), (QList<QByteArray> {"manifest.json", "data.json"}));
        QScopedPointer<QProcess> python(startPythonView(zipPath, false));
        EXPECT_EQ(linesOf(*python), expectedView(size, 1000, 0x12345678u));
    }
}
