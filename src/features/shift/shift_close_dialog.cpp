/*
 * Asks for the cash counted at the end of a shift and turns the typed texts into a `ShiftClosing`.
 * The expected amount is fixed at construction, so each edit of the counted field is compared with
 * the very figure the dialog displays. `submit` insists on a count, keeps the answer in `closing_`
 * and passes it on to be saved or accepted; a refusal comes back into the same error line.
 */
#include "features/shift/shift_close_dialog.h"

#include "domain/money.h"
#include "features/settings/limited_text_field.h"
#include "features/shift/shift_report_view.h"
#include "ui/money_field.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 380;
constexpr int kNoteMax = 200;

} // namespace

ShiftCloseDialog::ShiftCloseDialog(
    QWidget *parent, const ShiftSummary &summary, Save save, std::optional<Jobs> jobs)
    : AppDialog(parent, QStringLiteral("Chốt ca"), kWidth)
    , expected_(summary.expectedCashVnd())
{
    save_ = std::move(save);
    jobs_ = std::move(jobs);
    setObjectName(QStringLiteral("shiftCloseDialog"));
    expectedLabel_ = wrappedLabel(
        QStringLiteral("Tiền mặt dự kiến trong két: ") + money(expected_), TextRole::titleMedium);
    body()->addWidget(expectedLabel_);

    counted_ = new MoneyField(QStringLiteral("Tiền mặt đếm thực tế"));
    counted_->setFocusOnOpen(true);
    body()->addWidget(counted_);
    // The difference keeps its line while there is none to show: coming with the first digit
    // typed, it would push the fields below down under a finger already on its way to them.
    difference_ = wrappedLabel(QStringLiteral("Khớp."), TextRole::bodyMedium);
    QSizePolicy keepsLine = difference_->sizePolicy();
    keepsLine.setRetainSizeWhenHidden(true);
    difference_->setSizePolicy(keepsLine);
    difference_->hide();
    body()->addWidget(difference_);

    handover_ = new MoneyField(QStringLiteral("Số tiền bàn giao ca sau / nộp chủ (để trống = 0)"));
    body()->addWidget(handover_);
    note_ = new LimitedTextField(QStringLiteral("Ghi chú (tùy chọn)"), kNoteMax, true);
    body()->addWidget(note_);

    error_ = wrappedLabel({}, TextRole::error);
    error_->hide();
    body()->addWidget(error_);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    confirm_ = addButton(QStringLiteral("Chốt ca"), ButtonVariant::filled);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &ShiftCloseDialog::submit);
    connect(counted_, &MoneyField::textEdited, this, &ShiftCloseDialog::countedEdited);
    setInitialFocus(counted_->lineEdit());
}

void ShiftCloseDialog::countedEdited()
{
    // A refusal speaks of the earlier text, so it goes with the first edit.
    error_->hide();
    error_->clear();
    // Text that is no amount hides the line; treating it as 0 would show a shortage while the
    // field is still empty.
    const std::optional<Money> counted = Money::tryParse(counted_->text());
    difference_->setVisible(counted.has_value());
    if (!counted)
        return;
    // Counted minus expected, so missing cash is negative: 1,200,000 counted against 1,250,000
    // expected gives -50,000, and 1,250,000 gives "Khớp.".
    const qint64 difference = counted->amount() - expected_;
    difference_->setText(difference == 0
            ? QStringLiteral("Khớp.")
            : QStringLiteral("Chênh lệch: ") + ShiftReportView::signedAmount(difference));
}

void ShiftCloseDialog::submit()
{
    const std::optional<Money> counted = Money::tryParse(counted_->text());
    // An empty drawer has to be typed as 0. If an empty field counted as 0, a forgotten count
    // would be recorded as all the expected cash missing.
    if (!counted) {
        error_->setText(QStringLiteral("Hãy nhập số tiền mặt đã đếm (nhập 0 nếu két trống)."));
        error_->show();
        return;
    }
    // Set before the save, so `closing()` returns exactly what was handed over.
    closing_ = ShiftClosing {
        .countedCashVnd = counted->amount(),
        .handoverVnd = Money::tryParse(handover_->text()).value_or(Money()).amount(),
        .note = note_->text(),
    };
    // Clears the refusal of the previous try before the next one starts.
    error_->hide();
    saveOrAccept(jobs_, save_, closing_,
        [this](const QString &sentence) {
            error_->setText(sentence);
            error_->show();
        });
}
