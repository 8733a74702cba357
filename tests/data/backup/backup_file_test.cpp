/*
 * Checks how a backup is written, encrypted, opened again and refused, against a temporary
 * database and real ZIP files. Some tests seed a shop, let the service build a backup, then read
 * the archive and the audit log directly or hand the file back to the service for inspection.
 * Others craft an archive from a chosen manifest and chosen data, spoil one thing about it and
 * compare the message that comes back. Messages are compared whole, so rewording one in the
 * service means changing it here too. File names and times in the expectations come from the
 * fixture's clock.
 */
#include "backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/backup_limits.h"
#include "domain/write_failure.h"
#include "support/file_size_limit.h"

#include <QRandomGenerator>

#include <QRegularExpression>
#include <cerrno>

#include <rapidjson/document.h>

namespace {

// Holds only the members of a "tables" object, so the user adds the braces around it. The 21
// tables are present and empty, while staff_users and security_secrets are absent because a backup
// does not carry them. Manifest cases use this as data with nothing wrong in it, which leaves the
// manifest to decide the outcome.
const QByteArray kAllTables
    = "\"categories\":[],\"products\":[],\"product_options\":[],\"dining_tables\":[],\"orders\":[],"
      "\"order_items\":[],\"shop_profile\":[],\"app_settings\":[],\"shifts\":[],"
      "\"money_categories\":[],\"money_entries\":[],\"money_attachments\":[],\"ingredients\":[],"
      "\"ingredient_packs\":[],\"recipe_lines\":[],\"option_recipe_lines\":[],"
      "\"stock_movements\":[],\"stock_counts\":[],\"stock_count_lines\":[],\"kitchen_cancels\":[],"
      "\"audit_log\":[]";

} // namespace

// Adds crafted files to the shared fixture: a test picks the data and, if needed, a manifest that
// disagrees with it, and gets back the message that inspecting the file produces.
class BackupFileTest : public BackupTest
{
protected:
    QString path(const char *name) { return work.filePath(vn(name)); }

    // A plain backup of `data` with a right manifest, unless one is given.
    QString file(const QByteArray &data, std::optional<QByteArray> manifest = {})
    {
        // The name is the same on each call, so a new file replaces the one before. Inspect a
        // crafted file before crafting the next, and do not keep two paths expecting two files.
        const QString p = path("crafted.korvane");
        // Without a given manifest the checksum is taken from this very data, so a fault in the
        // data is reached instead of being stopped by the checksum. A given manifest is written
        // untouched, which lets a case pair data with the checksum of something else.
        writeZip(p, {{"manifest.json", manifest.value_or(manifestFor(data))}, {"data.json", data}});
        return p;
    }
    QString inspectMessage(const QString &p)
    {
        // An accepted file yields the text "<no exception>", so acceptance can be compared in the
        // same way as a refusal.
        return backupMessageOf([&] { service.inspect(p); });
    }
};

// Pins the written format byte for byte, because files already saved by a shop must stay readable.
// A change of member order, spacing or number format shows up here first.
TEST_F(BackupFileTest, WritesTheTwoEntriesCompactAndInOrder)
{
    seedShop();
    const BackupFile backup = service.createBackup();
    EXPECT_FALSE(backup.encrypted);
    EXPECT_EQ(backup.fileName, vn("korvane_backup_20261214_0930.korvane"));
    EXPECT_EQ(backup.manifest.schemaVersion, 7);
    EXPECT_EQ(backup.manifest.appVersion, vn("1.1.0"));
    EXPECT_EQ(backup.manifest.createdAt, clock.now());

    const auto entries = zipEntries(backup.path());
    // Fatal on purpose: the lines below index entries 0 and 1 directly.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).first, vn("manifest.json"));
    EXPECT_EQ(entries.at(1).first, vn("data.json"));
    {
        // The archive is opened a second time because zipEntries returns names and contents but
        // not the compression method.
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(backup.path()).constData(), ZIP_RDONLY, &error);
        zip_stat_t st;
        for (zip_uint64_t i = 0; i < 2; ++i) {
            zip_stat_index(zip, i, 0, &st);
            EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
        }
        zip_discard(zip);
    }

    const QByteArray data = entries.at(1).second;
    const QByteArray manifest = entries.at(0).second;
    // The whole manifest is compared, so member order and the lack of spaces count as well. The
    // counts follow from seedShop: four settings, and one audit row although two were seeded,
    // since the one from seven months ago is outside the window. The "backup_created" row that
    // createBackup adds is not counted either. The single shop_profile row is the schema's own,
    // which seedShop only renames.
    EXPECT_EQ(manifest,
              "{\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":7,"
              "\"appVersion\":\"1.1.0\",\"createdAt\":\""
                  + clock.now().toUTC().toString(vn("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8()
                  + "Z\",\"dataSha256\":\"" + sha256Hex(data)
                  + "\",\"counts\":{\"categories\":2,\"products\":2,\"product_options\":0,"
                    "\"dining_tables\":1,\"orders\":1,\"order_items\":1,\"shop_profile\":1,"
                    "\"app_settings\":4,\"shifts\":0,\"money_categories\":0,\"money_entries\":0,"
                    "\"money_attachments\":0,\"ingredients\":0,\"ingredient_packs\":0,"
                    "\"recipe_lines\":0,\"option_recipe_lines\":0,\"stock_movements\":0,"
                    "\"stock_counts\":0,\"stock_count_lines\":0,\"kitchen_cancels\":1,"
                    "\"audit_log\":1}}");

    EXPECT_TRUE(data.startsWith("{\"tables\":{\"categories\":[{\"id\":1,\"name\":\"Cà phê\","
                                "\"sort_order\":0,\"is_active\":1},"));
    // Raw UTF-8 (also outside the BMP), exact 64-bit integers, null, escapes only where needed.
    EXPECT_TRUE(data.contains("\"name\":\"Trà đào 🍑\""));
    // This code is 2^53 + 1, the first positive integer a double cannot hold. Passed through a
    // double it would come out as 9007199254740992, so the match shows the number stayed an
    // integer all the way.
    EXPECT_TRUE(data.contains("\"code\":9007199254740993,\"table_id\":1"));
    EXPECT_TRUE(data.contains("\"note\":null"));
    // The stored note holds real quotes and a backslash followed by the letter n, not a line
    // break. JSON therefore escapes both quotes and doubles the backslash, while the Vietnamese
    // letters stay as they are.
    EXPECT_TRUE(data.contains(R"("note":"ít đá \"lạnh\"\\n")"));
    // Accounts and secrets must stay out of a file that a person may copy anywhere, above all an
    // unencrypted one.
    EXPECT_FALSE(data.contains("staff_users"));
    EXPECT_FALSE(data.contains("security_secrets"));
    // Only the audit row inside the six-month window.
    EXPECT_TRUE(data.contains("\"action\":\"order_paid\""));
    EXPECT_FALSE(data.contains("order_voided"));
    // Table members in list order.
    qsizetype last = -1;
    for (const char *table : {"\"categories\"", "\"shop_profile\"", "\"app_settings\"",
                              "\"kitchen_cancels\"", "\"audit_log\""}) {
        // A table that is not found gives -1, which is not greater than the starting value or any
        // later position, so a missing table fails here just like one out of order.
        const qsizetype at = data.indexOf(table);
        EXPECT_GT(at, last) << table;
        last = at;
    }

    // The newest audit row must be the backup itself. Its detail carries the file name and says in
    // words that the file is not encrypted; the encrypted case below expects the other wording.
    const auto logged = db->select(vn("SELECT action, detail FROM audit_log ORDER BY id DESC LIMIT 1")).rows.at(0);
    EXPECT_EQ(std::get<QString>(logged.at(0)), vn("backup_created"));
    EXPECT_EQ(std::get<QString>(logged.at(1)), vn("korvane_backup_20261214_0930.korvane (KHÔNG mã hóa)"));
}

TEST_F(BackupFileTest, EmptyShopStillHasEveryTable)
{
    // No seeding here: the database is as the schema leaves it. Empty tables must still be written
    // as empty lists rather than dropped.
    const BackupFile backup = service.build();
    const QByteArray data = zipEntries(backup.path()).at(1).second;
    // The schema's default shop profile is the only row.
    EXPECT_TRUE(data.startsWith("{\"tables\":{\"categories\":[],\"products\":[],"));
    EXPECT_TRUE(data.endsWith("\"kitchen_cancels\":[],\"audit_log\":[]}}"));
    const BackupPreview preview = service.inspect(backup.content);
    for (const QString &table : {vn("categories"), vn("audit_log"), vn("stock_movements")})
        EXPECT_EQ(preview.count(table), 0);
    EXPECT_EQ(preview.count(vn("shop_profile")), 1);
    // A table that backups never hold counts as zero instead of raising an error.
    EXPECT_EQ(preview.count(vn("staff_users")), 0);
}

// The restore's summary counts what the shop's screens show: hidden groups, products and
// tables travel in the file but are not counted as shown.
TEST_F(BackupFileTest, ShownCountsLeaveHiddenRowsOut)
{
    seedShop();
    // The rows added here are all inactive. With the two seeded groups this makes three groups of
    // which two are shown, and four products of which two are shown. Product 4 is inactive and
    // also sits in the inactive group 3.
    sql("INSERT INTO categories (id, name, is_active) VALUES (3, 'Cũ', 0)");
    sql("INSERT INTO products (id, category_id, name, price_vnd, is_active) VALUES "
        "(3, 1, 'Bạc xỉu cũ', 25000, 0), (4, 3, 'Sinh tố', 40000, 0)");
    sql("INSERT INTO dining_tables (id, label, is_active) VALUES (2, 'Bàn cũ', 0)");
    const BackupPreview preview = service.inspect(service.build().content);
    // Orders have no hidden state, so both counts agree, and a table outside the backup gives zero
    // for both.
    const struct
    {
        const char *table;
        qint64 all;
        qint64 shown;
    } cases[] = {{"categories", 3, 2}, {"products", 4, 2}, {"dining_tables", 2, 1},
        {"orders", 1, 1}, {"staff_users", 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(preview.count(vn(c.table)), c.all) << c.table;
        EXPECT_EQ(preview.shownCount(vn(c.table)), c.shown) << c.table;
    }
}

TEST_F(BackupFileTest, PermissionComesFirstAndFailuresAreNotAudited)
{
    // Taken before the first failure and compared after the failures below, so a single audit row
    // written by a refused attempt would show.
    const qint64 before = scalar("SELECT count(*) FROM audit_log");
    // A manager is signed in but lacks the right, while signing out removes the person altogether.
    // The two give different messages, and both carry the "AppException: " prefix that
    // backupMessageOf adds for that type.
    session.signIn(Actor(2, vn("Lan"), StaffRole::manager));
    EXPECT_EQ(backupMessageOf([&] { service.createBackup(); }),
              vn("AppException: Bạn không có quyền thực hiện thao tác này."));
    session.signOut();
    EXPECT_EQ(backupMessageOf([&] { service.createBackup(); }), vn("AppException: Vui lòng đăng nhập."));

    session.signIn(owner);
    // A blob is a kind of value the backup format has no form for. The setting is planted only
    // after the owner is back, so the failure comes from reading the data and not from the
    // permission check.
    sql("INSERT INTO app_settings (key, value) VALUES ('blob', X'00FF')");
    EXPECT_EQ(backupMessageOf([&] { service.createBackup(); }),
              vn("Dữ liệu có kiểu không được hỗ trợ khi sao lưu."));
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log"), before);
    // Nothing is left behind in the work folder.
    EXPECT_TRUE(QDir(work.filePath(vn("backups"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A file where the work folder must go: the failure names the folder, in Vietnamese.
    sql("DELETE FROM app_settings WHERE key = 'blob'");
    // The blob row is deleted first, or its error could be reported instead of the folder's. The
    // real folder must go too, because a file cannot be created under the name of an existing
    // folder.
    const QString folder = work.filePath(vn("backups"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile inTheWay(folder);
    // Opening for writing is enough to create an empty file that blocks the folder's name.
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    EXPECT_EQ(backupMessageOf([&] { service.createBackup(); }),
              vn("AppException: Không tạo được thư mục sao lưu ") + folder
                  + vn(". Hãy kiểm tra quyền ghi và dung lượng ổ đĩa."));
    EXPECT_EQ(scalar("SELECT count(*) FROM audit_log"), before);
}

// A write that fails as on a full disk: files of this process may not grow past 16 KB.
TEST_F(BackupFileTest, AFailedWriteIsSaidInVietnameseNamingTheFile)
{
    seedShop();
    // Inserts 1,991 groups with ids 10 to 2000, clear of the seeded ids 1 and 2. Each name is 40
    // random bytes in hex, so compression cannot bring the data below about 1,991 × 40 = 79,640
    // bytes, far over the 16,384 allowed. Repeated names would shrink and might fit.
    sql("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO categories (id, name) SELECT i, hex(randomblob(40)) FROM n");
    QString message;
    {
        // The limit applies to the whole process, so it covers just the build. The rows above were
        // inserted before it, and the checks below run after this block has ended it; widening the
        // block could make the database's own writes fail.
        const FileSizeLimit limit(16 * 1024);
        message = backupMessageOf([&] { service.build(); });
    }

    // The work file is hidden and means nothing to the person: its folder is named.
    const QString folder = work.filePath(vn("backups"));
    // EFBIG is what the system reports for a write past the file size limit. The expected text is
    // composed by the same writeFailureText helper, so what is tested is the choice of folder,
    // sentence and system error.
    EXPECT_EQ(message,
        vn("AppException: ")
            + writeFailureText(vn("Không ghi được dữ liệu sao lưu tạm vào thư mục"), folder,
                qt_error_string(EFBIG)));
    // Hidden files are listed too, since the half-written work file is itself hidden.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupFileTest, DataPastWhatTheReaderTakesIsNeverReportedAsABackup)
{
    // Building real data of this size would be slow, so only the recorded size is raised on an
    // otherwise ordinary draft.
    BackupDraft draft = service.beginBackup();
    // "data.json" one byte past the cap: the check comes before any byte of the ZIP.
    draft.deflated.size = backup_limits::kData + 1;
    EXPECT_EQ(backupMessageOf([&] { service.finish(draft); }),
              vn("Dữ liệu quá lớn để ghi vào một tệp sao lưu."));
    // The draft is still in scope, so the check looks for *.zip names instead of expecting an
    // empty folder as other tests do.
    EXPECT_TRUE(QDir(work.filePath(vn("backups"))).entryList({vn("*.zip")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupFileTest, EncryptedOnceKeysAreSetUpAndOpensWithEitherSecret)
{
    seedShop();
    // From here on backups are encrypted without being asked to be. The returned recovery code is
    // the second secret, tried on its own further down.
    const QString code = keys.setup(vn("mật khẩu sao lưu 1"));
    const BackupFile backup = service.createBackup();
    EXPECT_TRUE(backup.encrypted);
    EXPECT_EQ(backup.fileName, vn("korvane_backup_20261214_0930.korvane"));
    // Inspecting an encrypted file directly is refused with a request for a secret; it has to go
    // through decrypt first.
    EXPECT_EQ(backupMessageOf([&] { service.inspect(backup.path()); }),
              vn("Tệp sao lưu được mã hóa. Hãy nhập mật khẩu hoặc mã khôi phục sao lưu để mở."));

    // The opened plaintext lives as long as this value and the preview made from it, which the
    // file count at the end of the test relies on.
    const auto opened = service.decrypt(backup.path(), vn("mật khẩu sao lưu 1"), std::nullopt);
    const BackupPreview preview = service.inspect(opened);
    EXPECT_EQ(preview.count(vn("products")), 2);
    // The peach emoji lies outside the BMP, so it checks that text survives encryption, decryption
    // and parsing unchanged. Row 1 is the second product and value 2 is its name.
    EXPECT_EQ(preview.rows(vn("products")).at(1).values.at(2).second, SqlValue(vn("Trà đào 🍑")));
    // The decrypted content here is a temporary and is gone when the statement ends, so it does
    // not add to the leftovers counted below.
    EXPECT_EQ(service.inspect(service.decrypt(backup.path(), std::nullopt, code)).count(vn("orders")), 1);
    // With both, the password decides.
    EXPECT_EQ(backupMessageOf([&] { service.decrypt(backup.path(), vn("sai mật khẩu 123"), code); }),
              vn("Không mở được tệp: sai mật khẩu/mã khôi phục, hoặc tệp đã bị chỉnh sửa."));
    EXPECT_EQ(backupMessageOf([&] { service.decrypt(backup.path(), vn(""), std::nullopt); }),
              vn("Cần nhập mật khẩu hoặc mã khôi phục sao lưu."));
    const auto logged = db->select(vn("SELECT detail FROM audit_log WHERE action = 'backup_created'")).rows;
    EXPECT_EQ(std::get<QString>(logged.last().at(0)), vn("korvane_backup_20261214_0930.korvane (mã hóa)"));
    // A failed opening leaves no plaintext behind.
    const QStringList left = QDir(work.filePath(vn("backups"))).entryList({vn(".opened_*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 1); // the preview still held above
}

TEST_F(BackupFileTest, ChecksRunInOrderAndTheFirstFailureWins)
{
    // Each case breaks one rule, or two at once to show which is reported. The order seen is:
    // manifest, checksum, JSON syntax of the whole data, overall shape, unknown tables, then the
    // contents of the tables.
    const QByteArray tables = "{\"tables\":{" + kAllTables + "}}";
    const QString unknownColumn = vn("Bảng \"products\" có cột lạ: \"bogus\".");
    struct Case
    {
        const char *name;
        QByteArray data;
        // When absent, file() writes a manifest that matches the data, so the case gets past the
        // manifest and the checksum.
        std::optional<QByteArray> manifest;
        QString message;
    };
    // Well-formed JSON, 200 arrays inside each other, so nothing but the depth can be the reason
    // for refusing it.
    const QByteArray deep = QByteArray(200, '[') + QByteArray(200, ']');
    // Pairs of faults show the order. "{oops" under the checksum of "{}" reports the checksum, not
    // the syntax. An unknown "ghosts" beats the bad "products" before it. With both "products" and
    // "categories" bad, "categories" is named although it comes second in the file, because tables
    // are checked in list order. Inside a row the file's order counts: "bogus" before a bad "name"
    // reports "bogus", and the reverse reports "name". The code 9223372036854775808 is 2^63, one
    // more than a signed 64-bit integer holds.
    const QList<Case> cases {
        {"manifest not JSON", tables, QByteArray("{nope"), vn("Tệp sao lưu bị hỏng.")},
        {"manifest an array", tables, QByteArray("[]"), vn("Tệp sao lưu bị hỏng.")},
        {"wrong format", tables, manifestFor(tables, "\"format\":\"other\",\"formatVersion\":1,\"schemaVersion\":7"),
         vn("Tệp không phải bản sao lưu Korvane.")},
        {"version as text", tables, manifestFor(tables, "\"format\":\"dravelo-backup\",\"formatVersion\":\"1\",\"schemaVersion\":7"),
         vn("Tệp sao lưu bị hỏng.")},
        {"schema missing", tables, manifestFor(tables, "\"format\":\"dravelo-backup\",\"formatVersion\":1"),
         vn("Tệp sao lưu bị hỏng.")},
        {"newer format", tables, manifestFor(tables, "\"format\":\"dravelo-backup\",\"formatVersion\":2,\"schemaVersion\":7"),
         vn("Bản sao lưu được tạo bởi phiên bản Korvane mới hơn. Hãy cập nhật ứng dụng.")},
        {"newer schema", tables, manifestFor(tables, "\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":8"),
         vn("Bản sao lưu được tạo bởi phiên bản Korvane mới hơn. Hãy cập nhật ứng dụng.")},
        {"edited data, still JSON", tables, manifestFor("{\"tables\":{}}"),
         vn("Tệp sao lưu bị hỏng hoặc đã bị chỉnh sửa (sai mã kiểm tra SHA-256).")},
        {"checksum before syntax", "{oops", manifestFor("{}"),
         vn("Tệp sao lưu bị hỏng hoặc đã bị chỉnh sửa (sai mã kiểm tra SHA-256).")},
        {"data not JSON", "{\"tables\":{", {}, vn("Dữ liệu trong tệp sao lưu bị hỏng.")},
        {"data an array", "[]", {}, vn("Dữ liệu trong tệp sao lưu bị hỏng.")},
        {"text after the object", tables + "x", {}, vn("Dữ liệu trong tệp sao lưu bị hỏng.")},
        {"nested too deep", "{\"tables\":{},\"x\":" + deep + "}", {}, vn("Dữ liệu trong tệp sao lưu bị hỏng.")},
        {"syntax error after a bad table", "{\"tables\":{\"products\":5}", {}, vn("Dữ liệu trong tệp sao lưu bị hỏng.")},
        {"no tables", "{\"table\":{}}", {}, vn("Dữ liệu trong tệp sao lưu không đúng định dạng.")},
        {"tables an array", "{\"tables\":[]}", {}, vn("Dữ liệu trong tệp sao lưu không đúng định dạng.")},
        {"unknown table wins over an earlier bad table", "{\"tables\":{\"products\":5,\"ghosts\":[]}}", {},
         vn("Bản sao lưu chứa bảng lạ: \"ghosts\".")},
        {"table not a list", "{\"tables\":{\"products\":{}}}", {}, vn("Bảng \"products\" không đúng định dạng.")},
        {"list order decides between tables", "{\"tables\":{\"products\":[{\"bogus\":1}],\"categories\":7}}", {},
         vn("Bảng \"categories\" không đúng định dạng.")},
        {"row not an object", "{\"tables\":{\"products\":[{},1]}}", {}, vn("Bảng \"products\" có dòng không hợp lệ.")},
        {"unknown column", "{\"tables\":{\"products\":[{\"id\":1,\"bogus\":1,\"name\":2}]}}", {}, unknownColumn},
        {"members in file order", "{\"tables\":{\"products\":[{\"name\":2,\"bogus\":1}]}}", {},
         vn("Bảng \"products\", cột \"name\" có giá trị sai kiểu.")},
        {"fraction in an integer column", "{\"tables\":{\"products\":[{\"price_vnd\":1.5}]}}", {},
         vn("Bảng \"products\", cột \"price_vnd\" có giá trị sai kiểu.")},
        {"boolean value", "{\"tables\":{\"products\":[{\"is_active\":true}]}}", {},
         vn("Bảng \"products\", cột \"is_active\" có giá trị sai kiểu.")},
        {"object value", "{\"tables\":{\"products\":[{\"name\":{\"a\":1}}]}}", {},
         vn("Bảng \"products\", cột \"name\" có giá trị sai kiểu.")},
        {"integer beyond 64 bits", "{\"tables\":{\"orders\":[{\"code\":9223372036854775808}]}}", {},
         vn("Bảng \"orders\", cột \"code\" có giá trị sai kiểu.")},
        {"bad time", tables, manifestFor(tables, "\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":7", "hôm qua"),
         vn("Tệp sao lưu bị hỏng.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inspectMessage(file(c.data, c.manifest)), c.message) << c.name;
}

TEST_F(BackupFileTest, AcceptsOlderFilesNullsAndIgnoredTables)
{
    // Collects what must be tolerated: staff_users and security_secrets are skipped whatever they
    // contain, a null table counts as empty, missing tables count as zero, and 2.0 is accepted for
    // an integer column because it has no fraction.
    const QByteArray data
        = "{\"tables\":{\"staff_users\":[{\"anything\":true}],\"security_secrets\":5,"
          "\"categories\":[{\"id\":1,\"name\":null,\"sort_order\":null,\"is_active\":2.0}],"
          "\"products\":null,\"orders\":[]}}";
    // Schema version 5 is older than the current 7 and is accepted. The time has an offset and six
    // decimals: 12:06:07.123456 at +07:00 is 05:06:07.123 UTC, and the remaining 456 microseconds
    // are kept in a field of their own, since QDateTime stops at milliseconds.
    const QString p = file(data, manifestFor(data, "\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":5",
                                             "2025-03-04T12:06:07.123456+07:00"));
    // The file's own checks let a null through; the database is what refuses it.
    const BackupPreview preview = service.inspect(BackupContent::borrowed(p), std::nullopt);
    EXPECT_EQ(preview.manifest.schemaVersion, 5);
    EXPECT_EQ(preview.manifest.createdAt, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 123), Qt::UTC).toLocalTime());
    EXPECT_EQ(preview.manifest.createdAtMicros, 456);
    EXPECT_EQ(preview.count(vn("categories")), 1);
    EXPECT_EQ(preview.count(vn("products")), 0);
    EXPECT_EQ(preview.count(vn("audit_log")), 0);
    const auto rows = preview.rows(vn("categories"));
    ASSERT_EQ(rows.size(), 1);
    // Value 3 is is_active, written as 2.0 in the file. It must arrive as the integer 2, not as a
    // floating-point value or text.
    EXPECT_EQ(rows.at(0).values.at(3).second, SqlValue(qint64(2)));
    EXPECT_TRUE(isNull(rows.at(0).values.at(1).second));
    // Where the check copies the rows into a database of their own, it refuses the file in
    // the words the restore would.
    if (db->replacesItsFile()) {
        // The same file that passed above is refused here because of its null group name, which
        // only the copy into a database can notice.
        try {
            service.inspect(p);
            ADD_FAILURE() << "a null in a NOT NULL column passed the check's copy";
        } catch (const BackupException &e) {
            EXPECT_EQ(e.message(), vn("Không khôi phục được vì dữ liệu trong tệp không hợp lệ. Dữ "
                                      "liệu hiện tại được giữ nguyên."));
        }
    }

    // A manifest without an app version reads as "null"; entries may come in either order.
    const QByteArray manifest = "{\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":7,"
                                "\"createdAt\":\"2025-03-04T05:06:07.123Z\",\"dataSha256\":\"" + sha256Hex(data) + "\"}";
    // Entries are found by name, so having the data first does no harm. The data still contains
    // the null name, which is why this inspection also uses the form that accepted it above.
    writeZip(path("swapped.korvane"), {{"data.json", data}, {"manifest.json", manifest}});
    EXPECT_EQ(service.inspect(BackupContent::borrowed(path("swapped.korvane")), std::nullopt).manifest.appVersion,
        vn("null"));
}

TEST_F(BackupFileTest, StructureAndSizeFaults)
{
    const QByteArray data = "{\"tables\":{}}";
    // The manifest matches the data in each archive below, so only the set of entries can be at
    // fault.
    const QByteArray manifest = manifestFor(data);
    const QString structure = vn("Tệp không đúng cấu trúc bản sao lưu Korvane.");

    writeZip(path("three.zip"), {{"manifest.json", manifest}, {"data.json", data}, {"x.txt", "x"}});
    EXPECT_EQ(inspectMessage(path("three.zip")), structure);
    writeZip(path("other.zip"), {{"manifest.json", manifest}, {"data.txt", data}});
    EXPECT_EQ(inspectMessage(path("other.zip")), structure);
    // Another tool can write two entries of one name: make one by renaming the second
    // entry's name bytes in place (names of one length; the checksums do not cover names).
    writeZip(path("twice.zip"), {{"manifest.json", manifest}, {"manifesX.json", data}});
    {
        QFile f(path("twice.zip"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The name occurs in the entry's local header and again in the central directory, and both
        // are replaced. Equal length keeps the offsets stored in the archive valid.
        bytes.replace("manifesX.json", "manifest.json");
        // Reading left the position at the end of the file; without the seek the patched bytes
        // would be appended instead of replacing the old ones.
        f.seek(0);
        f.write(bytes);
    }
    // Shows the patched file is still a readable ZIP with two entries, so the refusal below comes
    // from the duplicate name and not from a broken archive.
    ASSERT_EQ(zipEntries(path("twice.zip")).size(), 2);
    EXPECT_EQ(inspectMessage(path("twice.zip")), structure);

    QFile garbage(path("garbage.korvane"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a zip file at all");
    garbage.close();
    EXPECT_EQ(inspectMessage(path("garbage.korvane")), vn("Không đọc được tệp. Đây không phải bản sao lưu Korvane."));

    // The size is checked before the file is opened: exactly the cap passes (and then is no
    // ZIP), one byte more does not. Sparse files cost no disk.
    for (const qint64 size : {backup_limits::kPlainFile, backup_limits::kPlainFile + 1}) {
        QFile big(path("big.korvane"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(big.resize(size));
        big.close();
        // The two messages tell which check spoke: a file of exactly the cap gets as far as being
        // read as a ZIP, and one byte more is stopped by its size.
        EXPECT_EQ(inspectMessage(path("big.korvane")),
                  size > backup_limits::kPlainFile ? vn("Tệp quá lớn để là bản sao lưu của Korvane.")
                                                   : vn("Không đọc được tệp. Đây không phải bản sao lưu Korvane."));
    }
}

TEST_F(BackupFileTest, DeclaredSizesAreNotTrusted)
{
    // 5,039 bytes of JSON in all, of which 5,000 are one repeated letter. The declared sizes below
    // are judged against that length.
    const QByteArray data = "{\"tables\":{\"categories\":[{\"name\":\"" + QByteArray(5000, 'a') + "\"}]}}";
    const QByteArray manifest = manifestFor(data);
    // Patches the uncompressed size of the named entry in its central directory record.
    auto patched = [&](const QByteArray &entry, quint32 size) {
        const QString p = path("patched.korvane");
        writeZip(p, {{"manifest.json", manifest}, {"data.json", data}});
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        // A central directory record has 46 fixed bytes before the entry name, so stepping back
        // from the name finds its start. The search begins at the first such record to skip the
        // same name in the local headers.
        const qsizetype record = bytes.indexOf(entry, central) - 46;
        // The uncompressed size sits 24 bytes into the record, lowest byte first: 100 is written
        // as 64 00 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            bytes[record + 24 + i] = char((size >> (8 * i)) & 0xFF);
        f.seek(0);
        f.write(bytes);
        return p;
    };
    EXPECT_EQ(inspectMessage(patched("manifest.json", quint32(backup_limits::kManifest + 1))),
              vn("Tệp sao lưu bị hỏng."));
    // A content longer or shorter than declared: inflation stops at the declared size.
    EXPECT_EQ(inspectMessage(patched("manifest.json", 10)), vn("Tệp sao lưu bị hỏng."));
    // Declaring 100 leaves content beyond the declared end, and the next line declares 5,049, ten
    // more than there is. Both must be refused, so a wrong size is never passed over in either
    // direction.
    EXPECT_EQ(inspectMessage(patched("data.json", 100)), vn("Tệp sao lưu bị hỏng."));
    EXPECT_EQ(inspectMessage(patched("data.json", quint32(data.size() + 10))), vn("Tệp sao lưu bị hỏng."));
}

// Files of a few KB that inflate to one string or one manifest past its cap: refused as
// damaged by the check and by the restore's stream, without a row handed on.
TEST_F(BackupFileTest, OneOverlongStringOrAnOversizedManifestIsDamaged)
{
    // The longest single JSON string accepted, whether it is a value or a member name. The cases
    // sit exactly on it, one past it and at three times its length.
    const qsizetype cap = qsizetype(backup_limits::kJsonValue);
    const QByteArray atCap(cap, 'a');
    const QByteArray pastCap(cap + 1, 'a');
    // The id comes before the overlong member, so a reader that handed rows on piece by piece
    // would already have something to pass along when it meets the fault.
    auto category = [](const QByteArray &member, const QByteArray &value) {
        return "{\"tables\":{\"categories\":[{\"id\":1,\"" + member + "\":\"" + value + "\"}]}}";
    };
    struct Case
    {
        const char *name;
        QByteArray data;
        bool refused;
    };
    const QList<Case> cases {
        // A category's name is bounded by its store far below the cap: a setting's value is not.
        {"a value at the cap", "{\"tables\":{\"app_settings\":[{\"key\":\"k\",\"value\":\"" + atCap + "\"}]}}",
            false},
        {"a name past the cap", category("name", pastCap), true},
        {"a column name past the cap", category(pastCap, "x"), true},
        {"a table name past the cap", "{\"tables\":{\"" + pastCap + "\":[]}}", true},
        {"a member of the root past the cap", "{\"tables\":{},\"" + pastCap + "\":1}", true},
        {"a text far past the cap", category("name", QByteArray(3 * cap, 'a')), true},
    };
    for (const Case &c : cases) {
        const QString p = file(c.data);
        // One repeated letter deflates to very little, so the file itself is small and its size
        // cannot be what gets it refused.
        EXPECT_LT(QFileInfo(p).size(), 200 * 1024) << c.name;
        EXPECT_EQ(inspectMessage(p), c.refused ? vn("Tệp sao lưu bị hỏng.") : vn("<no exception>"))
            << c.name;
        qint64 rows = 0;
        // Runs the same file through the restore's row stream, which has its own wording for the
        // failure. Both paths must agree on which files are refused.
        const QString streamed = backupMessageOf([&] {
            streamBackupRows(p, QString::fromLatin1(sha256Hex(c.data)), std::nullopt,
                             [&](int, const BackupRow &) { ++rows; });
        });
        EXPECT_EQ(streamed, c.refused ? vn("Không khôi phục được vì dữ liệu trong tệp không hợp lệ. "
                                           "Dữ liệu hiện tại được giữ nguyên.")
                                      : vn("<no exception>"))
            << c.name;
        // The accepted file holds one setting, hence one row. A refused one must not have
        // delivered anything, not even the id read before the fault.
        EXPECT_EQ(rows, c.refused ? 0 : 1) << c.name;
    }

    // A manifest of many small numbers: refused by its size, before it is parsed.
    const QByteArray data = "{\"tables\":{}}";
    QByteArray numbers;
    // Stops just past the cap, so the members already in the manifest only add to the excess.
    while (numbers.size() <= backup_limits::kManifest)
        numbers += "1,";
    // Drops the closing brace to append one more member. The list text ends in a comma, and the
    // final 1 completes it, so the manifest stays valid JSON and only its length is wrong.
    const QByteArray manifest = manifestFor(data).chopped(1) + ",\"n\":[" + numbers + "1]}";
    const QString p = file(data, manifest);
    EXPECT_LT(QFileInfo(p).size(), 10 * 1024);
    EXPECT_EQ(inspectMessage(p), vn("Tệp sao lưu bị hỏng."));
    // The written manifest is far below the cap.
    EXPECT_LT(zipEntries(service.build().path()).at(0).second.size(), backup_limits::kManifest / 16);
}

TEST_F(BackupFileTest, MutatedFilesAlwaysEndInBackupException)
{
    seedShop();
    const BackupFile backup = service.build();
    const QByteArray original = backup.content->readAll();
    // The seed is fixed, so a failing round fails again in the next run and can be studied.
    QRandomGenerator random(8101);
    const QString p = path("mutated.korvane");
    // Damages the archive itself, starting each round from the untouched bytes. Surviving the
    // damage is fine too; what fails the test is a crash or an exception of another type, which
    // the catch below lets through.
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = original;
        const int edits = 1 + random.bounded(3);
        for (int i = 0; i < edits; ++i) {
            const int at = random.bounded(int(bytes.size()));
            if (random.bounded(4) == 0)
                bytes.truncate(at);
            else
                bytes[at] = char(random.bounded(256));
        }
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        try {
            service.inspect(p);
        } catch (const BackupException &) {
        }
    }
    // Mutated JSON inside a well-formed ZIP, with a matching checksum so the parser sees it.
    const QByteArray data = zipEntries(backup.path()).at(1).second;
    for (int round = 0; round < 300; ++round) {
        QByteArray mutated = data;
        const int at = random.bounded(int(mutated.size()));
        // Characters with a meaning in JSON break the structure far more often than random bytes
        // would. The array has 15 bytes with its terminator, so subtracting one picks among the 14
        // real characters.
        const char bytes[] = "{}[],:\"0-.e\\nt";
        mutated[at] = bytes[random.bounded(int(sizeof bytes - 1))];
        try {
            // file() computes a fresh checksum for the mutated data; with the old one each round
            // would end at the checksum and the parser would not be tried.
            service.inspect(file(mutated));
        } catch (const BackupException &) {
        }
    }
    SUCCEED();
}
