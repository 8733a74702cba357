/*
 * Supplies the ground that backup tests stand on: a temporary shop database, a clock and a session
 * the test controls, and the key store and backup service built on top of them. A test usually
 * seeds the shop, calls the service and then looks at the results through the SQL helpers, the
 * text dump or the ZIP reader. The free functions work without the fixture and craft archives and
 * manifests, right or deliberately wrong. Failures are turned into text, so expectations are plain
 * string comparisons.
 */
#pragma once

#include "data/backup/backup_exception.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "data/db/app_database.h"
#include "data/repositories/store_context.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <utility>

// Literals here contain Vietnamese and emoji, so they are decoded as UTF-8 explicitly.
inline QString vn(const char *text) { return QString::fromUtf8(text); }

// A shop database with the owner signed in, its key store (at a low PBKDF2 count) and backup
// service building files in a private temporary folder, both in the people's context.
class BackupTest : public ::testing::Test
{
protected:
    // The order of these members matters: each is built from ones above it, and they are destroyed
    // in reverse, so the service goes before the folder and the database it uses.
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    QTemporaryDir work;
    // Takes the actor as a function, so signing in or out in the middle of a test affects the next
    // service call without building anything anew.
    StoreContext ctx {db.db(), clock.clock(), session.actorFn()};
    BackupKeyRepository keys {ctx, 1000};
    // The version is the one tests expect in the manifest, and "backups" is the folder they search
    // for leftover files.
    BackupService service {ctx, &keys, QStringLiteral("1.1.0"),
                           work.filePath(QStringLiteral("backups"))};
    const Actor owner {1, vn("Chủ quán"), StaffRole::owner};

    void SetUp() override { session.signIn(owner); }

    void sql(const QString &statement, const SqlArgs &args = {}) { db->execute(statement, args); }
    void sql(const char *statement, const SqlArgs &args = {}) { sql(vn(statement), args); }
    qint64 scalar(const char *query, const SqlArgs &args = {})
    {
        // The query must give at least one row whose first value is an integer, as count(*) does;
        // a value of another type makes std::get throw.
        return std::get<qint64>(db->select(vn(query), args).rows.at(0).at(0));
    }
    std::optional<QString> setting(const char *key)
    {
        const auto rows = db->select(vn("SELECT value FROM app_settings WHERE key = ?1"), {vn(key)}).rows;
        // A missing key gives nullopt, which keeps it apart from a key stored with an empty text.
        if (rows.isEmpty())
            return std::nullopt;
        return std::get<QString>(rows.at(0).at(0));
    }

    // A small shop: a menu, a table, a paid order with a line and a kitchen cancel, settings
    // of both kinds and audit rows inside and outside the six-month window.
    void seedShop()
    {
        // Ids are fixed because later rows refer to them, and tests add their own rows from the
        // next free id.
        sql("INSERT INTO categories (id, name) VALUES (1, 'Cà phê'), (2, 'Trà')");
        sql("INSERT INTO products (id, category_id, name, price_vnd) VALUES "
            "(1, 1, 'Cà phê sữa đá', 29000), (2, 2, 'Trà đào 🍑', 35000)");
        sql("INSERT INTO dining_tables (id, label) VALUES (1, 'Bàn 1')");
        // The code is 2^53 + 1, chosen to reveal any detour through a double.
        sql("INSERT INTO orders (id, business_date, code, table_id, status, created_at, note) VALUES "
            "(1, '2026-12-14', 9007199254740993, 1, 1, 1781422200, NULL)");
        sql("INSERT INTO order_items (id, order_id, product_id, product_name_snapshot, unit_price_vnd, "
            "quantity, line_total_vnd, note) VALUES (1, 1, 1, 'Cà phê sữa đá', 29000, 2, 58000, "
            "'ít đá \"lạnh\"\\n')");
        sql("INSERT INTO kitchen_cancels (order_id, product_name, qty, created_at) VALUES "
            "(1, 'Trà đào 🍑', 1, 1781422300)");
        sql("INSERT INTO app_settings (key, value) VALUES ('receipt_note', 'Cảm ơn'), "
            "('disclaimer_v1', 'máy cũ'), ('last_backup_at', '2026-01-01T00:00:00'), "
            "('menu_seeded', '1')");
        // An update, since the schema already provides row 1.
        sql("UPDATE shop_profile SET name = 'Quán Gió' WHERE id = 1");
        // With the clock at 14 December 2026 this row falls on 13 December and the next on 14 May,
        // before the window's start on 14 June.
        recordAuditAt(clock.now().addDays(-1), vn("order_paid"));
        recordAuditAt(clock.now().addMonths(-7), vn("order_voided"));
    }

    void recordAuditAt(const QDateTime &at, const QString &action)
    {
        // Writes the row directly, because the test needs to choose its time, stored in whole
        // seconds.
        sql("INSERT INTO audit_log (at, actor_id, actor_name, action, detail) VALUES (?1, 1, 'Chủ quán', ?2, 'x')",
            {at.toSecsSinceEpoch(), action});
    }

    // Every business table's rows as text, to compare the data before and after.
    QString dump(const QStringList &tables = {})
    {
        QString out;
        // The default list also covers staff_users and security_secrets, which a backup omits, so
        // a change to them shows up. The audit log is not in it, since making a backup adds a row
        // there.
        const QStringList list = tables.isEmpty()
            ? QStringList {vn("categories"), vn("products"), vn("product_options"), vn("dining_tables"),
                           vn("orders"), vn("order_items"), vn("shop_profile"), vn("app_settings"),
                           vn("shifts"), vn("money_categories"), vn("money_entries"),
                           vn("money_attachments"), vn("ingredients"), vn("ingredient_packs"),
                           vn("recipe_lines"), vn("option_recipe_lines"), vn("stock_movements"),
                           vn("stock_counts"), vn("stock_count_lines"), vn("kitchen_cancels"),
                           vn("staff_users"), vn("security_secrets")}
            : tables;
        for (const QString &table : list) {
            // A fixed row order makes equal data give equal text. The table name is put into the
            // statement because SQL parameters cannot stand for names.
            const SqlResult result = db->select(vn("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
            out += table + vn(":");
            for (const auto &row : result.rows) {
                out += vn("[");
                for (const auto &v : row) {
                    // Text is quoted, so the number 1 and the text '1' look different: a row of
                    // both prints as [1,'1',]. Anything that is neither integer nor text prints as
                    // null.
                    if (const auto *i = std::get_if<qint64>(&v))
                        out += QString::number(*i);
                    else if (const auto *s = std::get_if<QString>(&v))
                        out += vn("'") + *s + vn("'");
                    else
                        out += vn("null");
                    out += vn(",");
                }
                out += vn("]");
            }
            out += vn("\n");
        }
        return out;
    }
};

// The entries of a ZIP file in archive order: name and inflated content.
inline QList<std::pair<QString, QByteArray>> zipEntries(const QString &path)
{
    QList<std::pair<QString, QByteArray>> out;
    int error = 0;
    // A file that cannot be opened gives an empty list, so check the size before indexing.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        // Sized from the length the archive declares and filled with zeros, which remain wherever
        // nothing is read.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        out.append({QString::fromUtf8(st.name), bytes});
    }
    zip_discard(zip);
    return out;
}

// Writes a ZIP of the given entries (Deflate, in order) at `path`.
inline void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    int error = 0;
    QFile::remove(path);
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A fatal check here leaves only this function; the test is marked as failed but its caller
    // carries on.
    ASSERT_TRUE(zip);
    for (const auto &[name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The bytes must therefore live until then, which holds because the loop refers
        // to the caller's list instead of copying from it.
        zip_source_t *src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // Compression and writing happen here, so this is where a disk error would appear.
    ASSERT_EQ(zip_close(zip), 0);
}

inline QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A manifest for `data` with the right checksum; `extra` replaces the tail after
// "dataSha256".
inline QByteArray manifestFor(const QByteArray &data,
                              const QByteArray &head = "\"format\":\"dravelo-backup\",\"formatVersion\":1,\"schemaVersion\":7",
                              const QByteArray &createdAt = "2026-03-04T05:06:07.123Z")
{
    // The head is inserted as raw text, so a case can change, mistype or leave out its members.
    // The checksum is that of the data passed in, so passing other data than the file holds gives
    // a mismatch.
    return "{" + head + ",\"appVersion\":\"1.1.0\",\"createdAt\":\"" + createdAt
        + "\",\"dataSha256\":\"" + sha256Hex(data) + "\",\"counts\":{}}";
}

// A plain backup at `path` holding only 3,000 groups, each named with the longest name the
// store keeps: a few hundred kilobytes once in a database.
inline void writeLongMenuFile(const QString &path)
{
    QByteArray rows = "\"categories\":[";
    // The comma goes before each row but the first. Names differ by letter, 'b' for id 1 and 'a'
    // for id 26, and add up to 300,000 bytes, though the ZIP is much smaller.
    for (int id = 1; id <= 3000; ++id)
        rows += (id > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(id) + ",\"name\":\""
            + QByteArray(100, char('a' + id % 26)) + "\"}";
    const QByteArray data = "{\"tables\":{" + rows + "]}}";
    writeZip(path, {{"manifest.json", manifestFor(data)}, {"data.json", data}});
}

inline QString backupMessageOf(const std::function<void()> &action)
{
    // The prefix lets an expectation tell the two exception types apart. Other types pass through
    // and fail the test.
    try {
        action();
    } catch (const BackupException &e) {
        return e.message();
    } catch (const AppException &e) {
        return vn("AppException: ") + e.message();
    }
    return vn("<no exception>");
}
