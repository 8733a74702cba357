/*
 * Checks how SettingsRepository reads, validates, saves and audits the shop's settings, kept as
 * text rows in app_settings, with the shop's name and tax details in its profile row. Tests reach
 * the rows directly through store and stored, so they can plant values the setters would refuse
 * and see exactly what a save wrote. An owner is signed in at the start; tests of permissions
 * switch the session or use an internal instance. Recurring questions are whether bad text falls
 * back to a default, whether a refused or failed save leaves nothing behind, and whether a change
 * leaves an audit row.
 */
#include "data/repositories/settings_repository.h"

#include "data/device/device_store.h"
#include "data/repositories/audit_repository.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/refusal.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A file that passes the PNG signature test, `size` bytes long.
QByteArray pngOf(qsizetype size)
{
    // The length is given so that just the eight signature bytes are taken; resize then pads with
    // zeros, which passes the signature test without being a decodable image. A size below 8 would
    // cut the signature off.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(size, '\0');
    return bytes;
}

class SettingsRepositoryTest : public ::testing::Test
{
protected:
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    AuditRepository audit {StoreContext(db.db(), clock.clock(), session.actorFn())};
    SettingsRepository settings {StoreContext(db.db(), clock.clock(), session.actorFn())};
    const Actor owner {1, u("Chủ quán"), StaffRole::owner};

    // Setters such as saveLabels refuse without a permitted person, so the owner is signed in
    // before each test body; a test that wants another state changes the session itself.
    void SetUp() override { session.signIn(owner); }

    // Writes the row past the repository, so nothing is validated, permitted or audited. An
    // existing key is overwritten, which lets a loop try one key with many values.
    void store(const QString &key, const QString &value)
    {
        db->appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = key, .value = value}));
    }
    // Tells a missing key (no value) from a stored empty text, a difference the receipt test
    // depends on.
    std::optional<QString> stored(const QString &key)
    {
        const auto &table = db->appSettings();
        const auto row = table.select().where(table.key.equals(key)).getSingleOrNull();
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }
    QList<AppSetting> allSettings()
    {
        return db->appSettings().select().orderBy({db->appSettings().key.asc()}).get();
    }
    // Gives one line per audit row, oldest first, as action and detail joined by " | "; a row
    // without detail ends after the separator.
    QStringList auditDetails()
    {
        QStringList details;
        for (const AuditLogData &row :
            db->auditLog().select().orderBy({db->auditLog().id.asc()}).get())
            details.append(row.action + u(" | ") + row.detail.value_or(QString()));
        return details;
    }
};

// A value of T as `change` leaves a default one.
template<class T, class F> T made(F change)
{
    T value;
    change(value);
    return value;
}

// Sets the three fields LAN printing needs and leaves the rest at their defaults, so the result
// can serve both as the saved and as the expected value.
PrinterSettings lanPrinter(const QString &host = u("192.168.1.50"), int port = 9100)
{
    PrinterSettings printer;
    printer.mode = PrintMode::lan;
    printer.host = host;
    printer.port = port;
    return printer;
}

} // namespace

TEST_F(SettingsRepositoryTest, FreshDatabaseGivesDefaults)
{
    EXPECT_EQ(settings.autoLockMinutes(), 0);
    EXPECT_EQ(settings.cashierDiscountMaxPercent(), 20);
    EXPECT_FALSE(settings.isDisclaimerAccepted());
    EXPECT_EQ(settings.lastBackupAt(), std::nullopt);
    EXPECT_EQ(settings.labels(), LabelSet::cafe());
    for (PrinterRole role : {PrinterRole::cashier, PrinterRole::kitchen})
        EXPECT_EQ(settings.printerSettings(role), PrinterSettings());
    EXPECT_EQ(PrinterSettings().port, 9100);
    EXPECT_EQ(PrinterSettings().paperMm, 58);

    const ReceiptExtras extras = settings.receiptExtras();
    EXPECT_EQ(extras.wifiName, QString());
    EXPECT_EQ(extras.wifiPassword, QString());
    EXPECT_EQ(extras.thanksLine, u("Cảm ơn Quý khách & Hẹn gặp lại!"));
    EXPECT_EQ(extras.qrCaption, u("Quét QR để Chuyển khoản"));
    EXPECT_EQ(extras.notice, u("PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN"));
    EXPECT_FALSE(extras.qrPng);
}

// Decimal values are read strictly: an optional minus and ASCII digits within 64 bits.
TEST_F(SettingsRepositoryTest, BadStoredValuesReadAsDefaults)
{
    // Maps a key to the getter that interprets it. Results are widened to qint64 so that numbers,
    // booleans and enumerators fit one table; true is compared as 1. A key used in the cases but
    // absent here makes at() throw.
    const std::map<QString, std::function<qint64()>> readers = {
        {u("auto_lock_minutes"), [&] { return settings.autoLockMinutes(); }},
        {u("cashier_discount_max_percent"), [&] { return settings.cashierDiscountMaxPercent(); }},
        {u("disclaimer_version"), [&] { return settings.isDisclaimerAccepted(); }},
        {u("print_mode"), [&] { return qint64(settings.printerSettings().mode); }},
        {u("print_paper"), [&] { return settings.printerSettings().paperMm; }},
        {u("print_port"), [&] { return settings.printerSettings().port; }},
        {u("print_auto"), [&] { return settings.printerSettings().autoPrint; }},
        {u("kprint_paper"), [&] { return settings.printerSettings(PrinterRole::kitchen).paperMm; }},
    };
    struct Case
    {
        const char *key;
        const char *stored;
        qint64 reads;
    };
    // Reading and saving use different limits. A percentage outside 0 to 100 reads as the default
    // 20, yet 500 minutes and port 70000 are returned as stored, although setAutoLockMinutes and a
    // LAN save refuse such values. Paper is mapped to a fixed width, so 57 gives 58 and 100 gives
    // 80. Disclaimer versions 5 and 6 count as accepted but 4 does not, and print_auto is on for
    // "1" but not for "01" or "true".
    const Case cases[] = {
        {"cashier_discount_max_percent", "150", 20},
        {"cashier_discount_max_percent", "-1", 20},
        {"cashier_discount_max_percent", "abc", 20},
        {"cashier_discount_max_percent", "0", 0},
        {"cashier_discount_max_percent", "100", 100},
        {"cashier_discount_max_percent", "+5", 20},
        {"cashier_discount_max_percent", " 5", 20},
        {"cashier_discount_max_percent", "5a", 20},
        {"cashier_discount_max_percent", "5\n", 20},
        {"cashier_discount_max_percent", "١٥", 20}, // digits, but not ASCII
        {"cashier_discount_max_percent", "99999999999999999999", 20},
        {"auto_lock_minutes", "-5", 0},
        {"auto_lock_minutes", "500", 500},
        {"auto_lock_minutes", "15", 15},
        {"auto_lock_minutes", "", 0},
        {"auto_lock_minutes", "quarter", 0},
        {"disclaimer_version", "4", false},
        {"disclaimer_version", "5", true},
        {"disclaimer_version", "6", true},
        {"disclaimer_version", "v5", false},
        {"print_mode", "LAN", qint64(PrintMode::off)},
        {"print_mode", " lan", qint64(PrintMode::off)},
        {"print_mode", "lan", qint64(PrintMode::lan)},
        {"print_mode", "bluetooth", qint64(PrintMode::bluetooth)},
        {"print_paper", "57", 58},
        {"print_paper", "100", 80},
        {"print_paper", "80", 80},
        {"print_paper", "wide", 58},
        {"kprint_paper", "80", 80},
        {"print_port", "0", 0},
        {"print_port", "70000", 70000},
        {"print_port", "abc", 9100},
        {"print_port", "99999999999", 9100}, // a number, but no int
        {"print_auto", "1", true},
        {"print_auto", "true", false},
        {"print_auto", "01", false},
    };
    for (const Case &c : cases) {
        store(u(c.key), u(c.stored));
        EXPECT_EQ(readers.at(u(c.key))(), c.reads) << c.key << " = " << c.stored;
    }
}

TEST_F(SettingsRepositoryTest, BadLabelsReadAsCafe)
{
    // The last two are valid JSON but not objects, so parsing alone does not make a label set.
    for (const char *json : {"", "   ", "not json", "[1,2]", "\"cafe\""}) {
        store(u("labels_json"), u(json));
        EXPECT_EQ(settings.labels(), LabelSet::cafe()) << json;
    }
}

TEST_F(SettingsRepositoryTest, LastBackupIsWrittenToTheMillisecondAndReadLeniently)
{
    // 42 ms checks the zero padding: the stored text must end in .042, not .42.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5, 42)));
    settings.markBackupNow();
    EXPECT_EQ(stored(u("last_backup_at")), u("2026-12-14T09:30:05.042"));
    EXPECT_EQ(settings.lastBackupAt(), clock.now());
    EXPECT_TRUE(auditDetails().isEmpty());

    const QDate day(2026, 12, 14);
    // Text without a zone is taken as local time, while Z and an offset are converted to local.
    // Microseconds are cut to milliseconds, so .123456 becomes .123, and month 13 gives no value
    // instead of rolling over into the next year.
    const std::pair<const char *, std::optional<QDateTime>> cases[] = {
        {"2026-12-14T09:30:00", QDateTime(day, QTime(9, 30))},
        {"2026-12-14T09:30:00.123456", QDateTime(day, QTime(9, 30, 0, 123))},
        {"2026-12-14T02:30:00.000Z", QDateTime(day, QTime(2, 30), Qt::UTC).toLocalTime()},
        {"2026-12-14T09:30:00.000+07:00",
            QDateTime(day, QTime(9, 30), Qt::OffsetFromUTC, 7 * 3600).toLocalTime()},
        {"garbage", std::nullopt},
        {"", std::nullopt},
        {"2026-13-14T09:30:00", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        store(u("last_backup_at"), u(text));
        const auto read = settings.lastBackupAt();
        EXPECT_EQ(read, expected) << text;
        // Equality of QDateTime compares moments, so a value left in UTC would pass above; the
        // time spec is therefore checked on its own.
        if (read) {
            EXPECT_EQ(read->timeSpec(), Qt::LocalTime) << text;
        }
    }
}

TEST_F(SettingsRepositoryTest, AcceptDisclaimerNeedsNobodyAndWritesNoAuditRow)
{
    // Accepting must work with nobody signed in, unlike the setters listed in
    // MutatorsCheckTheirPermission.
    session.signOut();
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0, 7)));
    settings.acceptDisclaimer();

    EXPECT_TRUE(settings.isDisclaimerAccepted());
    EXPECT_EQ(stored(u("disclaimer_version")), u("5"));
    EXPECT_EQ(stored(u("disclaimer_accepted_at")), u("2026-12-14T09:30:00.007"));
    EXPECT_TRUE(auditDetails().isEmpty());
}

TEST_F(SettingsRepositoryTest, RefusalsWriteNothing)
{
    // A row that already exists lets the final comparison catch an overwritten value as well as an
    // added key.
    store(u("print_host"), u("old-host"));
    const QList<AppSetting> before = allSettings();

    // The mode stays off, so this value shows that the length of a name is checked even for a
    // printer that is not in use.
    PrinterSettings longBluetoothName;
    longBluetoothName.bluetoothName = QString(201, u'b');
    PrinterSettings longWindowsName;
    longWindowsName.windowsPrinter = QString(201, u'w');
    PrinterSettings badBluetooth;
    badBluetooth.mode = PrintMode::bluetooth;
    badBluetooth.bluetoothAddress = u("00:11:22");
    const QString badHost
        = u("Địa chỉ máy in không hợp lệ. Nhập địa chỉ IP (vd. 192.168.1.50) hoặc tên máy.");
    const QString badPort = u("Cổng phải từ 1 đến 65535 (thường là 9100).");

    // Many rows sit one step past a limit: 241 minutes, 101 percent, a 254-character host, port
    // 65536, a 41-character Wi-Fi name. The largest accepted host (253 characters), port (65535)
    // and image (409600 bytes) are covered by the saving tests further down.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { settings.setAutoLockMinutes(241); }, u("Thời gian tự khóa phải từ 0 đến 240 phút.")},
        {[&] { settings.setAutoLockMinutes(-1); }, u("Thời gian tự khóa phải từ 0 đến 240 phút.")},
        {[&] { settings.setCashierDiscountMaxPercent(101); },
            u("Ngưỡng giảm giá phải từ 0 đến 100%.")},
        {[&] { settings.setCashierDiscountMaxPercent(-1); },
            u("Ngưỡng giảm giá phải từ 0 đến 100%.")},
        {[&] { settings.savePrinterSettings(lanPrinter(u("my printer")), PrinterRole::cashier); },
            badHost},
        {[&] { settings.savePrinterSettings(lanPrinter(u("   ")), PrinterRole::cashier); },
            badHost},
        {[&] {
             settings.savePrinterSettings(lanPrinter(QString(254, u'a')), PrinterRole::cashier);
         },
            badHost},
        {[&] { settings.savePrinterSettings(lanPrinter(u("10.0.0.9"), 0), PrinterRole::kitchen); },
            badPort},
        {[&] {
             settings.savePrinterSettings(lanPrinter(u("10.0.0.9"), 65536), PrinterRole::cashier);
         },
            badPort},
        {[&] { settings.savePrinterSettings(badBluetooth, PrinterRole::cashier); },
            u("Chưa chọn máy in Bluetooth. Ghép đôi máy in trong Android rồi chọn trong danh "
              "sách.")},
        {[&] { settings.savePrinterSettings(longBluetoothName, PrinterRole::cashier); },
            u("Tên máy in Bluetooth quá dài.")},
        {[&] { settings.savePrinterSettings(longWindowsName, PrinterRole::cashier); },
            u("Tên máy in của máy này quá dài.")},
        {[&] {
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.wifiName = QString(41, u'x'); }));
         },
            u("Tên Wifi tối đa 40 ký tự.")},
        {[&] {
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.wifiPassword = QString(65, u'x'); }));
         },
            u("Mật khẩu Wifi tối đa 64 ký tự.")},
        {[&] {
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.thanksLine = QString(81, u'x'); }));
         },
            u("Câu cảm ơn tối đa 80 ký tự.")},
        {[&] {
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.qrCaption = QString(61, u'x'); }));
         },
            u("Chú thích QR tối đa 60 ký tự.")},
        {[&] {
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.notice = QString(81, u'x'); }));
         },
            u("Dòng cuối phiếu tối đa 80 ký tự.")},
        {[&] {
             // The explicit length of 11 is needed because the bytes contain zeros, at which a
             // plain C string would end. The header is a JPEG one, so the signature test must
             // refuse it.
             settings.saveReceiptExtras(made<ReceiptExtras>(
                 [](auto &e) { e.qrPng = QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11); }));
         },
            u("Ảnh QR không hợp lệ (cần PNG).")},
        {[&] {
             // One byte over the 409600 that ReceiptExtrasSave accepts; the signature is right, so
             // size is what is refused.
             settings.saveReceiptExtras(
                 made<ReceiptExtras>([](auto &e) { e.qrPng = pngOf(409601); }));
         },
            u("Ảnh QR quá lớn sau khi chuẩn hóa.")},
        {[&] { settings.updateShopProfile({.name = u("Quán A"), .taxCode = u("123456789")}); },
            u("Mã số thuế không hợp lệ. Nhập 10, 12 hoặc 13 chữ số (có thể có dấu gạch ngang ở "
              "dạng "
              "10-3).")},
        {[&] {
             settings.updateShopProfile(
                 {.name = u("Quán A"), .ledgerTransactionText = QString(121, u'x')});
         },
            u("Nội dung cột \"Giao dịch\" tối đa 120 ký tự.")},
    };
    for (const auto &[action, message] : cases)
        EXPECT_EQ(refusalOf(action), message);

    EXPECT_EQ(allSettings(), before);
    EXPECT_TRUE(auditDetails().isEmpty());
    EXPECT_EQ(db->shopProfile().select().getSingle().name, u("Quán cà phê"));
}

TEST_F(SettingsRepositoryTest, MutatorsCheckTheirPermission)
{
    // The order matters: mutators[1] and mutators[3] are picked by index for the manager's checks
    // below.
    const std::function<void()> mutators[] = {
        [&] { settings.saveLabels(LabelSet::cafe()); },
        [&] { settings.setAutoLockMinutes(5); },
        [&] { settings.setCashierDiscountMaxPercent(5); },
        [&] { settings.savePrinterSettings(PrinterSettings(), PrinterRole::cashier); },
        [&] { settings.saveReceiptExtras(ReceiptExtras()); },
        [&] { settings.updateShopProfile({.name = u("Quán A")}); },
    };
    const QString notAllowed = u("Bạn không có quyền thực hiện thao tác này.");
    for (const auto &mutate : mutators) {
        session.signIn(Actor(2, u("Lan"), StaffRole::cashier));
        EXPECT_EQ(refusalOf(mutate), notAllowed);
        session.signOut();
        EXPECT_EQ(refusalOf(mutate), u("Vui lòng đăng nhập."));
    }
    // The manager may edit the printers and the shop, but not the security thresholds.
    session.signIn(Actor(3, u("Minh"), StaffRole::manager));
    EXPECT_EQ(refusalOf(mutators[1]), notAllowed);
    EXPECT_EQ(refusalOf(mutators[3]), QString());

    EXPECT_TRUE(auditDetails().isEmpty());
    const auto writes = allSettings();
    // The manager's printer save is the one call that went through, so rows must exist and carry
    // the cashier printer's prefix. Without this assertion an empty table would pass the loop.
    ASSERT_FALSE(writes.isEmpty());
    for (const AppSetting &setting : writes)
        EXPECT_TRUE(setting.key.startsWith(u("print_"))) << setting.key.toStdString();
}

TEST_F(SettingsRepositoryTest, InternalInstanceChecksNoPermission)
{
    // With nobody signed in the internal store still saves, and it leaves no audit row, although
    // the same setter called by a signed-in owner does.
    session.signOut();
    SettingsRepository internal(StoreContext::internal(db.db(), clock.clock()));
    internal.setAutoLockMinutes(10);
    EXPECT_EQ(settings.autoLockMinutes(), 10);
    EXPECT_TRUE(auditDetails().isEmpty());
}

TEST_F(SettingsRepositoryTest, SecurityThresholdsAuditEveryCall)
{
    // The repeated 15 gets a row of its own: thresholds are audited per call, not per change, in
    // contrast to the receipt notice. Zero is worded as switched off.
    settings.setAutoLockMinutes(15);
    settings.setAutoLockMinutes(15);
    settings.setAutoLockMinutes(0);
    settings.setCashierDiscountMaxPercent(30);

    EXPECT_EQ(settings.autoLockMinutes(), 0);
    EXPECT_EQ(settings.cashierDiscountMaxPercent(), 30);
    EXPECT_EQ(stored(u("cashier_discount_max_percent")), u("30"));
    EXPECT_EQ(auditDetails(),
        QStringList({
            u("security_setting_changed | Tự khóa: 15 phút"),
            u("security_setting_changed | Tự khóa: 15 phút"),
            u("security_setting_changed | Tự khóa: tắt"),
            u("security_setting_changed | Thu ngân tự giảm giá tối đa: 30%"),
        }));
    for (const AuditLogData &row : db->auditLog().select().get())
        EXPECT_EQ(row.actorName, owner.name());
}

TEST_F(SettingsRepositoryTest, SaveLabelsStoresTheSetAndNamesTheTemplate)
{
    // Two captions are overridden on top of the template, hence the count of 2 in the audit text;
    // the plain template saved later has no such suffix.
    const LabelSet restaurant = LabelSet::fromTemplate(
        u"restaurant", {{LabelKey::product, u("Món ăn")}, {LabelKey::table, u("Phòng")}});
    settings.saveLabels(restaurant);
    EXPECT_EQ(settings.labels(), restaurant);
    EXPECT_EQ(stored(u("labels_json")), restaurant.toJson());

    settings.saveLabels(LabelSet::fromTemplate(u"restaurant"));
    EXPECT_EQ(auditDetails(),
        QStringList({
            u("labels_changed | Mẫu: Nhà hàng (chỉnh tay 2 nhãn)"),
            u("labels_changed | Mẫu: Nhà hàng"),
        }));
}

// A new shop's name is the café's; choosing the grocery words renames a shop that never
// named itself, and leaves a name the owner gave alone.
TEST_F(SettingsRepositoryTest, AShopStillNamedByItsIndustryFollowsTheChosenOne)
{
    const auto shopName = [&] { return db->shopProfile().select().getSingle().name; };
    ASSERT_EQ(shopName(), u("Quán cà phê"));
    settings.saveLabels(LabelSet::fromTemplate(u"retail"));
    EXPECT_EQ(shopName(), u("Cửa hàng tạp hóa"));
    settings.saveLabels(LabelSet::fromTemplate(u"retail", {{LabelKey::product, u("Hàng")}}));
    EXPECT_EQ(shopName(), u("Cửa hàng tạp hóa"));
    settings.saveLabels(LabelSet::cafe());
    EXPECT_EQ(shopName(), u("Quán cà phê"));

    // From here the name is one the owner chose and no template's default, so choosing a template
    // must not replace it.
    settings.updateShopProfile({.name = u("Tạp hóa Cô Ba")});
    settings.saveLabels(LabelSet::fromTemplate(u"retail"));
    EXPECT_EQ(shopName(), u("Tạp hóa Cô Ba"));
}

TEST_F(SettingsRepositoryTest, PrinterSavePerMode)
{
    struct Case
    {
        const char *name;
        PrinterSettings saved;
        PrinterRole role;
        PrinterSettings reads;
    };
    const QString longHost = QString(252, u'a') + u("1");
    // 200 characters once trimmed, so the length limit has to be applied after trimming; the
    // padded 204 would be refused.
    const QString paddedName = u("  ") + QString(200, u'n') + u("  ");
    const Case cases[] = {
        {"lan, host trimmed", made<PrinterSettings>([](auto &p) {
             p = lanPrinter(u("  192.168.1.50 "));
             p.paperMm = 80;
             p.autoPrint = true;
         }),
            PrinterRole::cashier, made<PrinterSettings>([](auto &p) {
                p = lanPrinter(u("192.168.1.50"));
                p.paperMm = 80;
                p.autoPrint = true;
            })},
        {"lan, 253-character host", lanPrinter(longHost, 65535), PrinterRole::kitchen,
            lanPrinter(longHost, 65535)},
        {"windows, port 0 kept, name trimmed to 200", made<PrinterSettings>([&](auto &p) {
             p.mode = PrintMode::windows;
             // Port 0 would be refused in LAN mode but is kept here. The width 72 reads back as
             // 58, which the expected value has by default.
             p.port = 0;
             p.paperMm = 72;
             p.windowsPrinter = paddedName;
         }),
            PrinterRole::cashier, made<PrinterSettings>([&](auto &p) {
                p.mode = PrintMode::windows;
                p.port = 0;
                p.windowsPrinter = paddedName.trimmed();
            })},
        {"bluetooth, address upper-cased, other modes' fields kept",
            made<PrinterSettings>([](auto &p) {
                p.mode = PrintMode::bluetooth;
                // This host and a port of -4 would be refused in LAN mode; here they are stored as
                // given. The width of 100 comes back as 80.
                p.host = u("my printer");
                p.port = -4;
                p.paperMm = 100;
                p.bluetoothAddress = u(" 00:1a:2b:3c:4d:5e ");
                p.bluetoothName = u(" MTP-II ");
            }),
            PrinterRole::kitchen, made<PrinterSettings>([](auto &p) {
                p.mode = PrintMode::bluetooth;
                p.host = u("my printer");
                p.port = -4;
                p.paperMm = 80;
                p.bluetoothAddress = u("00:1A:2B:3C:4D:5E");
                p.bluetoothName = u("MTP-II");
            })},
        {"off", PrinterSettings(), PrinterRole::cashier, PrinterSettings()},
    };
    // Cases of one role overwrite each other, so the raw rows checked afterwards are those of the
    // last cashier case (off) and the last kitchen case (Bluetooth).
    for (const Case &c : cases) {
        settings.savePrinterSettings(c.saved, c.role);
        EXPECT_EQ(settings.printerSettings(c.role), c.reads) << c.name;
    }

    EXPECT_EQ(stored(u("print_mode")), u("off"));
    EXPECT_EQ(stored(u("print_port")), u("9100"));
    EXPECT_EQ(stored(u("print_paper")), u("58"));
    EXPECT_EQ(stored(u("print_auto")), u("0"));
    EXPECT_EQ(stored(u("kprint_mode")), u("bluetooth"));
    EXPECT_EQ(stored(u("kprint_port")), u("-4"));
    EXPECT_EQ(stored(u("kprint_btaddr")), u("00:1A:2B:3C:4D:5E"));
    // Eight fields for each of two printer roles. A save writes its full set of keys, which is
    // also what clears the earlier Windows printer name.
    EXPECT_EQ(allSettings().size(), 16);
    EXPECT_TRUE(auditDetails().isEmpty());
}

TEST_F(SettingsRepositoryTest, ReceiptExtrasSave)
{
    ReceiptExtras extras = settings.receiptExtras();
    // Outer spaces go and inner runs shrink to one, giving "Quán A".
    extras.wifiName = u("  Quán   A ");
    extras.wifiPassword = u("12345678");
    // A blank thanks line or caption means the default, and the default text itself is stored. A
    // blank notice is different: it is kept as empty, as the second save shows.
    extras.thanksLine = u("   ");
    extras.qrCaption = QString();
    extras.qrPng = pngOf(409600);
    settings.saveReceiptExtras(extras);

    // The default notice, unchanged on a first save, is no change to audit.
    EXPECT_TRUE(auditDetails().isEmpty());
    ReceiptExtras read = settings.receiptExtras();
    EXPECT_EQ(read.wifiName, u("Quán A"));
    EXPECT_EQ(read.wifiPassword, u("12345678"));
    EXPECT_EQ(stored(u("receipt_thanks")), ReceiptExtras::defaultThanksLine());
    EXPECT_EQ(stored(u("receipt_qr_caption")), ReceiptExtras::defaultQrCaption());
    EXPECT_EQ(stored(u("receipt_notice")), ReceiptExtras::defaultNotice());
    EXPECT_EQ(read.qrPng, pngOf(409600));

    extras.notice = u("  ");
    extras.qrPng = std::nullopt;
    settings.saveReceiptExtras(extras);
    read = settings.receiptExtras();
    EXPECT_EQ(stored(u("receipt_notice")), QString());
    EXPECT_EQ(read.notice, QString());
    EXPECT_EQ(stored(u("receipt_qr_png")), std::nullopt);
    EXPECT_FALSE(read.hasQr());

    extras.notice = u(" Giữ   phiếu ");
    settings.saveReceiptExtras(extras);
    // Saved twice with the same text, yet just one audit row follows, because the notice is
    // audited when its normalised text changes.
    settings.saveReceiptExtras(extras);
    EXPECT_EQ(auditDetails(),
        QStringList({
            u("security_setting_changed | Dòng cuối phiếu: đã xóa (để trống)"),
            u("security_setting_changed | Dòng cuối phiếu: \"Giữ phiếu\""),
        }));
}

TEST(TaxCode, TenTwelveOrThirteenAsciiDigits)
{
    // Ten digits may be followed by three more, with or without one hyphen, and twelve digits
    // stand alone; eleven digits or a two-digit suffix fail. Outer spaces are ignored, but an
    // inner line break is not, and full-width digits are refused although they are digits to
    // Unicode.
    const std::pair<const char *, bool> cases[] = {
        {"0123456789", true},
        {"0123456789-001", true},
        {"0123456789001", true},
        {"012345678901", true},
        {" 0123456789 ", true},
        {"012345678", false},
        {"01234567890", false},
        {"0123456789-01", false},
        {"0123456789--001", false},
        {"01234567ab", false},
        {"", false},
        {"0123456789\n1", false},
        {"0123456789-0012", false},
        {"０１２３４５６７８９", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isValidTaxCode(QString::fromUtf8(text)), valid) << text;
}

TEST_F(SettingsRepositoryTest, ShopProfileUpdate)
{
    // The name and address are trimmed at the ends but keep their inner spaces, unlike the Wi-Fi
    // name and the receipt notice. A blank ledger text is replaced by its default.
    settings.updateShopProfile({
        .name = u("  Quán   Gió "),
        .address = u(" 12  Lê Lợi "),
        .phone = u(" 0901 "),
        .taxCode = u(" 0123456789-001 "),
        .ownerName = u(" An "),
        .businessLocation = u(" Huế "),
        .ledgerTransactionText = u("   "),
    });
    ShopProfileData row = db->shopProfile().select().getSingle();
    EXPECT_EQ(row.name, u("Quán   Gió"));
    EXPECT_EQ(row.address, u("12  Lê Lợi"));
    EXPECT_EQ(row.phone, u("0901"));
    EXPECT_EQ(row.taxCode, u("0123456789-001"));
    EXPECT_EQ(row.ownerName, u("An"));
    EXPECT_EQ(row.businessLocation, u("Huế"));
    EXPECT_EQ(row.ledgerTransactionText, u("Bán hàng cho: Bán cho người tiêu dùng"));
    EXPECT_EQ(row.receiptFooter, u("PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN"));

    // 60 + 3 + 59 = 122 characters as typed, 120 once the inner spaces shrink to one. The limit of
    // 120 is thus measured on the normalised text.
    const QString ledger = QString(60, u'x') + u("   ") + QString(59, u'y');
    settings.updateShopProfile({.name = u("Quán Gió"), .ledgerTransactionText = ledger});
    row = db->shopProfile().select().getSingle();
    // The second call left the tax code out, so the stored one is cleared: the update replaces the
    // profile's fields and does not merge into them.
    EXPECT_EQ(row.taxCode, QString());
    EXPECT_EQ(row.ledgerTransactionText.size(), 120);
    EXPECT_TRUE(auditDetails().isEmpty());

    try {
        // Both fields are bad, which shows that the name is checked before the tax code. This
        // error is a std::invalid_argument, so it is caught here instead of through refusalOf.
        settings.updateShopProfile({.name = u("   "), .taxCode = u("bad")});
        ADD_FAILURE() << "an empty name was accepted";
    } catch (const std::invalid_argument &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u("Tên quán không được để trống."));
    }
    EXPECT_EQ(db->shopProfile().select().getSingle().name, u("Quán Gió"));
}

TEST_F(SettingsRepositoryTest, LanClientKeepsPrintersOnTheMachine)
{
    MemoryDeviceStore device;
    // Given a device store, the repository keeps printer settings there, while receipt texts and
    // the auto-lock time still go to the shared database.
    SettingsRepository client(StoreContext(db.db(), clock.clock(), session.actorFn()), &device);
    store(u("print_mode"), u("lan")); // the host's own printer

    client.savePrinterSettings(lanPrinter(u("10.0.0.7")), PrinterRole::cashier);
    EXPECT_EQ(client.printerSettings(), lanPrinter(u("10.0.0.7")));
    EXPECT_EQ(device.get(u("print_host")), u("10.0.0.7"));
    EXPECT_EQ(client.printerSettings(PrinterRole::kitchen), PrinterSettings());
    QStringList hostKeys;
    for (const AppSetting &setting : allSettings())
        hostKeys.append(setting.key + u("=") + setting.value);
    EXPECT_EQ(hostKeys, QStringList({u("print_mode=lan")}));

    ReceiptExtras extras;
    extras.wifiName = u("Khách");
    client.saveReceiptExtras(extras);
    client.setAutoLockMinutes(5);
    EXPECT_EQ(stored(u("receipt_wifi_name")), u("Khách"));
    EXPECT_EQ(settings.autoLockMinutes(), 5);
    EXPECT_EQ(device.get(u("receipt_wifi_name")), std::nullopt);
}

TEST_F(SettingsRepositoryTest, FailingSaveRollsBackEveryKey)
{
    // failingKey is the row the trigger refuses; untouched lists other keys of the same save that
    // must not survive it.
    struct Case
    {
        const char *failingKey;
        std::function<void()> save;
        QStringList untouched;
    };
    ReceiptExtras extras;
    extras.wifiName = u("Khách");
    extras.notice = u("Mới");
    const Case cases[] = {
        {"receipt_qr_png",
            [&] {
                extras.qrPng = pngOf(20);
                settings.saveReceiptExtras(extras);
            },
            {u("receipt_wifi_name"), u("receipt_notice")}},
        {"print_btname", [&] { settings.savePrinterSettings(lanPrinter(), PrinterRole::cashier); },
            {u("print_mode"), u("print_host")}},
        {"disclaimer_accepted_at", [&] { settings.acceptDisclaimer(); }, {u("disclaimer_version")}},
    };
    for (const Case &c : cases) {
        // DDL takes no bound values; the key is a fixed literal of this test.
        db.hostSql(
            u("CREATE TRIGGER refuse BEFORE INSERT ON app_settings WHEN NEW.key = '")
            + u(c.failingKey) + u("' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        EXPECT_ANY_THROW(c.save()) << c.failingKey;
        for (const QString &key : c.untouched)
            EXPECT_EQ(stored(key), std::nullopt) << key.toStdString();
        // The trigger has a fixed name, so it must go before the next case creates its own.
        db.hostSql(u("DROP TRIGGER refuse"));
    }
    // A save that was not one transaction would leave the keys written before the refused one. The
    // changed notice must not leave an audit row either.
    EXPECT_TRUE(allSettings().isEmpty());
    EXPECT_TRUE(auditDetails().isEmpty());
}

// Another tool may leave a number or bytes where the program keeps text: each read then
// falls back to its default instead of stopping the program.
TEST_F(SettingsRepositoryTest, ValuesOfTheWrongKindReadAsMissing)
{
    const QString keys[] = {u("disclaimer_version"), u("auto_lock_minutes"),
        u("cashier_discount_max_percent"), u("menu_seeded")};
    // X'35' is a blob whose one byte is the ASCII digit 5. Read as text it would mean an accepted
    // disclaimer and a limit of 5, so the defaults below prove that a value of the wrong type is
    // not converted.
    for (const QString &key : keys)
        db->customStatement(u("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('%1', "
                              "X'35')")
                .arg(key));
    EXPECT_FALSE(settings.isDisclaimerAccepted());
    EXPECT_EQ(settings.autoLockMinutes(), 0);
    EXPECT_EQ(settings.cashierDiscountMaxPercent(), SettingsRepository::cashierDiscountMaxPercentOf({}));

    // Writing a value puts text back.
    settings.acceptDisclaimer();
    EXPECT_TRUE(settings.isDisclaimerAccepted());
}

TEST_F(SettingsRepositoryTest, LabelsKeepEveryPrintableCharacterAndRefuseControlOnes)
{
    // A word that starts with an invisible mark comes back exactly as it was saved.
    const QString marked = QString(QChar(0xFEFF)) + u("Bàn");
    // U+FEFF at the start of a text can be mistaken for a byte order mark and dropped on decoding;
    // the caption must survive being stored and read back.
    settings.saveLabels(LabelSet::fromTemplate(u"cafe", {{LabelKey::table, marked}}));
    EXPECT_EQ(settings.labels().of(LabelKey::table), marked);

    const LabelSet before = settings.labels();
    // Covers both ends of the range below the space, 0x00 and 0x1f, one value between them, and
    // 0x7f.
    for (const QChar control : {QChar(0x00), QChar(0x07), QChar(0x1f), QChar(0x7f)}) {
        const LabelSet withControl
            = LabelSet::fromTemplate(u"cafe", {{LabelKey::table, u("Bàn") + control + u("1")}});
        EXPECT_EQ(refusalOf([&] { settings.saveLabels(withControl); }),
            u("Tên gọi \"%1\" có ký tự không in được.").arg(labelKeyCaption(LabelKey::table)))
            << int(control.unicode());
    }
    EXPECT_EQ(settings.labels(), before);
}
