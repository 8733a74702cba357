// On this machine the check of a file writes its rows into a database of their own, and the
// restore puts that file in the place of the shop's. These tests hold it to what a restore in
// one transaction of the shop's own connection (a LAN client's) leaves, and to leaving no copy
// behind.

#include "backup_fixture.h"

#include "data/backup/backup_limits.h"
#include "data/backup/backup_reader.h"
#include "data/backup/backup_work_files.h"
#include "data/backup/disk_reserve.h"
#include "data/backup/restore_copy.h"
#include "data/db/database_error.h"
#include "data/db/live_query.h"
#include "data/db/sqlite_executor.h"
#include "domain/cancellation.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/wait_for.h"

#include <QFileInfo>

#include <atomic>
#include <thread>

#include <sqlite3.h>

namespace {

// A till selling beside the work under test, on a connection of its own to the shop's file:
// every sale it tried is counted as made or refused.
class SalesBeside
{
public:
    explicit SalesBeside(const QString &shopFile)
        : till_([this, shopFile] {
            const auto sells = AppDatabase::forFile(shopFile);
            while (selling_) {
                try {
                    sells->execute(vn("INSERT INTO categories (name) VALUES ('Bán')"));
                    ++made_;
                } catch (const std::exception &) {
                    ++refused_;
                }
            }
        })
    { }
    ~SalesBeside() { stop(); }

    int made() const { return made_; }
    int refused() const { return refused_; }
    // Whether a sale was made after the call, waiting for it.
    bool goesOn() const
    {
        const int before = made_;
        return waitFor([&] { return made_ > before; });
    }
    void stop()
    {
        selling_ = false;
        if (till_.joinable())
            till_.join();
    }

private:
    std::atomic<bool> selling_ {true};
    std::atomic<int> made_ {0};
    std::atomic<int> refused_ {0};
    std::thread till_;
};

// The end of an archive whose directory lists `names` (their data is nowhere), placed so that it
// ends a file of `fileSize` bytes: what a reader of the archive looks at first.
QByteArray directoryEnding(const QList<QByteArray> &names, qint64 fileSize)
{
    const auto le = [](quint64 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
        return out;
    };
    QByteArray directory;
    for (const QByteArray &name : names)
        directory += "PK\x01\x02" + le(20, 2) + le(20, 2) + QByteArray(20, '\0') + le(quint64(name.size()), 2)
            + QByteArray(16, '\0') + name;
    const qint64 endRecord = 22;
    const qint64 at = fileSize - directory.size() - endRecord;
    return directory + "PK\x05\x06" + le(0, 4) + le(quint64(names.size()), 2) + le(quint64(names.size()), 2)
        + le(quint64(directory.size()), 4) + le(quint64(at), 4) + le(0, 2);
}

// The local executor that says it has no file of its own to replace, as a LAN client's has
// not: the restore then runs in place, in one transaction.
class InPlaceExecutor final : public QueryExecutor
{
public:
    explicit InPlaceExecutor(const QString &path)
        : local_(path)
    { }
    void ensureOpen() override { local_.ensureOpen(); }
    SqlResult select(const QString &sql, const SqlArgs &args) override
    {
        return local_.select(sql, args);
    }
    qint64 insert(const QString &sql, const SqlArgs &args) override
    {
        return local_.insert(sql, args);
    }
    qint64 update(const QString &sql, const SqlArgs &args) override
    {
        return local_.update(sql, args);
    }
    void execute(const QString &sql, const SqlArgs &args) override { local_.execute(sql, args); }
    void executeBatch(const QStringList &statements) override { local_.executeBatch(statements); }
    void executeEach(const QString &sql, const QList<SqlArgs> &argsList) override
    {
        local_.executeEach(sql, argsList);
    }
    void begin(int depth) override { local_.begin(depth); }
    void commit(int depth) override { local_.commit(depth); }
    void rollback(int depth) override { local_.rollback(depth); }
    void close() override { local_.close(); }

private:
    SqliteExecutor local_;
};

// Every table of the file (sqlite_sequence included) row by row, the schema itself, and the
// file's version: what a restore leaves, whichever way it went. Rows are in id order, keyed
// rows (settings, sequences) in key order: a row's place in the file is SQLite's own.
QString wholeDatabase(AppDatabase &db)
{
    const QStringList keyed {QStringLiteral("app_settings"), QStringLiteral("sqlite_sequence")};
    QString out;
    const auto text = [](const SqlValue &v) {
        if (const auto *i = std::get_if<qint64>(&v))
            return QString::number(*i);
        if (const auto *s = std::get_if<QString>(&v))
            return u'\'' + *s + u'\'';
        if (const auto *d = std::get_if<double>(&v))
            return QString::number(*d, 'g', 17);
        if (const auto *b = std::get_if<QByteArray>(&v))
            return QString::fromLatin1("x'" + b->toHex() + "'");
        return QStringLiteral("null");
    };
    const auto rowsOf = [&](const QString &sql) {
        QString rows;
        for (const auto &row : db.select(sql).rows) {
            rows += u'[';
            for (const SqlValue &v : row)
                rows += text(v) + u',';
            rows += u']';
        }
        return rows;
    };
    out += QStringLiteral("version ") + rowsOf(QStringLiteral("PRAGMA user_version")) + u'\n';
    out += QStringLiteral("schema ")
        + rowsOf(QStringLiteral(
            "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))
        + u'\n';
    for (const auto &row :
        db.select(
              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            .rows) {
        const QString table = std::get<QString>(row.at(0));
        out += table + u' '
            + rowsOf(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2")
                         .arg(table, keyed.contains(table) ? QStringLiteral("1") : QStringLiteral("rowid")))
            + u'\n';
    }
    return out;
}

QStringList scratchFiles(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral(".restoring_*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

class BackupRestoreCopyTest : public BackupTest
{
protected:
    void SetUp() override
    {
        if (TempDatabase::wrapped())
            GTEST_SKIP() << "through the LAN the restore always runs in place";
        BackupTest::SetUp();
    }

    QString workFolder() const { return work.filePath(vn("backups")); }

    BackupPreview previewOf(const QByteArray &tables)
    {
        const QByteArray data = "{\"tables\":{" + tables + "}}";
        const QString p = work.filePath(vn("restore.korvane"));
        writeZip(p, {{"manifest.json", manifestFor(data)}, {"data.json", data}});
        return service.inspect(p);
    }

    // The shop's own file on a small disk, holding one group, with its backup service working
    // in a folder on the same disk: a restore there meets the disk's limits.
    struct ShopOnDisk
    {
        ShopOnDisk(const SmallDisk &disk, FakeClock &clock, TestSession &session)
            : file(disk.filePath(vn("korvane.sqlite")))
            , db(withOneGroup(AppDatabase::forFile(file)))
            , ctx(*db, clock.clock(), session.actorFn())
            , work(disk.filePath(vn("backups")))
            , service(ctx, nullptr, vn("1.1.0"), work)
        {
            EXPECT_TRUE(QDir().mkpath(work));
        }

        // The disk's free room with the shop's own files counted as free: what anything else
        // took, whatever the till selling beside it wrote meanwhile.
        qint64 roomBesideIt(const SmallDisk &disk) const
        {
            qint64 room = disk.free();
            for (const char *suffix : {"", "-wal", "-shm"})
                room += QFileInfo(file + vn(suffix)).size();
            return room;
        }

        qint64 groups() const
        {
            const SqlResult count = db->select(vn("SELECT count(*) FROM categories"));
            return std::get<qint64>(count.rows.at(0).at(0));
        }

        const QString file;
        const std::unique_ptr<AppDatabase> db;
        const StoreContext ctx;
        const QString work;
        BackupService service;

    private:
        static std::unique_ptr<AppDatabase> withOneGroup(std::unique_ptr<AppDatabase> db)
        {
            db->execute(vn("INSERT INTO categories (id, name) VALUES (1, 'Cà phê')"));
            return db;
        }
    };

    // seedShop and a row in every other table, staff and the security store included.
    void seedEveryTable()
    {
        seedShop();
        insertStaffRow(db.db(), owner, clock.now());
        sql("INSERT INTO security_secrets (key, value) VALUES ('backup_keys', 'bí mật')");
        sql("INSERT INTO product_options (id, product_id, name, price_delta_vnd) VALUES (1, 1, "
            "'Thêm sữa', 5000)");
        sql("INSERT INTO shifts (id, opened_at, opened_by, opened_by_name, opening_cash_vnd) "
            "VALUES (1, 1781420000, 1, 'Chủ quán', 500000)");
        sql("INSERT INTO money_categories (id, name, kind) VALUES (1, 'Điện nước', 1)");
        sql("INSERT INTO money_entries (id, kind, amount_vnd, category_id, source, business_date, "
            "created_at) "
            "VALUES (1, 1, 250000, 1, 0, '2026-12-14', 1781422000)");
        sql("INSERT INTO money_attachments (entry_id, data_base64, created_at) VALUES (1, "
            "'aGVsbG8=', 1781422001)");
        sql("INSERT INTO ingredients (id, name, unit, created_at) VALUES (1, 'Sữa đặc', 'g', "
            "1781420000)");
        sql("INSERT INTO ingredient_packs (ingredient_id, name, qty_base) VALUES (1, 'Lon', 380)");
        sql("INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES (1, 1, 20)");
        sql("INSERT INTO option_recipe_lines (option_id, ingredient_id, qty_delta) VALUES (1, 1, "
            "10)");
        sql("INSERT INTO stock_movements (ingredient_id, kind, qty, business_date, created_at, "
            "order_id) "
            "VALUES (1, 2, -40, '2026-12-14', 1781422200, 1)");
        sql("INSERT INTO stock_counts (id, counted_at, business_date) VALUES (1, 1781423000, "
            "'2026-12-14')");
        sql("INSERT INTO stock_count_lines (count_id, ingredient_id, system_qty, counted_qty, "
            "diff_qty) "
            "VALUES (1, 1, 960, 950, -10)");
    }

    // The shop changed after its backup, in what a restore replaces and in what it keeps.
    void changeAfterTheBackup()
    {
        sql("INSERT INTO categories (id, name) VALUES (40, 'Bánh')");
        sql("DELETE FROM stock_movements");
        sql("INSERT INTO stock_movements (id, ingredient_id, kind, qty, business_date, created_at) "
            "VALUES (90, 1, 1, 1000, '2026-12-15', 1781500000)");
        sql("UPDATE app_settings SET value = 'máy này, sau' WHERE key = 'disclaimer_v1'");
        sql("INSERT INTO app_settings (key, value) VALUES ('receipt_footer', 'sau sao lưu')");
        sql("INSERT INTO security_secrets (key, value) VALUES ('recovery', 'mã')");
        insertStaffRow(db.db(), Actor {2, vn("Thu ngân"), StaffRole::cashier}, clock.now());
        recordAuditAt(clock.now().addDays(-2), vn("product_changed"));
    }
};

// Both ways leave the same file: every table row for row (staff, the security store, device
// settings, the merged log, the sequences), the same schema and version.
TEST_F(BackupRestoreCopyTest, TheCopyLeavesWhatARestoreInOneTransactionLeaves)
{
    seedEveryTable();
    const BackupFile backup = service.createBackup();
    const BackupPreview preview = service.inspect(backup.path());
    ASSERT_TRUE(preview.copy);
    EXPECT_EQ(scratchFiles(workFolder()).size(), 1);
    changeAfterTheBackup();
    const QString inPlacePath = work.filePath(vn("in_place.sqlite"));
    db.hostSql(vn("VACUUM INTO ?1"), {inPlacePath});
    AppDatabase inPlace(std::make_unique<InPlaceExecutor>(inPlacePath));
    ASSERT_FALSE(inPlace.replacesItsFile());
    ASSERT_TRUE(db->replacesItsFile());
    ASSERT_EQ(wholeDatabase(inPlace), wholeDatabase(db.db()));
    BackupService inPlaceService(StoreContext(inPlace, clock.clock(), session.actorFn()), nullptr,
        vn("1.1.0"), workFolder());

    ASSERT_NO_THROW(service.restore(preview));
    ASSERT_NO_THROW(inPlaceService.restore(preview));

    const QString restored = wholeDatabase(db.db());
    EXPECT_EQ(restored, wholeDatabase(inPlace));
    for (const char *kept :
        {"'máy này, sau'", "'mã'", "'Thu ngân'", "'product_changed'", "'backup_restored'"})
        EXPECT_TRUE(restored.contains(vn(kept))) << kept;
    for (const char *replaced : {"'Bánh'", "'receipt_footer'", "1781500000"})
        EXPECT_FALSE(restored.contains(vn(replaced))) << replaced;
    EXPECT_EQ(scalar("SELECT count(*) FROM stock_movements WHERE order_id = 1"), 1);
    // The shop's file keeps its journal, its checks and its links.
    EXPECT_EQ(std::get<QString>(db->select(vn("PRAGMA journal_mode")).rows.at(0).at(0)), vn("wal"));
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(
        std::get<QString>(db->select(vn("PRAGMA integrity_check")).rows.at(0).at(0)), vn("ok"));
    EXPECT_EQ(scratchFiles(workFolder()), QStringList());
    // The copy took the file's place once: the same preview restores again, in place.
    EXPECT_FALSE(preview.copy->usable());
    sql("INSERT INTO categories (id, name) VALUES (41, 'Lần hai')");
    service.restore(preview);
    EXPECT_EQ(scalar("SELECT count(*) FROM categories WHERE id = 41"), 0);
}

// What the copy finds wrong with the file's rows (a link to a row the file lacks, a value a
// column refuses) is the check's own answer, in the restore's words, before anything is
// confirmed; a copy that the disk had no room for leaves the restore to be written in place.
// No copy stays behind.
TEST_F(BackupRestoreCopyTest, AFileTheCopyRefusesIsRefusedByTheCheckAndOneItCannotHoldIsRestoredInPlace)
{
    seedEveryTable();
    const QString before = wholeDatabase(db.db());
    const QString invalid = vn(
        "Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ nguyên.");
    for (const char *rows : {
             "\"order_items\":[{\"order_id\":9,\"product_name_snapshot\":\"x\",\"unit_price_vnd\":1,"
             "\"quantity\":1,\"line_total_vnd\":1}]",
             "\"categories\":[{\"id\":1,\"name\":\"A\"}],\"products\":[{\"id\":1,\"category_id\":7,"
             "\"name\":\"Cà phê\",\"price_vnd\":1}]",
             "\"categories\":[{\"id\":1,\"name\":\"A\"},{\"id\":1,\"name\":\"B\"}]",
         }) {
        EXPECT_EQ(backupMessageOf([&] { previewOf(rows); }), invalid) << rows;
        EXPECT_EQ(scratchFiles(workFolder()), QStringList()) << rows;
    }
    EXPECT_EQ(wholeDatabase(db.db()), before);

    const QString chosen = work.filePath(vn("large.korvane"));
    writeLongMenuFile(chosen);
    std::optional<BackupPreview> large;
    {
        const FileSizeLimit full(256 * 1024);
        large = service.inspect(chosen);
    }
    EXPECT_FALSE(large->copy);
    EXPECT_EQ(scratchFiles(workFolder()), QStringList());
    service.restore(*large);
    EXPECT_EQ(scalar("SELECT count(*) FROM categories"), 3000);
    EXPECT_EQ(scalar("SELECT count(*) FROM staff_users"), 1);

    // A check asked to stop, and a preview let go without a restore, leave no copy either.
    Cancellation closing;
    closing.cancel();
    EXPECT_THROW(service.inspect(BackupContent::borrowed(chosen), closing), WorkCancelled);
    EXPECT_EQ(scratchFiles(workFolder()), QStringList());
    large = service.inspect(chosen);
    EXPECT_TRUE(large->copy);
    EXPECT_EQ(scratchFiles(workFolder()).size(), 1);
    large.reset();
    EXPECT_EQ(scratchFiles(workFolder()), QStringList());
}

// The connection whose file was replaced under it keeps serving: a watched query sees the
// restored rows, a statement prepared before runs again, and writes go on.
TEST_F(BackupRestoreCopyTest, TheConnectionGoesOnWithTheRestoredData)
{
    seedEveryTable();
    const BackupPreview preview
        = previewOf("\"categories\":[{\"id\":7,\"name\":\"Mới\"},{\"id\":8,\"name\":\"Mới 2\"}]");
    ASSERT_TRUE(preview.copy);
    LiveQuery<qint64> categories(db.db(), {vn("categories")}, [this] {
        return std::get<qint64>(db->select(vn("SELECT count(*) FROM categories")).rows.at(0).at(0));
    });
    ASSERT_TRUE(waitFor([&] { return !categories.isLoading() && categories.value() == 2; }));
    const QString byId = vn("SELECT name FROM categories WHERE id = ?1");
    EXPECT_EQ(db->select(byId, {qint64(1)}).rows.size(), 1); // prepared and kept

    service.restore(preview);

    EXPECT_TRUE(waitFor([&] {
        return categories.value() == 2 && !categories.isLoading()
            && db->select(byId, {qint64(7)}).rows.size() == 1;
    }));
    EXPECT_EQ(db->select(byId, {qint64(1)}).rows.size(), 0);
    EXPECT_EQ(std::get<QString>(db->select(byId, {qint64(8)}).rows.at(0).at(0)), vn("Mới 2"));
    db->customInsert(vn("INSERT INTO categories (id, name) VALUES (9, 'Sau khôi phục')"), {},
        {vn("categories")});
    EXPECT_TRUE(waitFor([&] { return categories.value() == 3; }));
    EXPECT_EQ(scalar("SELECT count(*) FROM staff_users"), 1);
}

// The file is swapped only outside a transaction and only when the shop's log was folded into
// its file; a preparation that fails leaves the file, the copy where it was.
TEST_F(BackupRestoreCopyTest, TheFileIsSwappedWholeOrNotAtAll)
{
    seedEveryTable();
    const QString copy = work.filePath(vn("copy.sqlite"));
    db.hostSql(vn("VACUUM INTO ?1"), {copy});
    sql("INSERT INTO categories (id, name) VALUES (9000, 'Sau bản chép')");
    const QString before = wholeDatabase(db.db());
    EXPECT_THROW(db->transaction([&] { db->replaceFileWith(copy, [] { }); }), DatabaseError);
    EXPECT_THROW(db->replaceFileWith(copy, [] { throw DatabaseError(vn("không")); }), DatabaseError);
    EXPECT_EQ(wholeDatabase(db.db()), before);
    EXPECT_TRUE(QFileInfo::exists(copy));

    // Another connection keeps the log from being folded in: the file stays.
    {
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(db.path().toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM categories", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_THROW(db->replaceFileWith(copy, [] { }), DatabaseError);
        sqlite3_close(other);
    }
    EXPECT_EQ(wholeDatabase(db.db()), before);
    EXPECT_TRUE(QFileInfo::exists(copy));

    db->replaceFileWith(copy, [] { });
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(scalar("SELECT count(*) FROM categories WHERE id = 9000"), 0);
    EXPECT_EQ(std::get<QString>(db->select(vn("PRAGMA journal_mode")).rows.at(0).at(0)), vn("wal"));
}

// A copy that a killed check or restore left goes at start.
TEST_F(BackupRestoreCopyTest, ACopyThatAKillLeftGoesAtStart)
{
    const QString folder = workFolder();
    QDir().mkpath(folder);
    for (const char *name : {".restoring_Ab12Cd", ".restoring_Ab12Cd-journal", "restoring_Ab12Cd"}) {
        QFile file(QDir(folder).filePath(vn(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(backup_work::removeLeftovers(folder), 2);
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {vn("restoring_Ab12Cd")});
}

// On a disk with no room for the copy, the check goes through without one and the restore
// writes in place, which says the disk is full and keeps the data; with room again the copy
// is made and takes the file's place. No copy stays behind either way.
TEST_F(BackupRestoreCopyTest, OnAFullDiskTheCheckMakesNoCopyAndTheDataStays)
{
    SmallDisk disk(48 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString chosen = work.filePath(vn("large.korvane"));
    writeLongMenuFile(chosen);

    ShopOnDisk shop(disk, clock, session);
    disk.fill(64 * 1024);

    std::optional<BackupPreview> preview = shop.service.inspect(chosen);
    EXPECT_FALSE(preview->copy);
    EXPECT_EQ(scratchFiles(shop.work), QStringList());
    EXPECT_EQ(backupMessageOf([&] { shop.service.restore(*preview); }),
        vn("Không khôi phục được vì ổ đĩa đã đầy khi ghi dữ liệu (tệp ") + shop.file
            + vn("). Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại. Dữ liệu "
                 "hiện tại được giữ nguyên."));
    EXPECT_EQ(shop.groups(), 1);

    ASSERT_TRUE(QFile::remove(disk.filePath(vn("filler"))));
    preview = shop.service.inspect(chosen);
    ASSERT_TRUE(preview->copy);
    shop.service.restore(*preview);
    EXPECT_EQ(shop.groups(), 3000);
    preview.reset();
    EXPECT_EQ(scratchFiles(shop.work), QStringList());
}

// The copy shares the disk with the shop: it is made only while the disk keeps the shop's
// reserve free. A file whose copy would cross it is checked without one while sales go on
// beside the check, none of them meeting a full disk, and the restore then writes in place.
TEST_F(BackupRestoreCopyTest, ACheckNeverTakesTheRoomTheShopsSalesNeed)
{
    SmallDisk disk(96 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString chosen = work.filePath(vn("large.korvane"));
    QByteArray rows = "\"categories\":[";
    constexpr int kRows = 40000;
    for (int id = 1; id <= kRows; ++id)
        rows += (id > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(id) + ",\"name\":\""
            + QByteArray(100, char('a' + id % 26)) + "\"}";
    const QByteArray data = "{\"tables\":{" + rows + "]}}";
    writeZip(chosen, {{"manifest.json", manifestFor(data)}, {"data.json", data}});

    ShopOnDisk shop(disk, clock, session);
    // Room for the rows once, but not for them and the reserve.
    disk.fill(backup_limits::kRestoreReserveMargin + declaredDataSize(chosen) / 2);

    SalesBeside sales(shop.file);
    ASSERT_TRUE(sales.goesOn());
    std::optional<BackupPreview> preview = shop.service.inspect(chosen);
    ASSERT_TRUE(sales.goesOn()); // and after
    sales.stop();

    EXPECT_EQ(sales.refused(), 0);
    EXPECT_FALSE(preview->copy);
    EXPECT_EQ(scratchFiles(shop.work), QStringList());
    shop.service.restore(*preview);
    EXPECT_EQ(shop.groups(), kRows);
}

// The file a person picks to restore is looked at before a byte of it is copied into the work
// folder, which shares its disk with the shop: a file that is no backup is refused by its first
// bytes, and one whose copy would leave the disk less than the shop's reserve is refused at once,
// while sales go on beside it. A small backup still copies.
TEST_F(BackupRestoreCopyTest, AChosenFileIsLookedAtBeforeItIsCopiedAndLeavesTheShopItsRoom)
{
    SmallDisk disk(64 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    ShopOnDisk shop(disk, clock, session);
    const std::optional<RestoreCopyLayout> layout = shop.service.restoreCopyLayout();
    ASSERT_TRUE(layout);
    // Files that take no room where they are, as large as a backup may be; an archive's
    // directory, when given, ends them.
    const auto sparse = [&](const char *name, const QByteArray &head, qint64 size,
                            const QList<QByteArray> &listed = {}) {
        const QString file = work.filePath(vn(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size));
        if (!listed.isEmpty()) {
            const QByteArray ending = directoryEnding(listed, size);
            EXPECT_TRUE(f.seek(size - ending.size()) && f.write(ending) == ending.size());
        }
        return file;
    };
    const QList<QByteArray> backupEntries {"manifest.json", "data.json"};
    const QString noRoom = vn("Không sao chép được tệp vào thư mục ") + shop.work
        + vn(": ổ đĩa không còn đủ chỗ cho tệp này mà vẫn chừa chỗ cho dữ liệu bán hàng. "
             "Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại.");
    const qint64 roomBeyondReserve = disk.free() - DiskReserve(shop.file).bytes();
    ASSERT_GT(roomBeyondReserve, 4 << 20);
    const struct
    {
        const char *what;
        QString file;
        QString refusal;
    } cases[] {
        {"two gigabytes of nothing named as a backup",
            sparse("khong_phai.korvane", {}, qint64(2) << 30), notABackupText()},
        {"a picture named as a backup", sparse("anh.korvane", "\x89PNG\r\n\x1a\n", 1 << 20),
            notABackupText()},
        {"600 MiB that begin as an archive and end in no directory",
            sparse("pk.korvane", "PK\x03\x04", qint64(600) << 20), notABackupText()},
        {"an archive of 600 MiB of pictures",
            sparse("anh.zip", "PK\x03\x04", qint64(600) << 20, {"anh_1.jpg", "anh_2.jpg"}), notABackupText()},
        {"an archive as large as a backup may be",
            sparse("lon.korvane", "PK\x03\x04", qint64(2) << 30, backupEntries), noRoom},
        {"an archive that fits the disk but not beside the reserve",
            sparse("vua.korvane", "PK\x03\x04", roomBeyondReserve + (1 << 20), backupEntries), noRoom},
        {"an encrypted file that fits beside the reserve but not with its opened form",
            sparse("vua_ma_hoa.korvane", "DRAVELO\x02", roomBeyondReserve * 2 / 3), noRoom},
    };

    SalesBeside sales(shop.file);
    ASSERT_TRUE(sales.goesOn());
    for (const auto &c : cases) {
        const qint64 before = shop.roomBesideIt(disk);
        EXPECT_EQ(backupMessageOf([&] { shop.service.privateCopy(c.file, layout); }), c.refusal) << c.what;
        EXPECT_EQ(QDir(shop.work).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << c.what;
        EXPECT_GE(shop.roomBesideIt(disk), before - (1 << 20)) << c.what << ": the refusal took the room";
    }
    ASSERT_TRUE(sales.goesOn());
    sales.stop();
    EXPECT_EQ(sales.refused(), 0);

    // What fits beside the reserve is copied.
    for (const QString &fits : {sparse("vua_du.korvane", "PK\x03\x04", roomBeyondReserve * 2 / 3, backupEntries),
             sparse("nho_ma_hoa.korvane", "DRAVELO\x02", roomBeyondReserve / 3)}) {
        const auto copy = shop.service.privateCopy(fits, layout);
        EXPECT_EQ(QFileInfo(copy->path()).size(), QFileInfo(fits).size());
    }
    EXPECT_EQ(QDir(shop.work).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// A restore in place writes its rows through the database's log, whether it is kept or refused
// halfway and rolled back: the log gives that room back as the restore ends, not when the
// program closes, and the shop goes on selling after it.
TEST_F(BackupRestoreCopyTest, ARestoreInPlaceGivesTheLogsRoomBackWhetherKeptOrRefused)
{
    QByteArray groups = "\"categories\":[";
    for (int id = 1; id <= 40000; ++id)
        groups += (id > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(id) + ",\"name\":\""
            + QByteArray(100, char('a' + id % 26)) + "\"}";
    const struct
    {
        const char *what;
        QByteArray data;
        QString outcome;
    } cases[] {
        {"a sound file", "{\"tables\":{" + groups + "]}}", vn("<no exception>")},
        // A product of a group the file lacks: refused once the groups are in.
        {"a file refused halfway",
            "{\"tables\":{" + groups
                + "],\"products\":[{\"id\":1,\"category_id\":999999,\"name\":\"Mồ côi\",\"price_vnd\":1000}]}}",
            invalidRestoreDataText()},
    };
    const QString log = db.path() + vn("-wal");
    seedShop();
    for (const auto &c : cases) {
        const QString chosen = work.filePath(vn("chon.korvane"));
        writeZip(chosen, {{"manifest.json", manifestFor(c.data)}, {"data.json", c.data}});
        const QString before = dump();

        const BackupPreview preview = service.inspect(BackupContent::borrowed(chosen), std::nullopt);
        ASSERT_FALSE(preview.copy) << c.what;
        EXPECT_EQ(backupMessageOf([&] { service.restore(preview); }), c.outcome) << c.what;
        if (c.outcome == invalidRestoreDataText())
            EXPECT_EQ(dump(), before) << c.what;
        else
            EXPECT_EQ(scalar("SELECT count(*) FROM categories"), 40000) << c.what;
        EXPECT_EQ(QFileInfo(log).size(), 0) << c.what << ": the restored rows' log keeps its room";
        sql("INSERT INTO categories (name) VALUES ('Sau khi khôi phục')");
        EXPECT_EQ(scalar("SELECT count(*) FROM categories WHERE name = 'Sau khi khôi phục'"), 1) << c.what;
        sql("DELETE FROM categories WHERE name = 'Sau khi khôi phục'");
        ASSERT_TRUE(QFile::remove(chosen));
    }
}
