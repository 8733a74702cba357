// Backups written by the previous release, before the envelope recorded its content's length:
// a shop that upgrades must still open and restore them, plain and encrypted.

#include "backup_fixture.h"

#include "data/backup/backup_envelope.h"
#include "data/backup/safety_copy_writer.h"

namespace {

// Made by that release's own backup writer from the shop of BackupTest::seedShop, encrypted
// with the password below; its recovery code is in the file beside them.
QString fixture(const char *name)
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/tests/data/backup/previous_release/") + vn(name);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(BackupTest, BackupsOfThePreviousReleaseOpenAndRestoreTheSameData)
{
    seedShop();
    const QStringList tables {vn("categories"), vn("products"), vn("dining_tables"), vn("orders"),
        vn("order_items"), vn("kitchen_cancels"), vn("shop_profile")};
    // Settings are keyed rows: a restore keeps this machine's own where they were, so they
    // are compared by key.
    const auto data = [&] {
        QString settings;
        for (const auto &row :
            db->select(vn("SELECT key, value FROM app_settings ORDER BY key")).rows)
            settings += std::get<QString>(row.at(0)) + u'=' + std::get<QString>(row.at(1)) + u';';
        return (dump(tables) + settings).toStdString();
    };
    const std::string shop = data();
    const QString password = vn("mật khẩu sao lưu 1");
    const QString code = QString::fromUtf8(bytesOf(fixture("recovery_code.txt"))).trimmed();
    ASSERT_FALSE(code.isEmpty());
    const QByteArray envelope = bytesOf(fixture("encrypted.korvane"));
    ASSERT_TRUE(isEncryptedBackup(envelope));
    ASSERT_FALSE(envelope.contains("contentLength")) << "written before the length was recorded";

    struct Case
    {
        const char *what;
        std::function<std::shared_ptr<const BackupContent>()> open;
    };
    const QList<Case> cases {
        {"plain", [&] { return BackupContent::borrowed(fixture("plain.korvane")); }},
        {"encrypted, opened with the password",
            [&] { return service.decrypt(fixture("encrypted.korvane"), password, std::nullopt); }},
        {"encrypted, opened with the recovery code",
            [&] { return service.decrypt(fixture("encrypted.korvane"), std::nullopt, code); }},
    };
    for (const Case &c : cases) {
        sql("DELETE FROM kitchen_cancels");
        sql("DELETE FROM order_items");
        sql("DELETE FROM orders");
        sql("UPDATE shop_profile SET name = 'Quán khác'");
        ASSERT_NE(data(), shop);
        const BackupPreview preview = service.inspect(c.open());
        EXPECT_EQ(preview.count(vn("products")), 2) << c.what;
        service.restore(preview,
            [&](const BackupFile &file) { return writeSafetyCopy(work.filePath(vn("support")), file).placed; });
        EXPECT_EQ(data(), shop) << c.what;
    }
}
