/*
 * Collects the values of a new income or expense voucher, checks the amount and the category, and
 * passes them on as a draft. The widgets hold the typed text, while date_ and images_ hold what
 * has no field of its own; setDate and showImages bring the display in line with those two. A
 * picked picture goes from pickImage through a background job to addImage. Saving runs from submit
 * through draft() to persist_, and a refusal comes back through setError.
 */
#include "features/money/money_entry_dialog.h"

#include "ui/theme.h"
#include "data/repositories/money_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "features/money/day_picker.h"
#include "data/images/evidence_image.h"
#include "features/money/evidence_widgets.h"
#include "features/money/money_icons.h"
#include "features/money/money_texts.h"
#include "features/settings/limited_text_field.h"
#include "ui/file_dialogs.h"
#include "ui/filter_chips.h"
#include "ui/flow_layout.h"
#include "ui/money_field.h"
#include "ui/wrapped_label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kDialogWidth = 460;
constexpr int kThumbnailSide = 72;

// Decodes as PNG without letting Qt guess the format. Bytes that cannot be decoded give a null
// image, not an exception.
QImage previewOf(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

} // namespace

// `today` is both the first date shown and the latest one the picker offers. It is kept from the
// opening of the dialog, so passing midnight with the dialog open does not move the limit. An
// empty `categories` still gives a working form, but submit refuses it.
MoneyEntryDialog::MoneyEntryDialog(QWidget *parent, const Jobs &jobs, MoneyKind kind,
    const QList<MoneyCategory> &categories, QDate today, Save save)
    : AppDialog(parent,
          kind == MoneyKind::income ? QStringLiteral("Lập phiếu thu")
                                    : QStringLiteral("Lập phiếu chi"),
          kDialogWidth)
    , persist_(std::move(save))
    , jobs_(jobs)
    , today_(today)
    , date_(today)
    , amount_(new MoneyField(QStringLiteral("Số tiền")))
    , category_(new QComboBox)
    , sources_(new QButtonGroup(this))
    , dateButton_(new QPushButton)
    , counterparty_(new LimitedTextField(
          QStringLiteral("Đối tượng (tùy chọn)"), int(MoneyRepository::maxCounterparty), true))
    , note_(new LimitedTextField(
          QStringLiteral("Ghi chú (tùy chọn)"), int(MoneyRepository::maxNote), true))
    , imagesCaption_(new QLabel)
    , imagesRow_(new QWidget)
    , addImage_(new QPushButton(QStringLiteral("Thêm ảnh")))
    , error_(wrappedLabel({}, TextRole::error))
{
    askBeforeDiscardingInput();
    setObjectName(QStringLiteral("moneyEntryDialog"));
    body()->setSpacing(12);

    amount_->setFocusOnOpen(true);
    setInitialFocus(amount_->lineEdit());
    body()->addWidget(amount_);

    auto *categoryBox = new QVBoxLayout;
    categoryBox->setSpacing(4);
    auto *categoryCaption = wrappedLabel(QStringLiteral("Danh mục"), TextRole::caption);
    categoryCaption->setBuddy(category_);
    // The id travels as item data and draft() reads it back from there, so the visible name never
    // serves as a key. Qt makes the first item added the current one; with no items the index
    // stays -1.
    for (const MoneyCategory &c : categories)
        category_->addItem(c.name, c.id);
    category_->setAccessibleName(QStringLiteral("Danh mục"));
    categoryBox->addWidget(categoryCaption);
    categoryBox->addWidget(category_);
    body()->addLayout(categoryBox);

    body()->addWidget(wrappedLabel(QStringLiteral("Nguồn tiền"), TextRole::caption));
    auto *sourceRow = new QWidget;
    auto *sourceFlow = new FlowLayout(sourceRow, 8);
    sourceFlow->setContentsMargins(0, 0, 0, 0);
    sources_->setExclusive(true);
    for (MoneySource source : {MoneySource::cash, MoneySource::bank, MoneySource::ewallet}) {
        auto *button = filterChip(moneySourceLabel(source));
        // The group id is the enum value itself: sourceChip() finds the button by it and draft()
        // casts checkedId() back.
        sources_->addButton(button, int(source));
        sourceFlow->addWidget(button);
    }
    // One chip has to be checked from the start. An exclusive group then keeps exactly one
    // checked, so checkedId() is not -1 when draft() casts it.
    sources_->button(int(MoneySource::cash))->setChecked(true);
    body()->addWidget(sourceRow);

    dateButton_->setIcon(moneyIcon(MoneyIcon::calendar, QColor(scheme::primary)));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field could
    // then open the date picker.
    dateButton_->setAutoDefault(false);
    setButtonVariant(dateButton_, ButtonVariant::outlined);
    connect(dateButton_, &QPushButton::clicked, this, &MoneyEntryDialog::pickDate);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateButton_);
    dateRow->addStretch();
    body()->addLayout(dateRow);

    counterparty_->setHelper(
        QStringLiteral("Cửa hàng, nhà cung cấp... không nhập thông tin cá nhân khách"));
    body()->addWidget(counterparty_);
    body()->addWidget(note_);

    setTextRole(imagesCaption_, TextRole::titleMedium);
    body()->addWidget(imagesCaption_);
    imagesFlow_ = new FlowLayout(imagesRow_, 8);
    imagesFlow_->setContentsMargins(0, 0, 0, 0);
    addImage_->setIcon(moneyIcon(MoneyIcon::addPhoto, QColor(scheme::primary)));
    addImage_->setAutoDefault(false);
    setButtonVariant(addImage_, ButtonVariant::outlined);
    connect(addImage_, &QPushButton::clicked, this, &MoneyEntryDialog::pickImage);
    body()->addWidget(imagesRow_);
    body()->addWidget(wrappedLabel(evidencePrivacyText(), TextRole::bodySmall));
    error_->setObjectName(QStringLiteral("moneyEntryError"));
    error_->hide();
    body()->addWidget(error_);

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    save_ = addButton(QStringLiteral("Lưu phiếu"), ButtonVariant::filled);
    connect(save_, &QPushButton::clicked, this, &MoneyEntryDialog::submit);

    // These two calls give the date button and the picture caption their first text. showImages
    // needs imagesFlow_, so it cannot run before the flow is created above.
    setDate(today);
    showImages();
}

// Reads the form as it stands, valid or not: an amount that does not parse becomes 0 and a missing
// category becomes id 0. submit refuses both cases before it asks for a draft to save.
MoneyEntryDraft MoneyEntryDialog::draft() const
{
    const std::optional<Money> amount = Money::tryParse(amount_->text());
    return {
        .amountVnd = amount ? amount->amount() : 0,
        .categoryId = category_->currentIndex() < 0 ? 0 : category_->currentData().toLongLong(),
        .counterparty = counterparty_->text(),
        .date = date_,
        .newImages = images_,
        .note = note_->text(),
        .source = MoneySource(sources_->checkedId()),
    };
}

QString MoneyEntryDialog::errorText() const
{
    // isHidden() reflects only the label's own hide or show, so a message set before the dialog is
    // on screen is still returned; isVisible() would be false then.
    return error_->isHidden() ? QString() : error_->text();
}

void MoneyEntryDialog::setError(const QString &text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

void MoneyEntryDialog::setDate(QDate date)
{
    date_ = date;
    dateButton_->setText(QStringLiteral("Ngày: ") + dmy(date));
}

void MoneyEntryDialog::pickDate()
{
    // With a limit of 31 days and today at 15 May, the earliest day is 14 April.
    const QDate earliest = today_.addDays(-MoneyRepository::backDatingDays);
    if (const std::optional<QDate> day = pickDay(this, date_, earliest, today_))
        setDate(*day);
}

void MoneyEntryDialog::pickImage()
{
    // Checked before the file dialog opens, so nobody picks a file that cannot be added.
    if (images_.size() >= kMaxImages) {
        setError(QStringLiteral("Mỗi phiếu tối đa 3 ảnh."));
        return;
    }
    std::optional<QString> path;
    try {
        path = fileDialogs().pickFile(this, evidenceExtensions(), evidenceTypeLabel());
    } catch (const std::exception &e) {
        // The exception is turned into a message here because Qt does not support exceptions
        // leaving a slot into the event loop.
        setError(QStringLiteral("Lỗi: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!path)
        return;
    // Reading and decoding a camera picture takes a moment; it runs off the UI thread. A refused picture
    // shows its reason in a notice and adds nothing.
    jobs_.background(
        this, [path = *path] { return normalizeEvidenceImageFile(path); },
        [this](const QByteArray &png) { addImage(png); });
}

void MoneyEntryDialog::addImage(const QByteArray &png)
{
    // The limit is tested again because pictures arrive later than they were picked. With two
    // pictures held and two jobs pending, the first result becomes the third picture and the
    // second is dropped.
    if (images_.size() >= kMaxImages)
        return;
    images_.append(png);
    showImages();
}

void MoneyEntryDialog::removeImage(int index)
{
    if (index < 0 || index >= images_.size())
        return;
    images_.removeAt(index);
    showImages();
}

void MoneyEntryDialog::showImages()
{
    imagesCaption_->setText(QStringLiteral("Ảnh chứng từ (%1/%2)").arg(images_.size()).arg(kMaxImages));
    // Taken out first and added again at the end, so the button stays behind the last thumbnail.
    // Removing it from the layout does not delete it.
    imagesFlow_->removeWidget(addImage_);
    // Later: the click that asked for this may still be running in one of them.
    for (EvidenceThumbnail *thumb : std::as_const(thumbnails_)) {
        imagesFlow_->removeWidget(thumb);
        // Leaving the layout does not hide a widget, so without this the old thumbnail would stay
        // on screen until its deferred deletion.
        thumb->hide();
        thumb->deleteLater();
    }
    thumbnails_.clear();
    for (int i = 0; i < images_.size(); ++i) {
        auto *thumb = new EvidenceThumbnail(previewOf(images_.at(i)), kThumbnailSide, true);
        // The captured index holds only until the next rebuild. After picture 0 of three is
        // removed, the former 1 becomes 0, which is why removeImage redraws them all.
        connect(thumb, &EvidenceThumbnail::removeRequested, this, [this, i] { removeImage(i); });
        thumbnails_.append(thumb);
        imagesFlow_->addWidget(thumb);
    }
    imagesFlow_->addWidget(addImage_);
}

void MoneyEntryDialog::submit()
{
    if (amount_->explainIfUnclear())
        return;
    const std::optional<Money> amount = Money::tryParse(amount_->text());
    // Text that does not parse and an amount of 0 get the same sentence; 1 is the smallest amount
    // accepted.
    if (!amount || amount->amount() < 1) {
        setError(QStringLiteral("Hãy nhập số tiền lớn hơn 0."));
        return;
    }
    if (category_->currentIndex() < 0) {
        setError(QStringLiteral("Chưa có danh mục. Hãy thêm ở Cài đặt → Danh mục thu chi."));
        return;
    }
    setError({});
    if (!persist_) {
        accept();
        return;
    }
    // The draft is read here, before the job starts, and the job holds its own copies of it and
    // the callback. It therefore touches no widget while it runs.
    submitThrough(jobs_, [save = persist_, typed = draft()] { save(typed); },
        [this](const QString &sentence) { setError(sentence); });
}
