/*
 * Joins a required text line and the new PIN fields into one form whose parts are checked
 * together. Enter in either part is passed on as submitRequested(), and the screen around it then
 * calls submit(), which validates before the texts are read for the job.
 */
#include "features/auth/owner_pin_form.h"

#include "ui/field_refusals.h"
#include "ui/new_pin_fields.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

OwnerPinForm::OwnerPinForm(const QString &lineCaption, const QString &missingLine,
    const QString &pinCaption, QWidget *parent)
    : QWidget(parent)
    , missingLine_(missingLine)
    , lineEdit_(new QLineEdit(this))
    , lineError_(new QLabel(this))
    , pinFields_(new NewPinFields([] { return StaffRole::owner; }, pinCaption, this))
{
    auto *caption = new QLabel(lineCaption, this);
    setTextRole(caption, TextRole::caption);
    caption->setBuddy(lineEdit_);
    lineError_->setWordWrap(true);
    lineError_->setTextFormat(Qt::PlainText);
    setTextRole(lineError_, TextRole::error);
    reserveErrorRoom(lineError_);
    // Hidden at first, though reserveErrorRoom() has already been applied to it, so showing it
    // later moves nothing.
    lineError_->hide();
    pinFields_->reserveErrorRoom();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(lineEdit_);
    layout->addWidget(lineError_);
    layout->addWidget(pinFields_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // An error speaks of what was typed before: editing a field takes it away.
    FieldRefusals::follow(this);
    connect(lineEdit_, &QLineEdit::returnPressed, this, &OwnerPinForm::submitRequested);
    connect(pinFields_, &NewPinFields::submitRequested, this, &OwnerPinForm::submitRequested);
}

QString OwnerPinForm::lineError() const
{
    return lineError_->isHidden() ? QString() : lineError_->text();
}

bool OwnerPinForm::validate()
{
    // Trimming serves only this test: a line of blanks is refused, but lineText() still returns
    // the text exactly as typed.
    const bool given = !lineEdit_->text().trimmed().isEmpty();
    lineError_->setText(missingLine_);
    lineError_->setVisible(!given);
    // Called even when the line is missing, so both errors appear at once; putting the call behind
    // && would skip it.
    const bool pinValid = pinFields_->validate();
    return given && pinValid;
}

QString OwnerPinForm::lineText() const
{
    return lineEdit_->text();
}

QString OwnerPinForm::pinText() const
{
    return pinFields_->pin();
}
