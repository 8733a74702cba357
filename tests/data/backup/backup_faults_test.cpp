// What a person is told about a backup file that the machine or a copy spoiled, and what a
// restore holds in memory whatever the file: cut files, full disks, rows past the stores'
// limits, pictures by the hundred, a check asked to stop.

#include "backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_limits.h"
#include "data/backup/safety_copy_writer.h"
#include "domain/write_failure.h"
#include "support/crafted_backup.h"
#include "support/file_size_limit.h"
#include "support/refusal.h"
#include "support/small_disk.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

const QString kPassword = vn("mật khẩu sao lưu 1");
const QString kWrongSecret
    = vn("Không mở được tệp: sai mật khẩu/mã khôi phục, hoặc tệp đã bị chỉnh sửa.");

// Bytes read as from a pipe, whose length is not known ahead: the envelope is then written
// without its length, as files made before it was recorded are.
class StreamLike : public QIODevice
{
public:
    explicit StreamLike(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return bytes_.size() - at_ + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        const qint64 n = std::min(most, qint64(bytes_.size()) - at_);
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

class BackupFaultsTest : public BackupTest
{
protected:
    QString path(const QString &name) { return work.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return f.fileName();
    }
    // A shop with enough rows that the data is more than a few blocks.
    void seedManyOrders()
    {
        seedShop();
        for (int i = 2; i <= 400; ++i)
            sql("INSERT INTO orders (id, business_date, code, status, created_at, note) VALUES "
                "(?1, '2026-12-14', ?1, 1, 1781422200, ?2)",
                {qint64(i), vn("ghi chú đơn số %1 — ít đá, thêm sữa").arg(i)});
    }
    QString messageOfOpening(const QString &file, const QString &password)
    {
        return backupMessageOf([&] { service.decrypt(file, password, std::nullopt); });
    }
};

// The peak resident memory of this process since `reset`, in bytes: the kernel's high-water
// mark, put back to the present size by writing 5 to clear_refs.
class PeakMemory
{
public:
    static bool reset()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }
    static qint64 residentPeak() { return statusKb("VmHWM:") * 1024; }
    static qint64 resident() { return statusKb("VmRSS:") * 1024; }

private:
    static qint64 statusKb(const char *key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').at(0).toLongLong();
        return -1;
    }
};

} // namespace

TEST(WriteFailureText, NamesTheFileAndSaysWhyInVietnamese)
{
    const QString what = vn("Không ghi được tệp");
    const QString file = vn("/media/usb/all_dec.xlsx");
    struct Case
    {
        QString reason;
        QString says;
    };
    const QList<Case> cases {
        {qt_error_string(ENOSPC), diskFullAdvice()},
        {qt_error_string(EDQUOT), diskFullAdvice()},
        {qt_error_string(EFBIG), vn("Ổ đĩa không nhận tệp lớn đến vậy")},
        {qt_error_string(EACCES), vn("Không có quyền ghi vào thư mục này")},
        {qt_error_string(EROFS), vn("Ổ đĩa chỉ cho đọc")},
        {qt_error_string(EIO), diskFailureAdvice()},
        {QString(), vn("Hãy kiểm tra quyền ghi và dung lượng ổ đĩa.")},
        {vn("Unknown error"), vn("Hãy kiểm tra quyền ghi và dung lượng ổ đĩa.")},
        {vn("Stale file handle"), vn("Hãy kiểm tra quyền ghi và dung lượng ổ đĩa. (Máy báo: Stale file handle.)")},
    };
    for (const Case &c : cases) {
        const QString text = writeFailureText(what, file, c.reason);
        EXPECT_TRUE(text.startsWith(what + u' ' + file + vn(". "))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        if (c.reason.isEmpty() || c.reason == vn("Unknown error")) {
            EXPECT_FALSE(text.contains(vn("Máy báo"))) << text.toStdString();
        }
    }
}

TEST_F(BackupFaultsTest, ACutEncryptedBackupIsCalledIncompleteNotAWrongPassword)
{
    seedManyOrders();
    keys.setup(kPassword);
    const QByteArray whole = service.maybeEncrypt(service.build()).content->readAll();
    ASSERT_TRUE(isEncryptedBackup(whole));
    const QString complete = writeFile(vn("whole.korvane"), whole);
    ASSERT_NO_THROW(service.decrypt(complete, kPassword, std::nullopt));
    EXPECT_EQ(messageOfOpening(complete, vn("mật khẩu khác 99")), kWrongSecret);

    // Cut inside the header, in the body, and short of only the closing tag.
    const qsizetype headerEnd = 12 + qsizetype(quint8(whole.at(10))) * 256 + quint8(whole.at(11));
    for (const qsizetype kept : {headerEnd - 5, headerEnd + 40, qsizetype(whole.size() / 2),
             whole.size() - 16, whole.size() - 1}) {
        const QString cut = writeFile(vn("cut.korvane"), whole.left(kept));
        EXPECT_EQ(messageOfOpening(cut, kPassword), incompleteBackupText()) << kept;
        // Whatever was typed: the file is told short before any key is tried.
        EXPECT_EQ(messageOfOpening(cut, vn("mật khẩu khác 99")), incompleteBackupText()) << kept;
    }
}

TEST_F(BackupFaultsTest, ACutEnvelopeWithoutItsLengthSpeaksOfThePasswordOnlyWhenItIsWrong)
{
    seedManyOrders();
    keys.setup(kPassword);
    StreamLike in(service.build().content->readAll());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray whole;
    QBuffer out(&whole);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    encryptBackup(in, out, keys.recipients(), vn("1.0.0"), clock.now(), AppDatabase::schemaVersion);
    ASSERT_FALSE(whole.contains("contentLength"));
    const QString cut = writeFile(vn("old_cut.korvane"), whole.left(whole.size() * 2 / 3));
    // The password opened the data key: the failure is the file's.
    EXPECT_EQ(messageOfOpening(cut, kPassword), incompleteBackupText());
    EXPECT_EQ(messageOfOpening(cut, vn("mật khẩu khác 99")), kWrongSecret);
    ASSERT_NO_THROW(service.decrypt(writeFile(vn("old.korvane"), whole), kPassword, std::nullopt));
}

TEST_F(BackupFaultsTest, ACutPlainBackupIsCalledIncomplete)
{
    seedManyOrders();
    const QByteArray whole = service.build().content->readAll();
    ASSERT_NO_THROW(service.inspect(writeFile(vn("whole.korvane"), whole)));
    for (const qsizetype kept : {qsizetype(100), qsizetype(whole.size() / 2), whole.size() - 10}) {
        const QString cut = writeFile(vn("cut.korvane"), whole.left(kept));
        EXPECT_EQ(backupMessageOf([&] { service.inspect(cut); }), incompleteBackupText()) << kept;
    }
    // A file that never was a backup is still called so.
    EXPECT_EQ(backupMessageOf([&] { service.inspect(writeFile(vn("notes.korvane"), "PK\x03\x04 notes")); }),
        vn("Không đọc được tệp. Đây không phải bản sao lưu Korvane."));
}

TEST_F(BackupFaultsTest, SavingToAFullDiskSaysSoInVietnameseAndLeavesNothing)
{
    const QString source = writeFile(vn("made.korvane"), QByteArray(3 << 20, 'a'));
    QDir target(path(vn("usb")));
    ASSERT_TRUE(target.mkpath(vn(".")));
    const QString saved = target.filePath(vn("manual1.korvane"));
    QString refusal;
    {
        const FileSizeLimit full(1 << 20);
        refusal = refusalOf([&] { BackupContent::borrowed(source)->copyTo(saved); });
    }
    EXPECT_EQ(refusal, writeFailureText(vn("Không ghi được tệp"), saved, qt_error_string(EFBIG)));
    EXPECT_TRUE(refusal.contains(vn("Ổ đĩa không nhận tệp lớn đến vậy"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(vn("canceled"))) << refusal.toStdString();
    EXPECT_TRUE(target.entryList(QDir::Files | QDir::Hidden).isEmpty()) << target.entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

TEST_F(BackupFaultsTest, RowsPastTheStoresLimitsMakeTheFileInvalid)
{
    struct Case
    {
        const char *what;
        std::function<void(const crafted_backup::Put &)> data;
        QString refusal; // empty: the file passes
    };
    const QString longName = vn("Bảng \"products\", cột \"name\" có giá trị dài hoặc ngắn quá mức cho phép.");
    const QString longPicture
        = vn("Bảng \"money_attachments\", cột \"data_base64\" có giá trị dài hoặc ngắn quá mức cho phép.");
    const QList<Case> cases {
        {"names at the limit", [](auto &put) { crafted_backup::productsWithLongNames(put, 3, 150); }, {}},
        {"a name one past", [](auto &put) { crafted_backup::productsWithLongNames(put, 3, 151); }, longName},
        {"names near the reader's cap",
            [](auto &put) {
                crafted_backup::productsWithLongNames(put, 3, backup_limits::kJsonValue - 16);
            },
            longName},
        {"an empty name", [](auto &put) { crafted_backup::productsWithLongNames(put, 1, 0); }, longName},
        {"pictures at the limit",
            [](auto &put) { crafted_backup::vouchersWithPictures(put, 2, crafted_backup::kLargestPictureText); }, {}},
        {"a picture past it",
            [](auto &put) { crafted_backup::vouchersWithPictures(put, 2, crafted_backup::kLargestPictureText + 4); },
            longPicture},
    };
    const qint64 productsBefore = scalar("SELECT count(*) FROM products");
    for (const Case &c : cases) {
        const QString file = path(vn("crafted.korvane"));
        crafted_backup::write(file, path(vn("crafted.deflate")), c.data);
        const QString message = backupMessageOf([&] { service.inspect(file); });
        EXPECT_EQ(message, c.refusal.isEmpty() ? vn("<no exception>") : c.refusal) << c.what;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM products"), productsBefore);
}

TEST_F(BackupFaultsTest, RestoringHundredsOfPicturesHoldsAFewPiecesAtATime)
{
    // 300 vouchers with a picture each at the largest size the store keeps: 205 MB of text,
    // held as 410 MB once read. The restore may hold a few pieces of it, never the lot.
    constexpr int kPictures = 300;
    constexpr qint64 kCeiling = 160 * 1024 * 1024;
    const QString file = path(vn("pictures.korvane"));
    crafted_backup::write(file, path(vn("pictures.deflate")), [](const crafted_backup::Put &put) {
        crafted_backup::vouchersWithPictures(put, kPictures, crafted_backup::kLargestPictureText);
    });
    const BackupPreview preview = service.inspect(file);
    ASSERT_EQ(preview.count(vn("money_attachments")), kPictures);
    if (!PeakMemory::reset())
        GTEST_SKIP() << "this kernel does not let a process reset its peak memory "
                        "(/proc/self/clear_refs), so what a restore holds cannot be measured";

    const qint64 before = PeakMemory::resident();
    service.restore(preview);
    const qint64 restoring = PeakMemory::residentPeak() - before;
    EXPECT_EQ(scalar("SELECT count(*) FROM money_attachments"), kPictures);
    EXPECT_LT(restoring, kCeiling) << restoring / 1048576 << " MB";

    // Again over those pictures, with the safety copy of them made first.
    ASSERT_TRUE(PeakMemory::reset()) << "the peak could be reset a moment ago";
    const qint64 again = PeakMemory::resident();
    int safetyCopies = 0;
    service.restore(preview, [&](const BackupFile &) { ++safetyCopies; return PlacedFile {}; });
    const qint64 withSafetyCopy = PeakMemory::residentPeak() - again;
    EXPECT_EQ(safetyCopies, 1);
    EXPECT_LT(withSafetyCopy, kCeiling) << withSafetyCopy / 1048576 << " MB";
}

TEST_F(BackupFaultsTest, ACheckAskedToStopStopsWithoutCallingTheFileDamaged)
{
    // Enough data that a whole check takes a while: the stop must cut it short, not be
    // noticed only once every row was read.
    const QString file = path(vn("pictures.korvane"));
    crafted_backup::write(file, path(vn("pictures.deflate")), [](const crafted_backup::Put &put) {
        crafted_backup::vouchersWithPictures(put, 150, crafted_backup::kLargestPictureText);
    });
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(service.inspect(file).count(vn("money_attachments")), 150);
    const qint64 wholeCheck = clock.elapsed();

    Cancellation closing;
    std::atomic<bool> began = false;
    std::thread stopper([&] {
        while (!began)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(wholeCheck / 10));
        closing.cancel();
    });
    clock.restart();
    began = true;
    EXPECT_THROW(service.inspect(BackupContent::borrowed(file), closing), WorkCancelled);
    const qint64 stopped = clock.elapsed();
    stopper.join();
    EXPECT_LT(stopped, wholeCheck / 2) << "a whole check took " << wholeCheck << " ms";
    // The file was never called damaged: it checks whole again.
    EXPECT_EQ(service.inspect(file).count(vn("money_attachments")), 150);
}

TEST_F(BackupFaultsTest, ARestoreWhoseSafetyCopyDoesNotFitReplacesNothing)
{
    seedManyOrders();
    const QString chosen = writeFile(vn("chosen.korvane"), service.build().content->readAll());
    const BackupPreview preview = service.inspect(chosen);
    sql("DELETE FROM orders WHERE id > 12");
    for (const bool encrypted : {false, true}) {
        if (encrypted)
            keys.setup(kPassword);
        const QString before = dump();
        SmallDisk disk(1 << 20);
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason();
        ASSERT_TRUE(QDir().mkpath(disk.filePath(vn("backups"))));
        disk.fill();
        const QString refusal = refusalOf([&] {
            service.restore(preview, [&](const BackupFile &f) { return writeSafetyCopy(disk.path(), f).placed; });
        });
        EXPECT_TRUE(refusal.contains(diskFullAdvice()))
            << encrypted << ": " << refusal.toStdString();
        EXPECT_EQ(dump(), before) << encrypted;
        EXPECT_EQ(
            QDir(disk.filePath(vn("backups"))).entryList(QDir::Files | QDir::Hidden), QStringList())
            << encrypted;
    }
}

TEST_F(BackupFaultsTest, ABackupOnAFullDiskNamesItsFolderAndSaysTheDiskIsFull)
{
    seedManyOrders();
    // Notes that do not compress: each work file then takes several pages.
    for (int i = 401; i <= 700; ++i)
        sql("INSERT INTO orders (id, business_date, code, status, created_at, note) VALUES "
            "(?1, '2026-12-14', ?1, 1, 1781422200, ?2)",
            {qint64(i),
                QString::fromLatin1(
                    QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256)
                        .toHex())});
    keys.setup(kPassword);
    // The sizes of the three work files of an encrypted backup of this data, in whole pages.
    const auto pages = [](qint64 bytes) { return (bytes + 4095) / 4096 * 4096; };
    const BackupDraft draft = service.draft();
    ASSERT_GT(draft.deflated.compressedSize, 8192) << "each step must need more than a page";
    const qint64 deflated = pages(draft.deflated.compressedSize);
    const qint64 zipped = pages(draft.deflated.compressedSize + 1024);
    struct Case
    {
        const char *step;
        qint64 room;
    };
    const QList<Case> cases {
        {"compressing the data", 0},
        {"writing the archive", deflated + 4096},
        {"encrypting it", deflated + zipped},
    };
    for (const Case &c : cases) {
        SmallDisk disk(4 << 20);
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason();
        const QString folder = disk.filePath(vn("backups"));
        BackupService onDisk {ctx, &keys, vn("1.1.0"), folder};
        ASSERT_TRUE(QDir().mkpath(folder));
        disk.fill(c.room);
        const QString refusal = refusalOf([&] { onDisk.createBackup(); });
        EXPECT_TRUE(refusal.contains(diskFullAdvice())) << c.step << ": " << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(folder) + vn(". ")))
            << c.step << ": " << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(vn("/."))) << c.step << ": " << refusal.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.step;
    }
}
