/*
 * Shows two threshold drop-downs and a row that makes a recovery code. watch() opens a live query
 * on the current database, and its changes reach the drop-downs through showStored(). A pick by
 * the person goes the other way, through isNewChoice() and storeThreshold() to a worker job. Both
 * directions share the Saving counters, which keep a read from overwriting a pick still on its way
 * to the store. The recovery code runs apart from this, as a chain of dialogs that stops at the
 * first one declined.
 */
#include "features/staff/security_section.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/theme.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/staff_repository.h"
#include "features/auth/recovery_print.h"
#include "features/auth/staff_access.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "ui/app_icons.h"
#include "features/settings/admin_jobs.h"
#include "features/settings/list_tile.h"
#include "features/staff/staff_texts.h"
#include "ui/confirm_dialog.h"
#include "ui/recovery_code_dialog.h"
#include "ui/style_roles.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QPixmap rowIcon(AppIcon icon)
{
    return appIconPixmap(icon, 24, QColor(scheme::onSurfaceVariant));
}

// The row is made without a parent; the layout it is added to takes it over, together with the
// drop-down at its end.
ListTile *settingRow(AppIcon icon, const QString &title, const QString &subtitle, QWidget *end)
{
    auto *row = new ListTile(rowIcon(icon), title, subtitle);
    row->setInteractive(false);
    row->setTrailing(end);
    return row;
}

// A value that is not among the entries gives -1 from findData, which the max turns into 0, so the
// first entry shows instead of an empty box.
void selectData(QComboBox *box, const QVariant &value)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(std::max(box->findData(value), 0));
}

} // namespace

SecuritySection::SecuritySection(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , autoLock_(new QComboBox)
    , discount_(new QComboBox)
{
    // The entries carry the plain number as item data: the slots below read it from there and
    // selectData() searches by it, so the texts can change freely.
    for (qint64 minutes : autoLockChoices())
        autoLock_->addItem(autoLockChoiceText(minutes), minutes);
    for (int percent : discountLimitChoices())
        discount_->addItem(discountLimitChoiceText(percent), percent);
    autoLock_->setObjectName(QStringLiteral("autoLockChoice"));
    discount_->setObjectName(QStringLiteral("discountLimitChoice"));
    for (QComboBox *box : {autoLock_, discount_})
        box->setFixedWidth(140);
    // `activated` fires only when the person picks an entry, not on setCurrentIndex, so showing a
    // stored value cannot start a save. It also fires when the same entry is picked again, which
    // isNewChoice() filters out.
    connect(autoLock_, &QComboBox::activated, this,
        [this](int index) { chooseAutoLockMinutes(autoLock_->itemData(index).toLongLong()); });
    connect(discount_, &QComboBox::activated, this,
        [this](int index) { chooseDiscountLimit(discount_->itemData(index).toInt()); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("Bảo mật"));
    setTextRole(heading, TextRole::titleMedium);
    heading->setContentsMargins(16, 8, 16, 8);
    column->addWidget(heading);
    column->addWidget(settingRow(AppIcon::timer, QStringLiteral("Tự khóa khi không thao tác"),
        QStringLiteral("Mặc định tắt. Khóa thủ công bằng nút ổ khóa ở góc trên."), autoLock_));
    column->addWidget(settingRow(AppIcon::percent, QStringLiteral("Thu ngân tự giảm giá tối đa"),
        QStringLiteral("Giảm hơn mức này cần Quản lý/Chủ nhập PIN duyệt."), discount_));
    recovery_ = new ListTile(rowIcon(AppIcon::key), QStringLiteral("Tạo mã khôi phục mới"),
        QStringLiteral("Dùng khi quên PIN của Chủ. Mã cũ sẽ hết hiệu lực."));
    recovery_->setObjectName(QStringLiteral("recoveryCodeRow"));
    connect(recovery_, &QAbstractButton::clicked, this, &SecuritySection::regenerateRecoveryCode);
    column->addWidget(recovery_);
    auto *note = new QLabel(QStringLiteral(
        "Lưu ý: PIN chỉ ngăn dùng nhầm quyền trên màn hình ứng dụng. Dữ liệu trên máy không được "
        "mã hóa — hãy bảo vệ máy tính và các tệp sao lưu."));
    setTextRole(note, TextRole::bodySmall);
    note->setWordWrap(true);
    note->setContentsMargins(16, 8, 16, 8);
    column->addWidget(note);

    connect(&services_, &AppServices::sharedValuesRebuilt, this, &SecuritySection::watch);
    connect(&services_, &AppServices::dataStateChanged, this, [this] {
        // Once the services have no database, the section gives up its own share too. The query
        // goes first because it was built on a reference to that database.
        if (!services_.database()) {
            thresholds_.reset();
            database_.reset();
            showStored();
        }
    });
    watch();
}

// Members are destroyed in reverse order of declaration, so thresholds_ goes before the database_
// it reads.
SecuritySection::~SecuritySection() = default;

void SecuritySection::watch()
{
    // The old query must go before database_ is replaced, since that pointer may be the last one
    // holding the database the query uses.
    thresholds_.reset();
    database_ = services_.database();
    if (database_) {
        const std::shared_ptr<SettingsRepository> settings = services_.stores()->settings();
        thresholds_ = std::make_unique<LiveQuery<SecurityThresholds>>(
            *database_, QStringList {QStringLiteral("app_settings")}, [settings] {
                return SecurityThresholds {
                    settings->autoLockMinutes(), settings->cashierDiscountMaxPercent()};
            });
        connect(thresholds_.get(), &LiveQueryBase::changed, this, &SecuritySection::showStored);
    }
    // Called at once, not only on `changed`, so the drop-downs stop showing the values of the
    // previous database while the new query is still loading.
    showStored();
}

std::optional<SecurityThresholds> SecuritySection::stored() const
{
    if (!thresholds_ || thresholds_->isLoading() || thresholds_->error())
        return std::nullopt;
    return thresholds_->value();
}

void SecuritySection::showStored()
{
    // A drop-down whose choice is still being saved keeps it: the value read meanwhile may be
    // the one before it.
    const std::optional<SecurityThresholds> values = stored();
    // Each drop-down is held back by its own counter, so a save of the minutes does not stop the
    // discount limit from following the store. With no values read, the shown... functions are
    // given nullopt and choose what to display.
    if (autoLockSaving_.running == 0)
        selectData(autoLock_,
            shownAutoLockMinutes(values ? std::optional(values->autoLockMinutes) : std::nullopt));
    if (discountSaving_.running == 0)
        selectData(discount_,
            shownDiscountLimit(
                values ? std::optional(values->cashierDiscountMaxPercent) : std::nullopt));
}

bool SecuritySection::isNewChoice(
    const Saving &saving, qint64 value, std::optional<qint64> stored) const
{
    // While a save runs, the stored value is out of date, so the last pick counts instead. Say 5
    // is stored and 10 is being saved: picking 10 again is ignored, but picking 5 is accepted,
    // although the store may still read 5, because it has to undo the 10.
    if (saving.running > 0)
        return value != saving.latest;
    // With nothing read yet there is no value to compare with, so the pick is saved.
    return !stored || value != *stored;
}

void SecuritySection::chooseAutoLockMinutes(qint64 minutes)
{
    const std::optional<SecurityThresholds> values = stored();
    if (!isNewChoice(autoLockSaving_, minutes,
            values ? std::optional(values->autoLockMinutes) : std::nullopt))
        return;
    // The auto-lock follows the stored minutes by itself once they change.
    storeThreshold(autoLockSaving_, minutes,
        [minutes](SettingsRepository &settings) { settings.setAutoLockMinutes(minutes); });
}

void SecuritySection::chooseDiscountLimit(int percent)
{
    const std::optional<SecurityThresholds> values = stored();
    if (!isNewChoice(discountSaving_, percent,
            values ? std::optional<qint64>(values->cashierDiscountMaxPercent) : std::nullopt))
        return;
    // Discounts read the limit at each check, so nothing else needs telling.
    storeThreshold(discountSaving_, percent, [percent](SettingsRepository &settings) {
        settings.setCashierDiscountMaxPercent(percent);
    });
}

// `saving` is held by reference until the job reports back, so it must be a field of this section,
// never a local of the caller.
void SecuritySection::storeThreshold(
    Saving &saving, qint64 value, std::function<void(SettingsRepository &)> write)
{
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    // No job was started, so no callback will come to put the drop-down back; it is done here.
    if (!settings) {
        showStored();
        return;
    }
    // A count and not a flag, because a second pick can start while the first is being saved. With
    // two running, the end of the first leaves 1, and showStored() still keeps its hands off the
    // drop-down.
    ++saving.running;
    saving.latest = value;
    runGuardedThen(
        services_.jobs(), this, [settings, write = std::move(write)] { write(*settings); },
        [this, &saving](bool changed) {
            // Must come before showStored(), which skips a drop-down whose count is not 0 and
            // would leave the refused choice on screen.
            --saving.running;
            // A stored change is read back by the live query, which shows it.
            if (!changed)
                showStored();
        });
}

void SecuritySection::regenerateRecoveryCode()
{
    // A second code made before the first is shown would silently replace it.
    if (regenerating_)
        return;
    if (!confirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Tạo mã khôi phục mới? Mã cũ (nếu có) sẽ không dùng được nữa."),
            QStringLiteral("Tạo mã mới")))
        return;
    const std::shared_ptr<StaffRepository> staff
        = reachStore(this, [this] { return services_.stores()->staff(); });
    if (!staff)
        return;
    const std::optional<StaffUser> me = services_.session().user();
    if (!me)
        return;
    // Set only after the early returns above, so that none of them leaves it true and blocks the
    // row for good.
    regenerating_ = true;
    // Whoever holds the code can set the owner's PIN: the person at the till proves with their
    // own PIN that they are the one signed in.
    auto code = std::make_shared<QString>();
    // The new code and the outcome are filled in by the PIN check and read here after the dialog.
    // The check holds its own share of the code, so writing it stays valid even if this function
    // has already returned.
    auto outcome = std::make_shared<OwnPinOutcome>();
    const PinCheck check = ownPinCheck(this, services_.jobs(), services_.clock(),
        [staff, code](const QString &pin) { *code = staff->regenerateRecoveryCode(pin); },
        outcome);
    const QPointer<SecuritySection> self(this);
    showPinDialog(this, check, QStringLiteral("Nhập mã PIN của bạn để tạo mã khôi phục mới."),
        QStringLiteral("Xin chào, ") + me->displayName);
    // The section can be destroyed while the dialog is open; from there on no member may be
    // touched, not even the flag.
    if (!self)
        return;
    regenerating_ = false;
    // When the outcome holds neither a refusal nor success, nothing is shown and the row can be
    // used again.
    if (outcome->refusal)
        showErrorNotice(this, *outcome->refusal);
    if (outcome->done)
        showRecoveryCodeDialog(this, *code, RecoveryKind::owner,
            recoverySheetPrinter(
                this, [this] { return shopName(); }, services_.clock()));
}

std::optional<QString> SecuritySection::shopName() const
{
    const auto *profile = services_.shopProfile();
    // The profile query may be absent or hold no value yet; both give no name.
    if (!profile || !profile->value())
        return std::nullopt;
    return profile->value()->name;
}
