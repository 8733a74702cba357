/*
 * Edits the stored receipt extras in a form and shows a preview drawn from the stored values, not
 * from the fields. The constructor creates the fields, lays them out, then starts two reads that
 * do not need each other's result: one fills the form, the other feeds the preview. Picking or
 * clearing a picture changes only `qr_`, which save() sends along with the texts. `stored_` tracks
 * whether the form differs from what was stored, while `loaded_`, `saving_` and `picking_` hold
 * back actions that come too early or twice.
 */
#include "features/printer_settings/receipt_settings_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "services/store_graph.h"
#include "ui/confirm_dialog.h"
#include "data/db/app_database.h"
#include "data/repositories/settings_repository.h"
#include "features/printer_settings/receipt_preview.h"
#include "features/settings/admin_jobs.h"
#include "features/settings/limited_text_field.h"
#include "printing/qr_image.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fixed properties of one text field; an empty helper means that no helper line is set.
struct FieldSpec
{
    QString caption;
    int maxLength;
    QString helper;
};

// In the order of ReceiptSettingsPage::Field.
const std::array<FieldSpec, ReceiptSettingsPage::fieldCount> &fieldSpecs()
{
    // Built on the first call and kept. Entry i describes `fields_[i]`, so a new Field value needs
    // its entry at the same position and a larger fieldCount.
    static const std::array<FieldSpec, ReceiptSettingsPage::fieldCount> specs = {{
        {QStringLiteral("Tên Wifi"), 40, QStringLiteral("Để trống thì phiếu không in dòng Wifi.")},
        {QStringLiteral("Mật khẩu Wifi"), 64, QString()},
        {QStringLiteral("Câu cảm ơn cuối phiếu"), 80,
            QStringLiteral("Để trống để dùng: ") + ReceiptExtras::defaultThanksLine()},
        {QStringLiteral("Chú thích dưới mã QR"), 60,
            QStringLiteral("Để trống để dùng: ") + ReceiptExtras::defaultQrCaption()},
        {QStringLiteral("Dòng cuối phiếu"), 80,
            QStringLiteral("Mặc định: ") + ReceiptExtras::defaultNotice()
                + QStringLiteral(". Để trống thì không in dòng này. Lưu ý: phiếu của ứng dụng "
                                 "không phải hóa đơn hợp lệ; bạn tự chịu trách nhiệm khi sửa hoặc "
                                 "bỏ dòng này.")},
    }};
    return specs;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::titleMedium);
    label->setWordWrap(true);
    return label;
}

constexpr int kQrBox = 120;

} // namespace

ReceiptSettingsPage::ReceiptSettingsPage(
    AppServices &services, Router &router, PrinterScreenParts parts, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , parts_(std::move(parts))
    , body_(new AsyncBody)
    , stored_([this] {
        // The values that count as edits: the five texts in field order, then the picture, or an
        // invalid QVariant when there is none. Adding or removing a picture is thus a change just
        // like typing.
        QVariantList shown;
        for (const LimitedTextField *text : fields_)
            shown << text->text();
        return shown << (qr_ ? QVariant(*qr_) : QVariant());
    })
{
    setObjectName(QStringLiteral("receiptSettingsPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Mẫu phiếu in"), &router);
    scaffold->setBody(body_);

    // The fields must exist before buildForm() runs, as it places them through field().
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldSpec &spec = fieldSpecs()[i];
        fields_[i] = new LimitedTextField(spec.caption, spec.maxLength, true);
        if (!spec.helper.isEmpty())
            fields_[i]->setHelper(spec.helper);
        // Enter in a field saves too, so save() has to check its own conditions and cannot rely on
        // the button being disabled.
        connect(fields_[i]->edit(), &QLineEdit::returnPressed, this, &ReceiptSettingsPage::save);
    }
    // The form belongs to the body from the start and shows once the fields are filled.
    body_->showContent(buildForm());
    body_->showLoading();

    readStored();
    reloadPreview();
}

QWidget *ReceiptSettingsPage::buildForm()
{
    QVBoxLayout *column = nullptr;
    QWidget *form = centredColumn(720, 24, &column);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("Tên quán, địa chỉ và số điện thoại sửa ở "
                                                  "\"Thông tin quán\". Ở đây là phần còn lại của "
                                                  "phiếu tính tiền."),
        TextRole::bodyMedium));
    for (Field f : {Field::wifiName, Field::wifiPassword, Field::thanks})
        column->addWidget(field(f));

    column->addSpacing(4);
    column->addWidget(heading(QStringLiteral("Mã QR chuyển khoản")));
    column->addWidget(wrappedLabel(
        QStringLiteral("Chọn ảnh QR ngân hàng của chính bạn (PNG/JPG). Ảnh được thu nhỏ và lưu "
                       "trên máy này (và trong tệp sao lưu). Ảnh QR chứa thông tin tài khoản nhận "
                       "tiền: chỉ dùng tài khoản của quán."),
        TextRole::bodySmall));
    qrBox_ = new QLabel;
    qrBox_->setObjectName(QStringLiteral("qrBox"));
    qrBox_->setFixedSize(kQrBox, kQrBox);
    qrBox_->setAlignment(Qt::AlignCenter);
    pickQr_ = new QPushButton(appIcon(AppIcon::qrCode, QColor(scheme::primary), 20), QString());
    setButtonVariant(pickQr_, ButtonVariant::outlined);
    clearQr_ = new QPushButton(
        appIcon(AppIcon::trash, QColor(scheme::error), 20), QStringLiteral("Xóa ảnh QR"));
    setButtonVariant(clearQr_, ButtonVariant::text);
    connect(pickQr_, &QPushButton::clicked, this, &ReceiptSettingsPage::pickQr);
    connect(clearQr_, &QPushButton::clicked, this, &ReceiptSettingsPage::clearQr);
    auto *qrButtons = new QVBoxLayout;
    qrButtons->setSpacing(8);
    qrButtons->addWidget(pickQr_, 0, Qt::AlignLeft);
    qrButtons->addWidget(clearQr_, 0, Qt::AlignLeft);
    qrButtons->addStretch(1);
    auto *qrRow = new QHBoxLayout;
    qrRow->setSpacing(16);
    qrRow->addWidget(qrBox_, 0, Qt::AlignTop);
    qrRow->addLayout(qrButtons, 1);
    column->addLayout(qrRow);
    // Needs the box and both buttons to exist. It gives the pick button its first text and hides
    // the clear button.
    setQr(std::nullopt);

    column->addWidget(field(Field::qrCaption));
    column->addWidget(field(Field::notice));

    save_ = new QPushButton(QStringLiteral("Lưu"));
    setButtonVariant(save_, ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &ReceiptSettingsPage::save);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(save_);
    column->addLayout(actions);

    column->addSpacing(8);
    column->addWidget(dividerLine());
    column->addWidget(heading(QStringLiteral("Xem trước (đúng nội dung đã lưu, dữ liệu mẫu)")));
    preview_ = new ReceiptPreview;
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return form;
}

void ReceiptSettingsPage::readStored()
{
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    // Without a store `loaded_` stays false: the page remains on the progress indicator and save()
    // does nothing.
    if (!settings)
        return;
    // A failed read leaves the progress indicator: there is nothing sound to edit.
    services_.jobs().db(
        this, [settings] { return settings->receiptExtras(); },
        [this](const ReceiptExtras &stored) {
            // The form is filled once only; a later result must not overwrite what has been typed
            // since.
            if (loaded_)
                return;
            field(Field::wifiName)->setText(stored.wifiName);
            field(Field::wifiPassword)->setText(stored.wifiPassword);
            field(Field::thanks)->setText(stored.thanksLine);
            field(Field::qrCaption)->setText(stored.qrCaption);
            field(Field::notice)->setText(stored.notice);
            setQr(stored.qrPng);
            // Taken after the last text and the picture are set, so that the values just filled in
            // are the ones later edits are compared with.
            stored_.takeShown();
            loaded_ = true;
            // The form is already the body's content; showing it again replaces the progress
            // indicator.
            body_->showContent(body_->content());
        },
        [](std::exception_ptr) { });
}

void ReceiptSettingsPage::setQr(const std::optional<QByteArray> &png)
{
    // Empty bytes count as no picture, so `qr_` is either unset or holds at least one byte.
    qr_ = png && !png->isEmpty() ? png : std::nullopt;
    QPixmap picture;
    if (qr_)
        picture.loadFromData(*qr_, "PNG");
    // Bytes that do not decode leave the box blank but stay in `qr_`: the buttons still offer to
    // change or clear them, and a save sends them unchanged. "Chưa có" appears only when there are
    // no bytes.
    if (picture.isNull()) {
        qrBox_->setPixmap({});
        qrBox_->setText(qr_ ? QString() : QStringLiteral("Chưa có"));
    } else {
        // Fits the picture into 120 - 8 = 112 pixels each way with its proportions kept: 200 x 100
        // becomes 112 x 56.
        qrBox_->setPixmap(picture.scaled(kQrBox - 8, kQrBox - 8, Qt::KeepAspectRatio,
            Qt::SmoothTransformation));
    }
    pickQr_->setText(qr_ ? QStringLiteral("Đổi ảnh QR") : QStringLiteral("Chọn ảnh QR"));
    clearQr_->setVisible(qr_.has_value());
}

void ReceiptSettingsPage::pickQr()
{
    // One picture is converted at a time, so an earlier choice cannot finish late and replace a
    // newer one.
    if (picking_ || !parts_.pickPicturePath)
        return;
    const std::optional<QString> path = parts_.pickPicturePath(this,
        {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")},
        QStringLiteral("Ảnh QR (PNG, JPG)"));
    // A cancelled dialog leaves the edited picture as it was.
    if (!path)
        return;
    picking_ = true;
    pickQr_->setEnabled(false);
    // Reading and normalising both run on the background lane. An exception from either, such as
    // the one for a file above the size limit, arrives in the failure handler below.
    services_.jobs().background(
        this, [file = *path] { return normalizeQrImage(readPictureFile(file)); },
        [this](const QByteArray &png) {
            picking_ = false;
            pickQr_->setEnabled(true);
            setQr(png);
        },
        [this](std::exception_ptr failure) {
            // Reset before the rethrow, which leaves the handler; otherwise the button would stay
            // disabled and no further pick could start.
            picking_ = false;
            pickQr_->setEnabled(true);
            std::rethrow_exception(failure); // shown as a notice; the picture stays
        });
}

void ReceiptSettingsPage::clearQr()
{
    setQr(std::nullopt);
}

void ReceiptSettingsPage::save()
{
    // Before the fields are filled a save would replace the stored extras with blank ones. During
    // a save, Enter can still reach this point although the button is disabled.
    if (saving_ || !loaded_)
        return;
    const std::shared_ptr<SettingsRepository> settings
        = reachStore(this, [this] { return services_.stores()->settings(); });
    if (!settings)
        return;
    // A copy of the form as it stands now; the job works on this copy, so text typed while it runs
    // is not part of the save.
    const ReceiptExtras extras {
        .wifiName = field(Field::wifiName)->text(),
        .wifiPassword = field(Field::wifiPassword)->text(),
        .thanksLine = field(Field::thanks)->text(),
        .qrCaption = field(Field::qrCaption)->text(),
        .qrPng = qr_,
        .notice = field(Field::notice)->text(),
    };
    setSaving(true);
    // Called in the same turn in which the fields were read, so what it marks as being saved
    // matches `extras`.
    stored_.saveBegins();
    runGuardedThen(
        services_.jobs(), this, [settings, extras] { settings->saveReceiptExtras(extras); },
        [this](bool saved) {
            // Runs after success and failure alike, so the button comes back either way. After a
            // failure the texts stay on screen and the steps below are skipped.
            setSaving(false);
            stored_.saveEnded(saved);
            if (!saved)
                return;
            // Only now does the store hold the new values, and the preview reads them from there.
            reloadPreview();
            if (parts_.receiptTemplateSaved)
                parts_.receiptTemplateSaved();
            showNotice(this, QStringLiteral("Đã lưu mẫu phiếu."));
        });
}

bool ReceiptSettingsPage::mayLeave()
{
    // The question is asked only when there are unsaved changes; otherwise the first operand
    // already answers.
    return !hasUnsavedChanges()
        || confirmDiscard(this,
            QStringLiteral("Mẫu phiếu vừa sửa chưa được lưu. Rời trang và bỏ các thay đổi này?"));
}

void ReceiptSettingsPage::setSaving(bool saving)
{
    // Flag and button change together: the button blocks clicks, the flag also blocks Enter.
    saving_ = saving;
    save_->setEnabled(!saving);
}

void ReceiptSettingsPage::reloadPreview()
{
    // Each call makes the earlier ones outdated. If a save starts round 2 while round 1 is still
    // being built, the results of round 1 find 1 != 2 and are dropped.
    const int round = ++previewRound_;
    preview_->showBuilding();
    std::shared_ptr<StoreGraph> graph;
    // Getting the stores can throw; the preview then reports the failure at once and no job is
    // started.
    try {
        graph = services_.stores();
    } catch (...) {
        preview_->showFailed();
        return;
    }
    const Clock clock = services_.clock();
    // Read on the database worker, then draw on the background lane; only the latest round
    // reaches the screen.
    services_.jobs().db(
        this,
        [graph] {
            // The shop, the extras and the paper width are read in one job. An exception from any
            // of these reads ends in the last handler, which shows the failed state.
            const std::shared_ptr<SettingsRepository> settings = graph->settings();
            const auto &shop = graph->database().shopProfile();
            return ReceiptPreviewInputs {
                .shop = shop.select().where(shop.id.equals(1)).getSingle(),
                .extras = settings->receiptExtras(),
                .paperMm = settings->printerSettings(PrinterRole::cashier).paperMm,
            };
        },
        [this, round, clock](const ReceiptPreviewInputs &inputs) {
            // An outdated round stops here, before any drawing is started. The round is compared
            // again after drawing, because a newer one may have begun meanwhile.
            if (round != previewRound_)
                return;
            // The clock is read while the job is being created, so the time on the sample is that
            // of this moment and not of the drawing.
            services_.jobs().background(
                this, [inputs, now = clock()] { return receiptPreviewPng(inputs, now); },
                [this, round](const QByteArray &png) {
                    if (round == previewRound_)
                        preview_->showPng(png);
                },
                [this, round](std::exception_ptr) {
                    if (round == previewRound_)
                        preview_->showFailed();
                });
        },
        [this, round](std::exception_ptr) {
            if (round == previewRound_)
                preview_->showFailed();
        });
}
