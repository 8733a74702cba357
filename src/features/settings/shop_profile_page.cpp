/*
 * Shows the shop profile in a form, checks it and writes it back through the settings repository.
 * The constructor builds the fields and covers them with a loading state; `follow` attaches to the
 * live profile query, and `fillOnce` copies the first row it delivers into the fields. From then
 * on `stored_` tells whether the texts on screen differ from the stored ones, which decides the
 * question on leaving. `save` does nothing before that fill, so a form still empty cannot replace
 * the stored row.
 */
#include "features/settings/shop_profile_page.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "services/router.h"
#include "ui/confirm_dialog.h"
#include "ui/keyboard_behaviour.h"
#include "ui/page_scaffold.h"
#include "data/repositories/settings_repository.h"
#include "features/settings/admin_jobs.h"
#include "features/settings/limited_text_field.h"
#include "ui/async_body.h"
#include "ui/field_refusals.h"
#include "ui/notice_host.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct FieldSpec
{
    QString caption;
    int maxLength;
};

// In the order of ShopProfilePage::Field.
const std::array<FieldSpec, ShopProfilePage::fieldCount> &fieldSpecs()
{
    // A missing entry would still compile and leave a field with an empty caption and a limit of
    // 0, so this list has to grow together with `Field` and `fieldCount`.
    static const std::array<FieldSpec, ShopProfilePage::fieldCount> specs = {{
        {QStringLiteral("Tên quán"), 100},
        {QStringLiteral("Địa chỉ"), 200},
        {QStringLiteral("Số điện thoại quán"), 30},
        {QStringLiteral("Mã số thuế"), 14},
        {QStringLiteral("Địa điểm kinh doanh"), 200},
        {QStringLiteral("Họ tên người đại diện hộ kinh doanh"), 100},
        {QStringLiteral("Nội dung cột \"Giao dịch\" trong sổ"), 120},
    }};
    return specs;
}

// A name of spaces alone counts as empty. Only the test trims; the text in the field stays as
// typed.
std::optional<QString> shopNameError(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Tên quán không được để trống");
    return std::nullopt;
}

// The tax code is optional: empty or blank text passes. Spaces around it are ignored, so ten
// digits with a space after them are checked as ten digits.
std::optional<QString> taxCodeError(const QString &taxCode)
{
    const QString trimmed = taxCode.trimmed();
    if (!trimmed.isEmpty() && !isValidTaxCode(trimmed))
        return QStringLiteral("Mã số thuế gồm 10, 12 hoặc 13 chữ số");
    return std::nullopt;
}

// The text goes to the shared check untrimmed, and also when it is empty, so that check alone
// decides on both cases.
std::optional<QString> phoneError(const QString &phone)
{
    if (!isValidShopPhone(phone))
        return kShopPhoneRule;
    return std::nullopt;
}

QLabel *smallNote(const QString &text)
{
    return wrappedLabel(text, TextRole::bodySmall);
}

} // namespace

ShopProfilePage::ShopProfilePage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , body_(new AsyncBody)
    , stored_([this] {
        // Reads the fields when it is called, not now: `fields_` still holds null pointers here,
        // so it may run only after the loop below has created them.
        QVariantList shown;
        for (const LimitedTextField *text : fields_)
            shown << text->text();
        return shown;
    })
{
    setObjectName(QStringLiteral("shopProfilePage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Thông tin quán"), &router);
    scaffold->setBody(body_);

    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i] = new LimitedTextField(fieldSpecs()[i].caption, fieldSpecs()[i].maxLength, true);
    field(Field::ledgerText)
        ->setHelper(
            QStringLiteral("Mặc định: ") + SettingsRepository::defaultLedgerTransactionText());
    save_ = new QPushButton(QStringLiteral("Lưu"));
    setButtonVariant(save_, ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &ShopProfilePage::save);
    // Enter in a field saves the form, as it saves a dialog.
    for (LimitedTextField *each : fields_)
        setEnterAction(each, save_);
    // The form belongs to the body from the start and shows once the fields are filled.
    body_->showContent(buildForm());
    body_->showLoading();

    connect(&services_, &AppServices::sharedValuesRebuilt, this, &ShopProfilePage::follow);
    // The profile query may exist already, and the signal reports later rebuilds only.
    follow();
}

void ShopProfilePage::follow()
{
    // A rebuild can hand back a query that is already followed; the unique connection then keeps
    // `fillOnce` from being attached twice. Qt can check this only because the slot is a member
    // function; a lambda would not work here.
    if (const auto *profile = services_.shopProfile()) {
        connect(profile, &LiveQueryBase::changed, this, &ShopProfilePage::fillOnce,
            Qt::UniqueConnection);
    }
    // The query may already hold its row and then gives no further signal for it.
    fillOnce();
}

void ShopProfilePage::fillOnce()
{
    const auto *profile = services_.shopProfile();
    if (filled_ || !profile)
        return;
    // Without a row the form stays covered, by the loading state or by the error. `filled_` stays
    // false and the connection stays, so a row arriving after an error still fills the form.
    if (!profile->value()) {
        if (profile->error())
            body_->showError(errorTextOf(profile->error()));
        return;
    }
    const ShopProfileData &row = *profile->value();
    // The texts are matched to the fields by index alone, so they must stand in the order of
    // `Field`: `texts[4]` is the business location because `Field::businessLocation` is 4.
    const std::array<QString, fieldCount> texts = {row.name, row.address, row.phone, row.taxCode,
        row.businessLocation, row.ownerName, row.ledgerTransactionText};
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(texts[i]);
    // Has to follow the loop above, because the comparison is made with what the fields show;
    // taken earlier, the texts just loaded would count as unsaved changes.
    stored_.takeShown();
    filled_ = true;
    // Shows the form handed over in the constructor again, in place of the loading state or an
    // error.
    body_->showContent(body_->content());
}

QWidget *ShopProfilePage::buildForm()
{
    QVBoxLayout *column = nullptr;
    QWidget *form = centredColumn(560, 24, &column);
    // A refusal under a field goes once a field is changed; "Lưu" checks again.
    FieldRefusals::follow(form);
    column->setSpacing(12);
    for (Field f : {Field::name, Field::address, Field::phone})
        column->addWidget(field(f));
    column->addWidget(smallNote(QStringLiteral("Dòng cuối phiếu (mặc định \"PHIẾU TẠM TÍNH – KHÔNG "
                                               "PHẢI HÓA ĐƠN\") sửa ở Cài đặt → Mẫu phiếu in.")));
    column->addSpacing(12);
    auto *heading
        = new QLabel(QStringLiteral("Thông tin hộ kinh doanh (dùng cho Sổ doanh thu S1a)"));
    setTextRole(heading, TextRole::titleMedium);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(smallNote(QStringLiteral(
        "Chỉ cần điền nếu bạn xuất Sổ doanh thu. Đây là thông tin cá nhân của chủ hộ: lưu trên máy "
        "này và trong tệp sao lưu (mã hóa nếu bạn bật mã hóa), không gửi đi đâu và không ghi vào "
        "nhật ký.")));
    for (Field f : {Field::taxCode, Field::businessLocation, Field::ownerName, Field::ledgerText})
        column->addWidget(field(f));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(save_);
    column->addSpacing(8);
    column->addLayout(actions);
    column->addStretch(1);
    return form;
}

// All three checks run before the result is formed, so the user sees every refusal at once. An
// empty result is passed on as well, which takes back the refusal of an earlier try. The other
// four fields have no rule here.
bool ShopProfilePage::validate()
{
    const std::optional<QString> nameError = shopNameError(field(Field::name)->text());
    const std::optional<QString> taxError = taxCodeError(field(Field::taxCode)->text());
    const std::optional<QString> phoneRefusal = phoneError(field(Field::phone)->text());
    field(Field::name)->setError(nameError);
    field(Field::taxCode)->setError(taxError);
    field(Field::phone)->setError(phoneRefusal);
    return !nameError && !taxError && !phoneRefusal;
}

void ShopProfilePage::save()
{
    // `validate` comes last, so a call during a save or before the fill does not put refusals
    // under the fields.
    if (saving_ || !filled_ || !validate())
        return;
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    if (!settings)
        return;
    // The order follows the declaration of the struct, as C++ demands of designated initializers,
    // and so differs from the form: the owner's name comes before the business location.
    const ShopProfileUpdate update {
        .name = field(Field::name)->text(),
        .address = field(Field::address)->text(),
        .phone = field(Field::phone)->text(),
        .taxCode = field(Field::taxCode)->text(),
        .ownerName = field(Field::ownerName)->text(),
        .businessLocation = field(Field::businessLocation)->text(),
        .ledgerTransactionText = field(Field::ledgerText)->text(),
    };
    setSaving(true);
    stored_.saveBegins();
    // The job works on its own copies of the repository pointer and the texts, so typing during
    // the save does not change what is written.
    runGuardedThen(
        services_.jobs(), this, [settings, update] { settings->updateShopProfile(update); },
        [this](bool saved) {
            // Runs after a failure too: the button comes back and the texts stay for another try.
            setSaving(false);
            stored_.saveEnded(saved);
            if (saved)
                showNotice(this, QStringLiteral("Đã lưu thông tin quán."));
        });
}

bool ShopProfilePage::hasUnsavedChanges() const
{
    return stored_.differ();
}

bool ShopProfilePage::mayLeave()
{
    // The question is asked only when something differs; an unchanged form is left at once.
    return !hasUnsavedChanges()
        || confirmDiscard(this,
            QStringLiteral("Thông tin quán vừa sửa chưa được lưu. Rời trang và bỏ các thay đổi này?"));
}

// The flag stops any further call of `save`, also one that does not come from the button; the
// disabled button shows it.
void ShopProfilePage::setSaving(bool saving)
{
    saving_ = saving;
    save_->setEnabled(!saving);
}
