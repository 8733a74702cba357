#include "backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/safety_copy_writer.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/without_file_rights.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

const QString kInvalid = vn("Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ liệu hiện tại được giữ nguyên.");

// The "tables" of a data.json, each as its JSON value, audit_log without ids.
QMap<QString, QByteArray> tablesOf(const QByteArray &data)
{
    rapidjson::Document doc;
    doc.Parse(data.constData(), size_t(data.size()));
    QMap<QString, QByteArray> out;
    for (auto &m : doc["tables"].GetObject()) {
        if (QByteArray(m.name.GetString()) == "audit_log")
            for (auto &row : m.value.GetArray())
                row.RemoveMember("id");
        // Settings are keyed rows: a restore keeps this machine's own rows where they were.
        QByteArrayList rows;
        for (auto &row : m.value.GetArray()) {
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            row.Accept(writer);
            rows.append(QByteArray(text.GetString()));
        }
        if (QByteArray(m.name.GetString()) == "app_settings")
            std::sort(rows.begin(), rows.end());
        out.insert(QString::fromUtf8(m.name.GetString()), "[" + rows.join(',') + "]");
    }
    return out;
}

} // namespace

class BackupRestoreTest : public BackupTest
{
protected:
    QString path(const char *name) { return work.filePath(vn(name)); }

    // A plain backup whose data.json is `tables` (the inside of the "tables" object).
    BackupPreview previewOf(const QByteArray &tables)
    {
        const QByteArray data = "{\"tables\":{" + tables + "}}";
        const QString p = path("restore.korvane");
        writeZip(p, {{"manifest.json", manifestFor(data)}, {"data.json", data}});
        return service.inspect(p);
    }

    // The same file checked as a LAN client checks it, without a copy of its rows: the
    // restore then writes in place and is what refuses a bad row.
    BackupPreview inPlacePreviewOf(const QByteArray &tables)
    {
        previewFile(tables);
        return service.inspect(BackupContent::borrowed(path("restore.korvane")), std::nullopt);
    }

    // The refusal of the check itself where it copies the file's rows (a database file of
    // this machine), else none: through a LAN client the check makes no copy.
    std::optional<QString> checkRefusalOf(const QByteArray &tables)
    {
        if (!db->replacesItsFile())
            return std::nullopt;
        previewFile(tables);
        return backupMessageOf([&] { service.inspect(path("restore.korvane")); });
    }

    void previewFile(const QByteArray &tables)
    {
        const QByteArray data = "{\"tables\":{" + tables + "}}";
        writeZip(path("restore.korvane"), {{"manifest.json", manifestFor(data)}, {"data.json", data}});
    }

    QStringList safetyCopies()
    {
        return QDir(work.filePath(vn("support/backups"))).entryList(QDir::Files, QDir::Name);
    }
    BackupService::SafetyWriter writer()
    {
        return [this](const BackupFile &file) { return writeSafetyCopy(work.filePath(vn("support")), file).placed; };
    }
};

TEST_F(BackupRestoreTest, RoundTripGivesTheSameData)
{
    seedShop();
    const BackupFile first = service.createBackup();
    const QByteArray firstData = zipEntries(first.path()).at(1).second;
    const BackupPreview preview = service.inspect(first.path());
    EXPECT_EQ(preview.count(vn("products")), 2);

    service.wipeAll();
    EXPECT_EQ(scalar("SELECT count(*) FROM products"), 0);
    service.restore(preview, writer());
    const QByteArray secondData = zipEntries(service.build().path()).at(1).second;

    auto before = tablesOf(firstData);
    auto after = tablesOf(secondData);
    // The log gained this test's own rows; the file's rows are all still there.
    const QByteArray beforeAudit = before.take(vn("audit_log"));
    const QByteArray afterAudit = after.take(vn("audit_log"));
    EXPECT_EQ(before, after);
    EXPECT_TRUE(afterAudit.contains(beforeAudit.mid(1, beforeAudit.size() - 2)));
    EXPECT_EQ(safetyCopies(), QStringList {vn("truoc_khoi_phuc_korvane_backup_20261214_0930.korvane")});

    const auto restored = db->select(vn("SELECT detail FROM audit_log WHERE action = 'backup_restored'")).rows;
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(std::get<QString>(restored.at(0).at(0)),
              vn("Bản sao lưu ngày ") + clock.now().toString(vn("yyyy-MM-ddTHH:mm:ss.zzz")));
}

TEST_F(BackupRestoreTest, DeviceSettingsStayAndTheShopProfileIsTheFilesOrTheDefault)
{
    sql("INSERT INTO app_settings (key, value) VALUES ('disclaimer_v1', 'máy này'), "
        "('last_backup_at', 'hôm qua'), ('disclaimerXv2', 'không phải của máy'), ('menu_seeded', '0')");
    sql("UPDATE shop_profile SET name = 'Quán cũ'");
    service.restore(previewOf(
        "\"app_settings\":[{\"key\":\"disclaimer_v1\",\"value\":\"tệp\"},{\"key\":\"last_backup_at\",\"value\":\"tệp\"},"
        "{\"key\":\"menu_seeded\",\"value\":\"0\"},{\"key\":\"labels_json\",\"value\":\"{}\"}]"));
    EXPECT_EQ(setting("disclaimer_v1"), vn("máy này"));
    EXPECT_EQ(setting("last_backup_at"), vn("hôm qua"));
    // The underscore is literal: this key is not a device setting.
    EXPECT_EQ(setting("disclaimerXv2"), std::nullopt);
    EXPECT_EQ(setting("menu_seeded"), vn("1"));
    EXPECT_EQ(setting("labels_json"), vn("{}"));
    EXPECT_EQ(dump({vn("shop_profile")}),
              vn("shop_profile:[1,'Quán cà phê','','','PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN','','','',"
                "'Bán hàng cho: Bán cho người tiêu dùng',]\n"));

    service.restore(previewOf("\"shop_profile\":[{\"id\":1,\"name\":\"Quán Mới\",\"address\":\"1 Lê Lợi\"}]"));
    EXPECT_EQ(scalar("SELECT count(*) FROM shop_profile"), 1);
    EXPECT_EQ(std::get<QString>(db->select(vn("SELECT name FROM shop_profile")).rows.at(0).at(0)), vn("Quán Mới"));
}

TEST_F(BackupRestoreTest, BadFilesLeaveTheDataAndTheSafetyCopy)
{
    seedShop();
    const QString before = dump();
    struct Case { const char *name; QByteArray tables; QString message; };
    const QByteArray parents = "\"categories\":[{\"id\":1,\"name\":\"A\"}],\"orders\":[{\"id\":1,\"business_date\":"
                               "\"2026-12-14\",\"code\":1,\"created_at\":1}],";
    // Far more rows after the bad one than are read ahead of the inserts.
    QByteArray manyAfter = "\"categories\":[{\"id\":1,\"name\":\"A\"},{\"id\":1,\"name\":\"B\"}";
    for (int id = 2; id < 6000; ++id)
        manyAfter += ",{\"id\":" + QByteArray::number(id) + ",\"name\":\"C\"}";
    manyAfter += "]";
    const QList<Case> cases {
        {"item of a missing order", "\"order_items\":[{\"order_id\":9,\"product_name_snapshot\":\"x\","
                                    "\"unit_price_vnd\":1,\"quantity\":1,\"line_total_vnd\":1}]", kInvalid},
        {"null in a NOT NULL column", "\"categories\":[{\"id\":1,\"name\":null}]", kInvalid},
        {"bad last row of the last table", parents + "\"kitchen_cancels\":[{\"order_id\":1,\"product_name\":\"a\","
                                           "\"qty\":1,\"created_at\":1},{\"order_id\":1,\"product_name\":\"b\","
                                           "\"qty\":0,\"created_at\":1}]", kInvalid},
        {"duplicate id", "\"categories\":[{\"id\":1,\"name\":\"A\"},{\"id\":1,\"name\":\"B\"}]", kInvalid},
        {"bad row early in a long table", manyAfter, kInvalid},
    };
    for (const Case &c : cases) {
        // Where the check copies the rows, it refuses the file before anything is confirmed;
        // the restore in place refuses it with the same sentence.
        EXPECT_EQ(checkRefusalOf(c.tables).value_or(c.message), c.message) << c.name;
        const BackupPreview preview = inPlacePreviewOf(c.tables);
        EXPECT_EQ(backupMessageOf([&] { service.restore(preview, writer()); }), c.message) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
    EXPECT_EQ(safetyCopies().size(), 5); // one per attempt, none replaced

    // A file changed after it was checked is refused as a whole where the restore reads it
    // again; where the check kept its rows apart, those are what the restore puts in.
    const BackupPreview preview = previewOf("\"categories\":[{\"id\":5,\"name\":\"A\"}]");
    writeZip(path("restore.korvane"), {{"manifest.json", "{}"}, {"data.json", "{\"tables\":{\"categories\":[{\"id\":5,\"name\":\"B\"}]}}"}});
    BackupPreview readAgain = preview;
    readAgain.copy.reset();
    EXPECT_EQ(backupMessageOf([&] { service.restore(readAgain); }), kInvalid);
    EXPECT_EQ(dump(), before);
    if (preview.copy) {
        service.restore(preview);
        EXPECT_EQ(scalar("SELECT count(*) FROM categories WHERE id = 5 AND name = 'A'"), 1);
    }
}

// Where the connection refuses an orphan row as it goes in, the insert itself refuses the
// file; where it does not, the links are checked once every row is in. Either way nothing
// changes.
TEST_F(BackupRestoreTest, AnOrphanRowIsRefusedWhetherOrNotTheConnectionChecksLinks)
{
    seedShop();
    const QString before = dump();
    const BackupPreview preview = inPlacePreviewOf(
        "\"order_items\":[{\"order_id\":9,\"product_name_snapshot\":\"x\",\"unit_price_vnd\":1,"
        "\"quantity\":1,\"line_total_vnd\":1}]");
    EXPECT_EQ(backupMessageOf([&] { service.restore(preview); }), kInvalid);
    EXPECT_EQ(dump(), before);

    db.hostSql(vn("PRAGMA foreign_keys = OFF"));
    EXPECT_EQ(backupMessageOf([&] { service.restore(preview); }),
              vn("Dữ liệu sao lưu không nhất quán (sai liên kết giữa các bảng)."));
    db.hostSql(vn("PRAGMA foreign_keys = ON"));
    EXPECT_EQ(dump(), before);
}

TEST_F(BackupRestoreTest, PermissionAndAFailingWriterStopBeforeAnyChange)
{
    seedShop();
    const QString before = dump();
    const BackupPreview preview = previewOf("");
    bool written = false;
    session.signIn(Actor(2, vn("Minh"), StaffRole::manager));
    EXPECT_EQ(backupMessageOf([&] { service.restore(preview, [&](const BackupFile &) { written = true; return PlacedFile {}; }); }),
              vn("AppException: Bạn không có quyền thực hiện thao tác này."));
    EXPECT_FALSE(written);
    EXPECT_EQ(backupMessageOf([&] { service.wipeAll(); }), vn("AppException: Bạn không có quyền thực hiện thao tác này."));

    session.signIn(owner);
    EXPECT_THROW(service.restore(preview, [](const BackupFile &) -> PlacedFile { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    EXPECT_EQ(dump(), before);
}

TEST_F(BackupRestoreTest, SafetyCopyIsEncryptedWhenKeysAreSetUp)
{
    keys.setup(vn("mật khẩu sao lưu 1"));
    QByteArray copy;
    service.restore(previewOf(""), [&](const BackupFile &file) {
        EXPECT_TRUE(file.encrypted);
        copy = file.content->readAll();
        return PlacedFile {};
    });
    EXPECT_TRUE(isEncryptedBackup(copy));
    // No "backup_created" row for the safety copy.
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action = 'backup_created'"), 0);
}

// A support folder that takes the safety copy but refuses to confirm its name (its sync after
// the rename): the copy is there and reads back whole, so the restore goes on, and what it
// tells the person says the copy may not survive a power cut. A confirmed copy tells nothing.
TEST_F(BackupRestoreTest, ASafetyCopyTheDriveDidNotConfirmIsToldWithTheRestore)
{
    seedShop();
    const QString backups = work.filePath(vn("support/backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const bool refusesSync : {false, true}) {
        SCOPED_TRACE(refusesSync ? "a folder that refuses its sync" : "a folder that confirms its names");
        ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), refusesSync ? 0300 : 0700), 0);
        QString written;
        const PlacedFile told = service.restore(previewOf("\"categories\":[{\"id\":5,\"name\":\"A\"}]"),
            [&](const BackupFile &file) {
                // The folder's modes bite on this thread alone, and only while the copy is written.
                const WithoutFileRights lowered;
                if (refusesSync) {
                    const int fd = ::open(QFile::encodeName(backups).constData(), O_RDONLY | O_DIRECTORY);
                    if (fd >= 0) {
                        ::close(fd);
                        return PlacedFile {};
                    }
                }
                const SafetyCopy copy = writeSafetyCopy(work.filePath(vn("support")), file);
                written = copy.path;
                return copy.placed;
            });
        ::chmod(QFile::encodeName(backups).constData(), 0700);
        if (written.isEmpty())
            GTEST_SKIP() << "this thread reads a folder of mode 0300 (its rights could not be lowered)";
        EXPECT_EQ(told.warning, refusesSync ? AtomicFileWriter::unconfirmedText(written) : QString());
        EXPECT_TRUE(contentOf(written).startsWith("PK"));
        EXPECT_EQ(scalar("SELECT count(*) FROM categories"), 1);
    }
}

TEST_F(BackupRestoreTest, AuditRowsAreMergedOnceCutAndWithinTheWindow)
{
    const qint64 recent = clock.now().addDays(-2).toSecsSinceEpoch();
    const qint64 old = clock.now().addMonths(-6).addSecs(-60).toSecsSinceEpoch();
    const QString longName = QString(99, QLatin1Char('a')) + vn("😀") + vn("tail");
    const QByteArray longNameJson = longName.toUtf8();
    const QByteArray rows = "\"audit_log\":["
        "{\"id\":1,\"at\":" + QByteArray::number(recent) + ",\"actor_id\":3,\"actor_name\":\"Lan\",\"action\":\"order_paid\",\"detail\":\"x\",\"outcome\":\"ok\"},"
        "{\"id\":2,\"at\":" + QByteArray::number(recent) + ",\"actor_id\":3,\"actor_name\":\"Lan\",\"action\":\"order_paid\",\"detail\":\"x\",\"outcome\":\"ok\"},"
        "{\"id\":3,\"at\":" + QByteArray::number(old) + ",\"actor_name\":\"Cũ\",\"action\":\"order_paid\"},"
        "{\"id\":4,\"at\":null,\"actor_name\":\"Không giờ\",\"action\":\"x\"},"
        "{\"id\":5,\"at\":" + QByteArray::number(recent) + ",\"actor_name\":\"" + longNameJson + "\",\"action\":\"login\"},"
        "{\"id\":6,\"at\":" + QByteArray::number(recent) + ",\"actor_name\":\"Minh\",\"action\":\"" + QByteArray(70, 'b') + "\"}]";
    const BackupPreview preview = previewOf(rows);
    service.restore(preview);
    service.restore(preview);

    const auto merged = db->select(vn("SELECT actor_name, action, outcome, actor_id FROM audit_log "
                                     "WHERE action NOT IN ('backup_restored') ORDER BY id")).rows;
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(std::get<QString>(merged.at(0).at(0)), vn("Lan"));
    EXPECT_EQ(std::get<qint64>(merged.at(0).at(3)), 3);
    // 100 units would split the emoji: the lone half is dropped.
    EXPECT_EQ(std::get<QString>(merged.at(1).at(0)), QString(99, QLatin1Char('a')));
    EXPECT_EQ(std::get<QString>(merged.at(1).at(2)), vn("ok"));
    EXPECT_TRUE(isNull(merged.at(1).at(3)));
    EXPECT_EQ(std::get<QString>(merged.at(2).at(1)), QString(64, QLatin1Char('b')));
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action = 'backup_restored'"), 2);
}

TEST_F(BackupRestoreTest, OlderFilesAndTablesOutOfOrderRestore)
{
    // An order of schema version 1: no columns added later, children before parents.
    service.restore(previewOf(
        "\"order_items\":[{\"id\":4,\"order_id\":2,\"product_name_snapshot\":\"Bạc xỉu\",\"unit_price_vnd\":25000,"
        "\"quantity\":1,\"line_total_vnd\":25000}],"
        "\"orders\":[{\"id\":2,\"business_date\":\"2024-05-01\",\"code\":3,\"created_at\":1714521600}]"));
    EXPECT_EQ(scalar("SELECT kitchen_sent_qty FROM order_items WHERE id = 4"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE id = 2 AND created_by IS NULL"), 1);
}

TEST_F(BackupRestoreTest, WipeKeepsPeopleLogSecretsAndDeviceSettings)
{
    seedShop();
    sql("INSERT INTO staff_users (id, display_name, role, pin_hash, pin_salt, pin_iterations, created_at, updated_at) "
        "VALUES (1, 'Chủ quán', 2, 'h', 's', 1, 1, 1)");
    keys.setup(vn("mật khẩu sao lưu 1"));
    const qint64 auditBefore = scalar("SELECT count(*) FROM audit_log");
    service.wipeAll();
    for (const char *table : {"categories", "products", "orders", "order_items", "kitchen_cancels", "dining_tables"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)).toUtf8().constData()), 0) << table;
    EXPECT_EQ(scalar("SELECT count(*) FROM staff_users"), 1);
    EXPECT_TRUE(keys.isConfigured());
    EXPECT_EQ(setting("disclaimer_v1"), vn("máy cũ"));
    EXPECT_EQ(setting("receipt_note"), std::nullopt);
    EXPECT_EQ(setting("menu_seeded"), vn("1"));
    EXPECT_EQ(std::get<QString>(db->select(vn("SELECT name FROM shop_profile WHERE id = 1")).rows.at(0).at(0)), vn("Quán cà phê"));
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log"), auditBefore + 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log WHERE action = 'data_wiped'"), 1);
}

TEST_F(BackupRestoreTest, AProcessKilledMidRestoreLeavesThePreviousData)
{
    seedShop();
    const QString before = dump();
    const BackupPreview preview = previewOf("\"categories\":[{\"id\":7,\"name\":\"Mới\"}]");
    // The restore reads the clock inside its transaction, after the tables were cleared:
    // the process dies there, as with a power cut.
    bool armed = false;
    const StoreContext dyingCtx(db.db(), [&] {
        if (armed)
            _exit(3);
        return clock.now();
    }, session.actorFn());
    BackupService dying(dyingCtx, nullptr, vn("1.1.0"), work.filePath(vn("backups")));
    EXPECT_EXIT(
        {
            armed = true;
            dying.restore(preview);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(dump(), before);
    // The file is still a working database.
    service.restore(preview);
    EXPECT_EQ(scalar("SELECT count(*) FROM categories WHERE id = 7"), 1);
}

TEST_F(BackupRestoreTest, LongTablesRestoreWholeOrNotAtAll)
{
    seedShop();
    const QString before = dump();
    auto categories = [](int count, int nullAt) {
        QByteArray rows = "\"categories\":[";
        for (int id = 1; id <= count; ++id)
            rows += (id > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(id) + ",\"name\":"
                + (id == nullAt ? QByteArray("null") : "\"C" + QByteArray::number(id) + "\"") + "}";
        return rows + "]";
    };
    // Rows go to the database several to a statement; a bad one anywhere undoes them all.
    for (const int nullAt : {1, 700, 999, 1000}) {
        EXPECT_EQ(checkRefusalOf(categories(1000, nullAt)).value_or(kInvalid), kInvalid) << nullAt;
        const BackupPreview preview = inPlacePreviewOf(categories(1000, nullAt));
        EXPECT_EQ(backupMessageOf([&] { service.restore(preview); }), kInvalid) << nullAt;
        EXPECT_EQ(dump(), before) << nullAt;
    }
    service.restore(previewOf(categories(1001, 0)));
    EXPECT_EQ(scalar("SELECT count(*) FROM categories"), 1001);
    EXPECT_EQ(scalar("SELECT sum(id) FROM categories WHERE name = 'C' || id"), 1001 * 1002 / 2);
    // The connection's temporary storage is back to what it was.
    EXPECT_EQ(scalar("PRAGMA temp_store"), 0);
}

// A full disk is the machine's fault, not the file's: the person is told so, with the file
// that could not grow, and the data stays. PRAGMA max_page_count makes the database full; the
// check had no room for its copy of the rows either, so the restore writes in place.
TEST_F(BackupRestoreTest, AFullDiskIsNotReportedAsABadFile)
{
    seedShop();
    const QString before = dump();
    writeLongMenuFile(path("restore.korvane"));
    const BackupPreview preview = [&] {
        const FileSizeLimit full(64 * 1024);
        return service.inspect(path("restore.korvane"));
    }();
    ASSERT_FALSE(preview.copy);
    const SqlValue pages = db.hostSql(vn("PRAGMA page_count")).rows.at(0).at(0);
    db.hostSql(vn("PRAGMA max_page_count = %1").arg(std::get<qint64>(pages)));
    EXPECT_EQ(backupMessageOf([&] { service.restore(preview, writer()); }),
              vn("Không khôi phục được vì ổ đĩa đã đầy khi ghi dữ liệu (tệp ") + db.path()
                  + vn("). Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi thử lại. Dữ liệu "
                       "hiện tại được giữ nguyên."));
    EXPECT_EQ(dump(), before);
    // With room again the same file restores: it was never the file.
    db.hostSql(vn("PRAGMA max_page_count = 1073741823"));
    service.restore(preview);
    EXPECT_EQ(scalar("SELECT count(*) FROM categories"), 3000);
}
