#pragma once

#include "data/printer_settings/printer_settings.h"
#include "data/receipt_extras/receipt_extras.h"
#include "data/repositories/store_context.h"
#include "domain/label_set.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class DeviceStore;

// The texts of the shop profile form, as typed.
struct ShopProfileUpdate
{
    QString name {};
    QString address {};
    QString phone {};
    QString taxCode {};
    QString ownerName {};
    QString businessLocation {};
    QString ledgerTransactionText {};
};

// Whether the trimmed text is a tax code: ten digits, ten digits and three more (with or
// without a hyphen between), or twelve digits. ASCII digits only.
bool isValidTaxCode(const QString &text);

// Whether the trimmed text can be the shop's telephone number: at most 30 characters, each an
// ASCII digit, a space, "+", ".", "-", "(" or ")". The empty text passes (no number).
bool isValidShopPhone(const QString &text);
inline constexpr int kShopPhoneMaxLength = 30;
// The sentence that refuses any other telephone number.
extern const QString kShopPhoneRule;

// The shop's configuration: the key/value settings of app_settings, the shop profile row,
// both printers, the receipt extras, the trade's labels and the two security thresholds.
//
// Reads never fail on a bad stored value: it reads as that setting's default. Mutators check
// their permission and every rule before the first write,
// so a refusal (AppException) writes nothing. Database errors pass through unchanged.
//
// With a device store (a LAN client) the printer keys ("print_…", "kprint_…") live in that
// store, so each machine keeps its own printers; every other key is the shared database's.
// Methods are synchronous and run on the database worker.
class SettingsRepository
{
public:
    explicit SettingsRepository(const StoreContext &ctx, DeviceStore *deviceStore = nullptr);

    // The stored set; the café set when there is none or it is unreadable.
    LabelSet labels() const;
    // Needs manageLabels. Audits labels_changed ("Mẫu: Nhà hàng (chỉnh tay 2 nhãn)"). A shop
    // whose name is still an industry's name ("Quán cà phê" when new) takes the name of the
    // chosen industry ("Cửa hàng tạp hóa").
    void saveLabels(const LabelSet &labels) const;

    // Minutes without input before the machine locks; 0 = never. Missing, not a number or
    // negative reads 0; a number above the settable range reads as stored.
    qint64 autoLockMinutes() const;
    // Needs changeSecurityThresholds; refuses minutes outside 0..240. Audits every call,
    // also when the value is unchanged.
    void setAutoLockMinutes(qint64 minutes) const;

    // The largest discount percent a cashier may give alone; 20 when missing or not a
    // number in 0..100.
    int cashierDiscountMaxPercent() const;
    // The same rule over a stored text (none = no row), for readers of the row itself.
    static int cashierDiscountMaxPercentOf(const std::optional<QString> &stored);
    // Needs changeSecurityThresholds; refuses a percent outside 0..100. Audits every call.
    void setCashierDiscountMaxPercent(qint64 percent) const;

    // True once the current disclaimer version (or a later one) was accepted.
    bool isDisclaimerAccepted() const;
    // Records acceptance of the current version and when. No permission, no audit row.
    void acceptDisclaimer() const;

    // When the last manual backup was saved, in local time; none when never recorded or
    // unreadable.
    std::optional<QDateTime> lastBackupAt() const;
    // Records now as the time of the last manual backup. No permission, no audit row.
    void markBackupNow() const;

    // The printer of `role`; a missing or unreadable key reads as that field's default.
    PrinterSettings printerSettings(PrinterRole role = PrinterRole::cashier) const;
    // Needs editPrinter. In mode lan refuses an invalid host (after trimming) or a port
    // outside 1..65535; in mode bluetooth an invalid address; in every mode a Bluetooth or
    // system printer name over 200 characters. Stores the fields of every mode, so that
    // switching back restores them. No audit row.
    void savePrinterSettings(const PrinterSettings &settings, PrinterRole role) const;

    // The receipt's extra lines; a missing text reads as its default, a stored empty notice
    // stays empty (no notice line), an unreadable picture reads as none.
    ReceiptExtras receiptExtras() const;
    // Needs editShopInfo. Texts are trimmed and inner white space collapsed, then refused
    // when too long (Wi-Fi name 40, password 64, thanks 80, caption 60, notice 80); a
    // picture must be a PNG of at most 409,600 bytes. An empty thanks line or caption stores
    // its default, an empty notice stays empty; no picture removes the stored one. Audits
    // security_setting_changed only when the notice changed.
    void saveReceiptExtras(const ReceiptExtras &extras) const;

    // Needs editShopInfo. Throws std::invalid_argument when the trimmed name is empty (the
    // form never submits one); refuses a tax code that is neither empty nor valid, and a
    // collapsed ledger transaction text over 120 characters (empty stores the default).
    // Leaves the receipt footer as it is. No audit row.
    void updateShopProfile(const ShopProfileUpdate &profile) const;

    static constexpr qint64 maxAutoLockMinutes = 240;
    static constexpr int defaultDiscountMaxPercent = 20;
    static constexpr int disclaimerVersion = 5;
    static constexpr qsizetype maxQrPngBytes = 409600;
    static constexpr qsizetype maxPrinterNameLength = 200;
    static constexpr qsizetype maxLedgerTextLength = 120;

    static QString defaultLedgerTransactionText()
    {
        return QStringLiteral("Bán hàng cho: Bán cho người tiêu dùng");
    }

private:
    using KeyValues = QList<std::pair<QString, QString>>;

    std::optional<QString> get(const QString &key) const;
    void set(const QString &key, const QString &value) const;
    void followIndustryInShopName(const LabelSet &labels) const;
    // Writes the pairs in order, in one transaction unless all of them are device keys.
    void setAll(const KeyValues &values) const;
    bool isDeviceKey(const QString &key) const;

    void audit(AuditAction action, const std::optional<Actor> &by, const QString &detail) const;

    StoreContext ctx_;
    DeviceStore *deviceStore_;
};
