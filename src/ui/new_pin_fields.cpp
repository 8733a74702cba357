/*
 * Builds a pair of masked PIN fields, each with its own error label, and checks them together. The
 * surrounding form reacts to submitRequested by calling validate(), which asks role_ for the
 * current role, writes both error labels and returns the verdict. Every error, including a refusal
 * passed in from outside, goes through showError, so label and field styling change together. The
 * error getters read the labels back instead of keeping separate state.
 */
#include "ui/new_pin_fields.h"

#include "domain/pin.h"
#include "ui/digits_only_validator.h"
#include "ui/field_refusals.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kMaxPinDigits = 6;

QLineEdit *makePinEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    // This length is not the PIN limit: the validator is given the six-digit maximum separately.
    edit->setMaxLength(kPastedTextLength);
    edit->setValidator(new DigitsOnlyValidator(kMaxPinDigits, edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    return edit;
}

QLabel *makeErrorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextRole(label, TextRole::error);
    label->hide();
    return label;
}

// Shows the sentence under the field, or clears and hides it when there is none.
void showError(QLineEdit *edit, QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
    edit->setProperty("invalid", error.has_value());
    // A style sheet rule that depends on a dynamic property is not evaluated again when the
    // property changes; unpolishing and polishing makes the "invalid" look appear or go at once.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextRole(label, TextRole::caption);
    return label;
}

} // namespace

// The role function is already called during construction, through refreshCaption(), so it must be
// callable by then and not rely on parts of the form made later.
NewPinFields::NewPinFields(std::function<StaffRole()> role, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , role_(std::move(role))
    , caption_(caption)
    , pinCaption_(makeCaption({}, this))
    , pinEdit_(makePinEdit(this))
    , pinError_(makeErrorLabel(this))
    , repeatEdit_(makePinEdit(this))
    , repeatError_(makeErrorLabel(this))
{
    pinCaption_->setBuddy(pinEdit_);
    QLabel *repeatCaption = makeCaption(QStringLiteral("Nhập lại PIN"), this);
    repeatCaption->setBuddy(repeatEdit_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(pinCaption_);
    layout->addWidget(pinEdit_);
    layout->addWidget(pinError_);
    layout->addSpacing(8);
    layout->addWidget(repeatCaption);
    layout->addWidget(repeatEdit_);
    layout->addWidget(repeatError_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    refreshCaption();
    // Enter in either field only emits the signal; nothing is validated here, so the receiver has
    // to call validate() itself.
    connect(pinEdit_, &QLineEdit::returnPressed, this, &NewPinFields::submitRequested);
    connect(repeatEdit_, &QLineEdit::returnPressed, this, &NewPinFields::submitRequested);
    // An error speaks of what was typed before: editing a field takes it away.
    FieldRefusals::follow(this);
}

bool NewPinFields::validate()
{
    refreshCaption();
    const std::optional<QString> pinError = pin::validatePin(pinEdit_->text(), role_());
    std::optional<QString> repeatError;
    // The two checks are independent, so both errors can show at once. Two empty fields count as
    // equal, which leaves an empty PIN to validatePin alone.
    if (repeatEdit_->text() != pinEdit_->text())
        repeatError = QStringLiteral("Hai lần nhập PIN không giống nhau.");
    showError(pinEdit_, pinError_, pinError);
    showError(repeatEdit_, repeatError_, repeatError);
    return !pinError && !repeatError;
}

QString NewPinFields::pin() const
{
    return pinEdit_->text();
}

QString NewPinFields::pinError() const
{
    // isHidden() tells whether the label itself was hidden, so an error is still reported while
    // the form around it is not on screen.
    return pinError_->isHidden() ? QString() : pinError_->text();
}

QString NewPinFields::repeatError() const
{
    return repeatError_->isHidden() ? QString() : repeatError_->text();
}

void NewPinFields::showPinRefusal(const QString &sentence)
{
    showError(pinEdit_, pinError_, sentence);
}

void NewPinFields::reserveErrorRoom()
{
    ::reserveErrorRoom(pinError_);
    ::reserveErrorRoom(repeatError_);
}

void NewPinFields::refreshCaption()
{
    // With the caption "PIN mới", a cashier sees "PIN mới (4–6 chữ số)" and any other role "PIN
    // mới (6 chữ số)".
    const QString digits
        = role_() == StaffRole::cashier ? QStringLiteral("4–6 chữ số") : QStringLiteral("6 chữ số");
    pinCaption_->setText(caption_ + QStringLiteral(" (") + digits + QStringLiteral(")"));
}
