/*
 * Builds the small dialogs of the cart: choosing a product option, writing a line's note and
 * setting a discount. Each is constructed with its current values and then run through ask, which
 * blocks until the dialog closes and answers nullopt unless it was accepted. The note and discount
 * dialogs route their confirming button through submit, which either accepts at once or runs the
 * given save first and shows a refusal in the dialog. An empty answer is therefore different from
 * none: an empty note or a zero discount is a real choice.
 */
#include "features/sales/cart_dialogs.h"

#include "domain/money.h"
#include "features/auth/approval.h"
#include "features/settings/limited_text_field.h"
#include "ui/chip.h"
#include "ui/flow_layout.h"
#include "ui/money_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kNoteLimit = 100;
// Room for a mistyped percent to be seen whole in the refusal ("12,5%"), not cut to fit.
constexpr int kPercentMaxLength = 8;
const QString kPercentNotWhole
    = QStringLiteral("Giảm % phải là số nguyên từ 0 đến 100, chỉ gồm chữ số.");

QPushButton *chip(const QString &text, QWidget *parent)
{
    return new Chip(text, Chip::Kind::filling, parent);
}

} // namespace

// ---- Option picker

OptionPickerDialog::OptionPickerDialog(
    const Product &product, QList<ProductOption> options, QWidget *parent)
    : AppDialog(parent, product.name, 380)
    , options_(std::move(options))
    , list_(new QListWidget(this))
{
    // This entry takes row 0, so the option at index i stands in row i + 1; ask undoes that shift.
    list_->addItem(QStringLiteral("Mặc định"));
    // Reads the member, because the parameter was moved from in the initialiser list.
    for (const ProductOption &option : options_)
        list_->addItem(entryText(option));
    offerChoices(list_, 7);
}

std::optional<OptionChoice> OptionPickerDialog::ask()
{
    // An accepted dialog without a current row is treated like a dismissed one, as there is no
    // choice to report.
    if (exec() != QDialog::Accepted || list_->currentRow() < 0)
        return std::nullopt;
    const int row = list_->currentRow();
    if (row == 0)
        return OptionChoice {};
    return OptionChoice {options_.value(row - 1)};
}

QString OptionPickerDialog::entryText(const ProductOption &option)
{
    if (option.priceDeltaVnd > 0)
        return option.name + QStringLiteral(" (+") + money(option.priceDeltaVnd) + QStringLiteral(")");
    // The sign is written here and the amount passed on as positive, so a difference of -5000
    // reads as a minus followed by the text for 5000.
    if (option.priceDeltaVnd < 0)
        return option.name + QStringLiteral(" (-") + money(-option.priceDeltaVnd) + QStringLiteral(")");
    return option.name;
}

// ---- Note

NoteDialog::NoteDialog(const QString &productName, const QString &currentNote,
    const LabelSet &labels, QWidget *parent, Save save, std::optional<Jobs> jobs)
    : AppDialog(parent, QStringLiteral("Ghi chú: ") + productName, 420)
    , field_(new LimitedTextField(quickNotes(labels).isEmpty()
              ? QStringLiteral("Ghi chú")
              : QStringLiteral("Ghi chú (vd. Ít đường, nhiều đá)"),
          kNoteLimit, true, this))
    , save_(std::move(save))
    , jobs_(std::move(jobs))
{
    field_->setText(currentNote);
    field_->setHelper(QStringLiteral("Để trống để xóa ghi chú."));
    body()->addWidget(field_);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8);
    const QStringList notes = quickNotes(labels);
    // A trade without quick notes would otherwise keep an empty strip under the field.
    chips->setVisible(!notes.isEmpty());
    for (const QString &note : notes) {
        QPushButton *button = chip(note, chips);
        flow->addWidget(button);
        // The note is captured by value, since the list it comes from is gone by the time a chip
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, note] {
            field_->setText(withQuickNote(field_->text(), note));
        });
    }
    body()->addWidget(chips);
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Lưu"), ButtonVariant::filled), &QPushButton::clicked, this,
        &NoteDialog::submit);
    setInitialFocus(field_->edit());
}

void NoteDialog::submit()
{
    // Clears the sentence of an earlier refusal, so that it does not stand beside a new attempt.
    field_->setError(std::nullopt);
    saveOrAccept(jobs_, save_, field_->text(),
        [this](const QString &sentence) { field_->setError(sentence); });
}

std::optional<QString> NoteDialog::ask()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return field_->text();
}

// With "Ít đá" in the field, the chip "Mang đi" gives "Ít đá, Mang đi". Whole parts are compared,
// with case, so a longer phrase that merely contains the chip's words does not block it. Where
// nothing is added, the text comes back untrimmed, exactly as typed.
QString NoteDialog::withQuickNote(const QString &text, const QString &chip)
{
    const QString trimmed = text.trimmed();
    // A note says a thing once: a second tap on the chip (a double tap) leaves it as it is.
    for (const QString &part : trimmed.split(u','))
        if (part.trimmed() == chip)
            return text;
    const QString next = trimmed.isEmpty() ? chip : trimmed + QStringLiteral(", ") + chip;
    // The separator counts as well: 95 characters plus ", " and the 7 of "Mang đi" make 104, so
    // the text stays as it was.
    return next.size() <= kNoteLimit ? next : text;
}

QStringList NoteDialog::quickNotes(const LabelSet &labels)
{
    // The decision rests on the template's id, compared exactly; a new trade gets no chips until
    // it is added here.
    const QString trade = labels.templateId();
    if (trade != QStringLiteral("cafe") && trade != QStringLiteral("restaurant"))
        return {};
    return {QStringLiteral("Ít đường"), QStringLiteral("Không đường"), QStringLiteral("Nhiều đá"),
        QStringLiteral("Ít đá"), QStringLiteral("Không đá"), QStringLiteral("Ít ngọt"),
        QStringLiteral("Mang đi")};
}

// ---- Discount

DiscountDialog::DiscountDialog(qint64 percent, qint64 fixed, const QString &reason, QWidget *parent,
    Save save, std::optional<StaffAccess> staff)
    : AppDialog(parent, QStringLiteral("Giảm giá"), 360 + 48)
    , percent_(new QLineEdit(this))
    , amount_(new MoneyField(QStringLiteral("Giảm thêm số tiền"), QStringLiteral("₫"), this))
    , reason_(new LimitedTextField(QStringLiteral("Voucher / chương trình (tùy chọn)"), 60, true, this))
    , error_(new QLabel(this))
    , save_(std::move(save))
    , staff_(std::move(staff))
{
    auto *percentCaption = new QLabel(QStringLiteral("Giảm theo %"), this);
    setTextRole(percentCaption, TextRole::caption);
    // Taken as typed and judged on "Áp dụng": a filter dropping what is not a digit would turn
    // "7.5" into 75 %.
    percent_->setMaxLength(kPercentMaxLength);
    // Merely a hint for on-screen keyboards; other characters can still be typed or pasted, which
    // is why wholePercent checks the text.
    percent_->setInputMethodHints(Qt::ImhDigitsOnly);
    percent_->setMinimumHeight(44);
    // Zero is shown as an empty field, which submit reads back as 0; the amount below is treated
    // the same way.
    if (percent != 0)
        percent_->setText(QString::number(percent));
    auto *percentRow = new QHBoxLayout;
    percentRow->addWidget(percent_, 1);
    auto *suffix = new QLabel(QStringLiteral("%"), this);
    setTextRole(suffix, TextRole::suffix);
    percentRow->addWidget(suffix);
    body()->addWidget(percentCaption);
    body()->addLayout(percentRow);

    if (fixed != 0)
        amount_->setText(QString::number(fixed));
    body()->addWidget(amount_);

    reason_->setText(reason);
    reason_->setHelper(QStringLiteral("Dùng để thống kê, ví dụ: Khai trương, Thẻ thành viên"));
    body()->addWidget(reason_);

    setTextRole(error_, TextRole::error);
    error_->setWordWrap(true);
    // The label also shows sentences passed back by a failed save, and plain text keeps Qt from
    // interpreting markup in them.
    error_->setTextFormat(Qt::PlainText);
    error_->setVisible(false);
    body()->addWidget(error_);
    auto *explanation = new QLabel(QStringLiteral("Giảm % tính trước, sau đó trừ số tiền giảm thêm."), this);
    explanation->setWordWrap(true);
    setTextRole(explanation, TextRole::bodySmall);
    body()->addWidget(explanation);

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Áp dụng"), ButtonVariant::filled), &QPushButton::clicked,
        this, &DiscountDialog::submit);
    setInitialFocus(percent_);
}

// Telling "empty" from "not a number" is the point of the optional: "" gives 0 and "007" gives 7,
// while "7.5" and "-5" give none. As a minus sign is refused, the result is not negative, and
// submit has just the upper limit left to check.
std::optional<qint64> DiscountDialog::wholePercent(const QString &text)
{
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        // Compared with the ASCII digits, because QChar::isDigit would also accept the digits of
        // other scripts.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// Checks the amount first, then the percent, and stores the result before anything is saved or
// accepted, so that ask finds it once the dialog closes. A failed check returns early and leaves
// the fields untouched.
void DiscountDialog::submit()
{
    if (amount_->explainIfUnclear())
        return;
    const std::optional<qint64> percent = wholePercent(percent_->text());
    // An amount that cannot be parsed, such as an empty field, counts as 0; explainIfUnclear has
    // already had its chance to stop the submit.
    const qint64 fixed = Money::tryParse(amount_->text()).value_or(Money(0)).amount();
    if (!percent || *percent > 100) {
        // A percent that was read but is too large, such as 150, gets the range sentence; "7.5"
        // was not read at all and gets the one about digits.
        error_->setText(percent ? QStringLiteral("Giảm % phải từ 0 đến 100") : kPercentNotWhole);
        error_->setVisible(true);
        return;
    }
    result_ = DiscountInput {fixed, *percent, reason_->text()};
    // Saving needs both the function and the staff access for the approval; if either is absent,
    // the dialog just closes and the caller takes the input from ask.
    if (!save_ || !staff_) {
        accept();
        return;
    }
    error_->setVisible(false);
    submitWith(
        [this, input = *result_](const SubmitAnswer &answer) {
            runWithApproval(
                this, *staff_,
                [save = save_, input](const std::optional<Actor> &approver) { save(input, approver); },
                answer);
        },
        [this](const QString &sentence) {
            error_->setText(sentence);
            error_->setVisible(true);
        });
}

std::optional<DiscountInput> DiscountDialog::ask()
{
    // result_ may be filled from an attempt whose save was refused, so the dialog's outcome
    // decides, not whether a result exists.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return result_;
}
