#include "backup_fixture.h"

#include "data/backup/parallel_deflate.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <zlib.h>

namespace {

// The raw Deflate stream in `path` inflated in one pass, as any ZIP reader would.
QByteArray inflateRaw(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray compressed = file.readAll();
    z_stream stream {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return {};
    QByteArray out;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    // The stream must end where the file ends, with its last block.
    return rc == Z_STREAM_END && stream.avail_in == 0 ? out : QByteArray("<bad stream>");
}

// The same bytes compressed in one pass at the same level, for the size they reach.
qsizetype singlePassSize(const QByteArray &input)
{
    z_stream stream {};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(input.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const qsizetype size = qsizetype(stream.total_out);
    deflateEnd(&stream);
    return size;
}

// JSON-like rows that repeat across chunk borders, with some noise in them.
QByteArray rowsText(qsizetype size)
{
    QByteArray text;
    QRandomGenerator random(7);
    for (int i = 0; text.size() < size; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"Cà phê sữa đá\",\"qty\":"
            + QByteArray::number(random.bounded(500)) + "},";
    text.truncate(size);
    return text;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(11);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

TEST(ParallelDeflateTest, ChunksMakeOneStreamWithTheRightChecksums)
{
    constexpr qsizetype chunk = qsizetype(ParallelDeflate::kChunk);
    struct Case { const char *name; QByteArray input; int threads; };
    const QList<Case> cases {
        {"empty", {}, 2},
        {"one byte", "x", 2},
        {"under one chunk", rowsText(100 * 1024), 3},
        {"exactly one chunk", rowsText(chunk), 3},
        {"one chunk and a byte", rowsText(chunk + 1), 1},
        {"many chunks, one thread", rowsText(5 * chunk + 12345), 1},
        {"many chunks, many threads", rowsText(7 * chunk + 999), 4},
        {"incompressible", noise(2 * chunk + 77), 3},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        DeflatedData result;
        {
            ParallelDeflate out(path, 6, c.threads);
            // Written in uneven pieces, as a text writer hands them over.
            for (qsizetype at = 0; at < c.input.size(); at += 70001)
                out.write(c.input.constData() + at, size_t(std::min<qsizetype>(70001, c.input.size() - at)));
            result = out.finish();
        }
        EXPECT_EQ(inflateRaw(path), c.input) << c.name;
        EXPECT_EQ(result.size, c.input.size()) << c.name;
        EXPECT_EQ(result.compressedSize, QFileInfo(path).size()) << c.name;
        EXPECT_EQ(result.crc32, quint32(crc32(0, reinterpret_cast<const Bytef *>(c.input.constData()),
                                               uInt(c.input.size()))))
            << c.name;
        EXPECT_EQ(result.sha256, QString::fromLatin1(sha256Hex(c.input))) << c.name;
        EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << c.name;
    }

    // Each chunk starts from the 32 KiB before it: the file is as small as one pass makes it.
    const QByteArray text = rowsText(6 * chunk);
    const QString path = dir.filePath(QStringLiteral("ratio"));
    ParallelDeflate out(path, 6, 4);
    out.write(text.constData(), size_t(text.size()));
    const qsizetype parallel = qsizetype(out.finish().compressedSize);
    EXPECT_LT(double(parallel), 1.01 * double(singlePassSize(text)));
}

class ParallelBackupTest : public BackupTest { };

TEST_F(ParallelBackupTest, ABackupOfManyChunksReadsBackEverywhere)
{
    seedShop();
    // Enough rows for "data.json" to span several compressed chunks.
    db->transaction([&] {
        for (int i = 10; i < 12000; ++i)
            sql("INSERT INTO products (id, category_id, name, price_vnd) VALUES (?1, 1, ?2, ?3)",
                {qint64(i), vn("Món số ") + QString::number(i) + vn(" – trà sữa trân châu"), qint64(1000 * i)});
    });
    // Settings are keyed rows that a restore may put in another order: the rest is compared.
    const QStringList tables {vn("categories"), vn("products"), vn("dining_tables"), vn("orders"),
                              vn("order_items"), vn("kitchen_cancels"), vn("shop_profile")};
    const QString before = dump(tables);
    const BackupFile file = service.createBackup();
    const auto entries = zipEntries(file.path());
    ASSERT_EQ(entries.size(), 2);
    const QByteArray data = entries.at(1).second;
    ASSERT_GT(data.size(), 2 * qsizetype(ParallelDeflate::kChunk));
    EXPECT_TRUE(data.startsWith("{\"tables\":{\"categories\":[{\"id\":1,"));

    // Our own reader checks every row and the checksum.
    const BackupPreview preview = service.inspect(file.path());
    EXPECT_EQ(preview.count(vn("products")), 2 + 11990);

    // A reader of another make: checks each entry's CRC-32 and inflates it.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile, hashlib\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "print(z.testzip())\n"
                                 "print([i.filename for i in z.infolist()], [i.compress_type for i in z.infolist()])\n"
                                 "print(hashlib.sha256(z.read('data.json')).hexdigest())\n"),
                  file.path()});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n')),
              (QStringList {vn("None"), vn("['manifest.json', 'data.json'] [8, 8]"),
                            QString::fromLatin1(sha256Hex(data)), QString()}));

    // Restored in statements of many rows: the same rows come back.
    service.wipeAll();
    service.restore(preview);
    EXPECT_EQ(dump(tables), before);
}
