/*
 * Turns the shop's configuration into stored text and back. Readers fetch a key through get, parse
 * the text and fall back to a default; writers normalise and check their input, then store it
 * through set, which sends printer keys to the device store when there is one and other keys to
 * the app_settings table. Writers that need a permission ask for it before anything else, and a
 * change that is audited shares one transaction with its audit row. The shop profile is separate:
 * it is the row with id 1 of its own table, changed by updateShopProfile and, for the name, by
 * saveLabels.
 */
#include "data/repositories/settings_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/app_setting_read.h"
#include "data/device/device_store.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/store_context.h"
#include "domain/app_exception.h"
#include "domain/label_key.h"
#include "domain/label_template.h"
#include "domain/permission.h"
#include "domain/png_signature.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Stored rows are found by these exact texts. Changing one leaves the old row unread, and its
// setting falls back to the default.
const QString kLabelsJson = QStringLiteral("labels_json");
const QString kAutoLockMinutes = QStringLiteral("auto_lock_minutes");
const QString kDiscountMaxPercent = QStringLiteral("cashier_discount_max_percent");
const QString kDisclaimerVersion = QStringLiteral("disclaimer_version");
const QString kDisclaimerAcceptedAt = QStringLiteral("disclaimer_accepted_at");
const QString kLastBackupAt = QStringLiteral("last_backup_at");
const QString kWifiName = QStringLiteral("receipt_wifi_name");
const QString kWifiPass = QStringLiteral("receipt_wifi_pass");
const QString kThanks = QStringLiteral("receipt_thanks");
const QString kQrCaption = QStringLiteral("receipt_qr_caption");
const QString kQrPng = QStringLiteral("receipt_qr_png");
const QString kNotice = QStringLiteral("receipt_notice");


// These limits are compared with QString::size(), which counts UTF-16 units, so an emoji outside
// the basic plane counts as two. The refusal sentences in saveReceiptExtras repeat the numbers and
// must change with them.
const qsizetype kMaxWifiName = 40;
const qsizetype kMaxWifiPass = 64;
const qsizetype kMaxThanks = 80;
const qsizetype kMaxQrCaption = 60;
const qsizetype kMaxNotice = 80;
// Used when the stored port is missing, is not a number or does not fit an int.
const int kDefaultPort = 9100;
// Paper is read and saved as one of these two widths: anything below 80 becomes 58, and 80 or more
// becomes 80.
const int kNarrowPaper = 58;
const int kWidePaper = 80;

// The eight keys of one printer.
struct PrinterKeys
{
    // Every role other than cashier gets the "kprint_" prefix, so a further role would share those
    // keys.
    explicit PrinterKeys(PrinterRole role)
        : prefix(
            role == PrinterRole::cashier ? QStringLiteral("print_") : QStringLiteral("kprint_"))
    { }
    // Must stay the first member: members are initialised in the order of declaration, and the
    // ones below build their text from it. For the cashier, mode becomes "print_mode".
    QString prefix;
    QString mode = prefix + QStringLiteral("mode");
    QString host = prefix + QStringLiteral("host");
    QString port = prefix + QStringLiteral("port");
    QString paper = prefix + QStringLiteral("paper");
    QString autoPrint = prefix + QStringLiteral("auto");
    QString windowsPrinter = prefix + QStringLiteral("wprinter");
    QString bluetoothAddress = prefix + QStringLiteral("btaddr");
    QString bluetoothName = prefix + QStringLiteral("btname");
};

// A stored whole number: an optional minus and ASCII digits, nothing else (no plus sign, no
// white space), within qint64. Anything else is not a number.
std::optional<qint64> parseDecimal(const std::optional<QString> &text)
{
    // The pattern is anchored at both ends, so "12a" and " 12" fail. toLongLong alone would accept
    // surrounding white space.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+")));
    if (!text || !pattern.match(*text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on length, so overflow is caught here: "9223372036854775808" is
    // all digits but one above the largest qint64, which leaves ok false and gives none.
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Local time without a zone, to the millisecond.
QString timeText(const QDateTime &at)
{
    // No offset is written, so the text means the local time of whichever machine reads it back.
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// Reads what timeText writes, and what earlier versions wrote: with or without fractions of
// a second (rounded to milliseconds), with "Z" or an offset, which are converted
// to local time. No zone means local time.
std::optional<QDateTime> parseTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // A text that is no date, such as "2024-13-01T00:00:00", yields an invalid QDateTime and no
    // error, so it has to be turned into none here.
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

// Writes the form parseDecimal accepts: plain digits without grouping, with a minus for negative
// numbers.
QString decimal(qint64 number)
{
    return QString::number(number);
}

void refuseWhenLonger(const QString &text, qsizetype max, const QString &message)
{
    // A text of exactly max units passes. Callers hand in the trimmed or collapsed text, so white
    // space that will not be stored does not count.
    if (text.size() > max)
        throw AppException(message);
}

QString labelsDetail(const LabelSet &labels)
{
    QString detail = QStringLiteral("Mẫu: ") + LabelTemplate::byId(labels.templateId()).name();
    // The count in brackets appears when at least one word was changed by hand; an untouched
    // template is described by its name alone.
    if (!labels.overrides().isEmpty())
        detail += QStringLiteral(" (chỉnh tay %1 nhãn)").arg(labels.overrides().size());
    return detail;
}

QString noticeDetail(const QString &notice)
{
    // An emptied notice gets its own wording, so the audit row says it was removed instead of
    // showing a pair of empty quotes.
    if (notice.isEmpty())
        return QStringLiteral("Dòng cuối phiếu: đã xóa (để trống)");
    return QStringLiteral("Dòng cuối phiếu: \"%1\"").arg(notice);
}

} // namespace

bool isValidTaxCode(const QString &text)
{
    // anchoredPattern groups the alternatives, so both must match the whole text. "0123456789",
    // "0123456789-001" and "0123456789001" pass; eleven digits fail, because the suffix needs
    // exactly three.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{10}(-?[0-9]{3})?|[0-9]{12}")));
    return pattern.match(text.trimmed()).hasMatch();
}

// The sentence spells out the limit of kShopPhoneMaxLength and the characters of the pattern
// below; the three must be changed together.
const QString kShopPhoneRule = QStringLiteral(
    "Số điện thoại chỉ gồm chữ số, dấu cách và các dấu + . - ( ), tối đa 30 ký tự.");

bool isValidShopPhone(const QString &text)
{
    // The hyphen is escaped to stand for itself and not for a range, and the star lets the empty
    // text through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9 +.()\\-]*")));
    const QString trimmed = text.trimmed();
    // Length is measured after trimming, so outer spaces never cause a refusal.
    return trimmed.size() <= kShopPhoneMaxLength && pattern.match(trimmed).hasMatch();
}

// The device store is kept as a plain pointer and is not deleted here, so it must outlive the
// repository. Null is allowed and sends every key to the database.
SettingsRepository::SettingsRepository(const StoreContext &ctx, DeviceStore *deviceStore)
    : ctx_(ctx)
    , deviceStore_(deviceStore)
{ }

// Key primitives ---------------------------------------------------------------------------

bool SettingsRepository::isDeviceKey(const QString &key) const
{
    // The null test comes first, so get and set may use deviceStore_ without testing it again once
    // this returns true.
    return deviceStore_ && DeviceKeys::isPrinterKey(key);
}

// Passes "nothing stored" on as none, so each reader can choose its own default and still tell a
// missing value from a stored empty text.
std::optional<QString> SettingsRepository::get(const QString &key) const
{
    if (isDeviceKey(key))
        return deviceStore_->get(key);
    return readAppSetting(ctx_.db(), key);
}

void SettingsRepository::set(const QString &key, const QString &value) const
{
    if (isDeviceKey(key)) {
        deviceStore_->set(key, value);
        return;
    }
    // Inserts the key or replaces the value already there, so callers need not look for an
    // existing row first.
    ctx_.db().appSettings().insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = key, .value = value}));
}

void SettingsRepository::setAll(const KeyValues &values) const
{
    // The same loop serves both paths below. It keeps the order of the list, so if a key appeared
    // twice the later value would win.
    const auto writeAll = [&] {
        for (const auto &[key, value] : values)
            set(key, value);
    };
    // An empty list also counts as device only; the loop then writes nothing and no transaction is
    // opened.
    const bool deviceOnly = std::all_of(
        values.cbegin(), values.cend(), [&](const auto &pair) { return isDeviceKey(pair.first); });
    // This machine's own keys are not in the shop's database: no transaction there could undo
    // them, so none is opened for them alone.
    if (deviceOnly)
        writeAll();
    else
        ctx_.db().transaction(writeAll);
}

// Opens no transaction of its own. The callers here call it inside theirs, so the audit row and
// the change are kept or lost together.
void SettingsRepository::audit(
    AuditAction action, const std::optional<Actor> &by, const QString &detail) const
{
    ctx_.audit(action, {.by = by, .detail = detail});
}

// Labels -----------------------------------------------------------------------------------

LabelSet SettingsRepository::labels() const
{
    return LabelSet::fromJson(get(kLabelsJson));
}

void SettingsRepository::saveLabels(const LabelSet &labels) const
{
    // The actor is fetched once, before any check or write, and is later named in the audit row.
    const auto actor = ctx_.require(Permission::manageLabels);
    // A control character would print as garbage or cut a receipt line; every other
    // character is kept exactly.
    for (const auto &[key, word] : labels.overrides()) {
        // Refuses codes 0 to 31 and 127: a tab (9) or a line feed (10) is stopped, while a space
        // (32) and accented letters pass. One bad word refuses the whole set before anything is
        // stored.
        const bool hasControl = std::any_of(word.cbegin(), word.cend(),
            [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        if (hasControl)
            throw AppException(QStringLiteral("Tên gọi \"%1\" có ký tự không in được.")
                    .arg(labelKeyCaption(key)));
    }
    // The shop name, the labels and the audit row go together: if one of them fails, the old
    // labels and the old name remain.
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        followIndustryInShopName(labels); // reads the shop's name before anything is written
        set(kLabelsJson, labels.toJson());
        audit(AuditAction::labelsChanged, actor, labelsDetail(labels));
    });
}

void SettingsRepository::followIndustryInShopName(const LabelSet &labels) const
{
    // A shop still called by an industry's name (a new shop's is the café's) never named
    // itself: it takes the name of the industry chosen now. A name of its own stays.
    QStringList industryNames;
    for (const LabelTemplate &industry : LabelTemplate::all())
        industryNames.append(industry.name());
    const auto &shop = ctx_.db().shopProfile();
    // The shop's profile is the row with id 1. Without that row there is no name to follow and
    // nothing is updated.
    const std::optional<ShopProfileData> row
        = shop.select().where(shop.id.equals(1)).getSingleOrNull();
    // The comparison is exact, so a name that differs from an industry's by one letter or by case
    // counts as the shop's own and is kept.
    if (!row || !industryNames.contains(row->name))
        return;
    const QString name = LabelTemplate::byId(labels.templateId()).name();
    // Skips the write when the name already fits, as when words were edited but the template
    // stayed the same.
    if (row->name != name)
        shop.update(ShopProfileCompanion {.name = name}, shop.id.equals(1));
}

// Security thresholds ----------------------------------------------------------------------

qint64 SettingsRepository::autoLockMinutes() const
{
    // "15" gives 15, "abc" gives none and then 0, and "-5" is lifted to 0. There is no upper cap
    // on reading.
    return std::max<qint64>(parseDecimal(get(kAutoLockMinutes)).value_or(0), 0);
}

void SettingsRepository::setAutoLockMinutes(qint64 minutes) const
{
    const auto actor = ctx_.require(Permission::changeSecurityThresholds);
    // The refusal sentence states 240 as text, so it must follow maxAutoLockMinutes.
    if (minutes < 0 || minutes > maxAutoLockMinutes)
        throw AppException(QStringLiteral("Thời gian tự khóa phải từ 0 đến 240 phút."));
    // Zero turns the lock off, so the audit text says so instead of reporting 0 minutes.
    const QString detail = minutes == 0 ? QStringLiteral("Tự khóa: tắt")
                                        : QStringLiteral("Tự khóa: %1 phút").arg(minutes);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        set(kAutoLockMinutes, decimal(minutes));
        audit(AuditAction::securitySettingChanged, actor, detail);
    });
}

int SettingsRepository::cashierDiscountMaxPercent() const
{
    return cashierDiscountMaxPercentOf(get(kDiscountMaxPercent));
}

int SettingsRepository::cashierDiscountMaxPercentOf(const std::optional<QString> &stored)
{
    const auto percent = parseDecimal(stored);
    // A value out of range is replaced by the default and not moved to the nearest limit: "150"
    // gives 20, not 100. "0" is valid and stays 0.
    if (!percent || *percent < 0 || *percent > 100)
        return defaultDiscountMaxPercent;
    // The check above has limited the value to 0..100, so narrowing to int loses nothing.
    return int(*percent);
}

void SettingsRepository::setCashierDiscountMaxPercent(qint64 percent) const
{
    const auto actor = ctx_.require(Permission::changeSecurityThresholds);
    if (percent < 0 || percent > 100)
        throw AppException(QStringLiteral("Ngưỡng giảm giá phải từ 0 đến 100%."));
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        set(kDiscountMaxPercent, decimal(percent));
        // In the text only "%1" is a placeholder and the last percent sign is printed: 15 gives
        // "15%".
        audit(AuditAction::securitySettingChanged, actor,
            QStringLiteral("Thu ngân tự giảm giá tối đa: %1%").arg(percent));
    });
}

// Disclaimer and last backup ---------------------------------------------------------------

bool SettingsRepository::isDisclaimerAccepted() const
{
    const auto version = parseDecimal(get(kDisclaimerVersion));
    // With version 5, a stored "5" or "6" passes, while "4" or an unreadable text does not.
    // Raising disclaimerVersion therefore makes earlier acceptances lapse.
    return version && *version >= disclaimerVersion;
}

void SettingsRepository::acceptDisclaimer() const
{
    // Neither is a printer key, so setAll writes both in one transaction and the version is never
    // stored without its time.
    setAll({{kDisclaimerVersion, decimal(disclaimerVersion)},
        {kDisclaimerAcceptedAt, timeText(ctx_.now())}});
}

std::optional<QDateTime> SettingsRepository::lastBackupAt() const
{
    return parseTime(get(kLastBackupAt));
}

void SettingsRepository::markBackupNow() const
{
    set(kLastBackupAt, timeText(ctx_.now()));
}

// Printers ---------------------------------------------------------------------------------

PrinterSettings SettingsRepository::printerSettings(PrinterRole role) const
{
    const PrinterKeys keys(role);
    PrinterSettings settings;
    // Two fallbacks apply: a missing mode keeps the value PrinterSettings starts with, while a
    // stored name that is not recognised reads as off.
    if (const auto mode = get(keys.mode))
        settings.mode = printModeFromName(*mode).value_or(PrintMode::off);
    // Missing or unreadable reads as 58. Otherwise "72" gives 58 and "100" gives 80.
    settings.paperMm = parseDecimal(get(keys.paper)).value_or(kNarrowPaper) < kWidePaper
        ? kNarrowPaper
        : kWidePaper;
    settings.host = get(keys.host).value_or(QString());
    // Any stored number is taken as it is; one beyond int is no port at all.
    const auto port = parseDecimal(get(keys.port));
    // The range is tested before the cast, since narrowing could turn a huge number into a
    // plausible port: 4294976396 would become 9100.
    settings.port = port && *port >= std::numeric_limits<int>::min()
            && *port <= std::numeric_limits<int>::max()
        ? int(*port)
        : kDefaultPort;
    // A missing value never equals the text, so automatic printing is on for exactly "1" and off
    // for anything else.
    settings.autoPrint = get(keys.autoPrint) == QStringLiteral("1");
    settings.windowsPrinter = get(keys.windowsPrinter).value_or(QString());
    settings.bluetoothAddress = get(keys.bluetoothAddress).value_or(QString());
    settings.bluetoothName = get(keys.bluetoothName).value_or(QString());
    return settings;
}

void SettingsRepository::savePrinterSettings(
    const PrinterSettings &settings, PrinterRole role) const
{
    ctx_.require(Permission::editPrinter);
    // The trimmed copies are both checked and stored, so what passed the rules is what a later
    // read returns.
    const QString host = settings.host.trimmed();
    const QString bluetoothAddress = settings.bluetoothAddress.trimmed();
    const QString bluetoothName = settings.bluetoothName.trimmed();
    const QString windowsPrinter = settings.windowsPrinter.trimmed();

    // Host and port are tested for the mode that needs them. In other modes they are stored
    // unchecked, so a half-filled field of an unused mode does not block the save.
    if (settings.mode == PrintMode::lan) {
        if (!isValidPrinterHost(host))
            throw AppException(QStringLiteral("Địa chỉ máy in không hợp lệ. Nhập địa chỉ IP (vd. "
                                              "192.168.1.50) hoặc tên máy."));
        if (settings.port < 1 || settings.port > 65535)
            throw AppException(QStringLiteral("Cổng phải từ 1 đến 65535 (thường là 9100)."));
    }
    if (settings.mode == PrintMode::bluetooth && !isValidBluetoothAddress(bluetoothAddress))
        throw AppException(QStringLiteral("Chưa chọn máy in Bluetooth. Ghép đôi máy in trong "
                                          "Android rồi chọn trong danh sách."));
    // Both names are written in every mode, so their length is checked in every mode.
    refuseWhenLonger(
        bluetoothName, maxPrinterNameLength, QStringLiteral("Tên máy in Bluetooth quá dài."));
    refuseWhenLonger(
        windowsPrinter, maxPrinterNameLength, QStringLiteral("Tên máy in của máy này quá dài."));

    const PrinterKeys keys(role);
    // Checks are finished by now, so a refusal leaves the old settings whole. The Bluetooth
    // address is stored in upper case to give it one spelling, and paper is reduced to 58 or 80 as
    // on reading.
    setAll({
        {keys.mode, printModeName(settings.mode)},
        {keys.host, host},
        {keys.port, decimal(settings.port)},
        {keys.paper, decimal(settings.paperMm < kWidePaper ? kNarrowPaper : kWidePaper)},
        {keys.autoPrint, settings.autoPrint ? QStringLiteral("1") : QStringLiteral("0")},
        {keys.windowsPrinter, windowsPrinter},
        {keys.bluetoothAddress, bluetoothAddress.toUpper()},
        {keys.bluetoothName, bluetoothName},
    });
}

// Receipt extras ---------------------------------------------------------------------------

ReceiptExtras SettingsRepository::receiptExtras() const
{
    ReceiptExtras extras;
    extras.wifiName = get(kWifiName).value_or(QString());
    extras.wifiPassword = get(kWifiPass).value_or(QString());
    // value_or replaces a missing text, not an empty one. That is why an emptied notice stays
    // empty below.
    extras.thanksLine = get(kThanks).value_or(ReceiptExtras::defaultThanksLine());
    extras.qrCaption = get(kQrCaption).value_or(ReceiptExtras::defaultQrCaption());
    extras.qrPng = ReceiptExtras::decodeQr(get(kQrPng));
    extras.notice = get(kNotice).value_or(ReceiptExtras::defaultNotice());
    return extras;
}

void SettingsRepository::saveReceiptExtras(const ReceiptExtras &extras) const
{
    const auto actor = ctx_.require(Permission::editShopInfo);
    // simplified() also turns line breaks into spaces, so each text stays on one line: "Free
    // Wifi" with a line break after it becomes "Free Wifi". The limits apply to that result.
    const QString wifiName = extras.wifiName.simplified();
    const QString wifiPassword = extras.wifiPassword.simplified();
    const QString thanks = extras.thanksLine.simplified();
    const QString caption = extras.qrCaption.simplified();
    const QString notice = extras.notice.simplified();
    refuseWhenLonger(wifiName, kMaxWifiName, QStringLiteral("Tên Wifi tối đa 40 ký tự."));
    refuseWhenLonger(wifiPassword, kMaxWifiPass, QStringLiteral("Mật khẩu Wifi tối đa 64 ký tự."));
    refuseWhenLonger(thanks, kMaxThanks, QStringLiteral("Câu cảm ơn tối đa 80 ký tự."));
    refuseWhenLonger(caption, kMaxQrCaption, QStringLiteral("Chú thích QR tối đa 60 ký tự."));
    refuseWhenLonger(notice, kMaxNotice, QStringLiteral("Dòng cuối phiếu tối đa 80 ký tự."));
    // Empty bytes are no picture, as hasQr() says.
    if (extras.hasQr()) {
        // hasQr() must hold before qrPng is dereferenced, here and in the transaction below.
        if (!isPng(*extras.qrPng))
            throw AppException(QStringLiteral("Ảnh QR không hợp lệ (cần PNG)."));
        // The limit counts the raw picture. In base64 the stored text is about a third longer:
        // 409,600 bytes become 546,136 characters.
        if (extras.qrPng->size() > maxQrPngBytes)
            throw AppException(QStringLiteral("Ảnh QR quá lớn sau khi chuẩn hóa."));
    }

    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // Must be read before the notice is set, or the comparison at the end would see the new
        // text on both sides. A missing notice reads as the default, so saving that default for
        // the first time is no change.
        const QString noticeBefore = receiptExtras().notice;
        set(kWifiName, wifiName);
        set(kWifiPass, wifiPassword);
        set(kThanks, thanks.isEmpty() ? ReceiptExtras::defaultThanksLine() : thanks);
        set(kQrCaption, caption.isEmpty() ? ReceiptExtras::defaultQrCaption() : caption);
        set(kNotice, notice);
        // Base64 is plain ASCII, so the picture passes through the text column without loss.
        if (extras.hasQr()) {
            set(kQrPng, QString::fromLatin1(extras.qrPng->toBase64()));
        } else {
            // The row is deleted, so the next read finds no picture at all. If there was none, the
            // delete matches no row.
            const auto &settings = ctx_.db().appSettings();
            settings.deleteWhere(settings.key.equals(kQrPng));
        }
        if (notice != noticeBefore)
            audit(AuditAction::securitySettingChanged, actor, noticeDetail(notice));
    });
}

// Shop profile -----------------------------------------------------------------------------

void SettingsRepository::updateShopProfile(const ShopProfileUpdate &profile) const
{
    ctx_.require(Permission::editShopInfo);
    const QString name = profile.name.trimmed();
    // Tested after trimming, so a name made of spaces counts as empty.
    if (name.isEmpty())
        throw std::invalid_argument("Tên quán không được để trống.");
    const QString taxCode = profile.taxCode.trimmed();
    // The empty text needs its own exception here because isValidTaxCode refuses it.
    // isValidShopPhone accepts it, so the phone check below has none.
    if (!taxCode.isEmpty() && !isValidTaxCode(taxCode))
        throw AppException(QStringLiteral("Mã số thuế không hợp lệ. Nhập 10, 12 hoặc 13 chữ số (có "
                                          "thể có dấu gạch ngang ở dạng 10-3)."));
    if (!isValidShopPhone(profile.phone))
        throw AppException(kShopPhoneRule);
    // Collapsing comes before the empty test, so a text of spaces also gets the default.
    QString ledgerText = profile.ledgerTransactionText.simplified();
    if (ledgerText.isEmpty())
        ledgerText = defaultLedgerTransactionText();
    refuseWhenLonger(ledgerText, maxLedgerTextLength,
        QStringLiteral("Nội dung cột \"Giao dịch\" tối đa 120 ký tự."));

    const auto &shop = ctx_.db().shopProfile();
    // Only the columns named here change, and only in the row with id 1.
    shop.update(
        ShopProfileCompanion {
            .name = name,
            .address = profile.address.trimmed(),
            .phone = profile.phone.trimmed(),
            .taxCode = taxCode,
            .ownerName = profile.ownerName.trimmed(),
            .businessLocation = profile.businessLocation.trimmed(),
            .ledgerTransactionText = ledgerText,
        },
        shop.id.equals(1));
}
