#include "ui/pin_dialog.h"

#include "ui/digits_only_validator.h"
#include "ui/modal_windows.h"
#include "ui/run_guarded.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *makeKey(const QString &text, ButtonVariant variant)
{
    auto *key = new QPushButton(text);
    key->setProperty("pinKey", true);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setButtonVariant(key, variant);
    return key;
}

} // namespace

PinDialog::PinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title)
    : AppDialog(parent, title, 300)
    , check_(std::move(check))
    , field_(new QLineEdit)
    , error_(new QLabel)
{
    setObjectName(QStringLiteral("pinDialog"));

    auto *messageLabel = new QLabel(message);
    messageLabel->setWordWrap(true);
    messageLabel->setTextFormat(Qt::PlainText);
    body()->addWidget(messageLabel);

    auto *fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(4);
    auto *caption = new QLabel(QStringLiteral("Mã PIN"));
    setTextRole(caption, TextRole::caption);
    caption->setBuddy(field_);
    fieldBox->addWidget(caption);

    field_->setObjectName(QStringLiteral("pinField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setEchoMode(QLineEdit::Password);
    field_->setMaxLength(kPastedTextLength);
    field_->setValidator(new DigitsOnlyValidator(kMaxDigits, field_));
    field_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    fieldBox->addWidget(field_);
    setInitialFocus(field_);
    connect(field_, &QLineEdit::textEdited, this, [this] { setError({}); });
    connect(field_, &QLineEdit::returnPressed, this, &PinDialog::submit);

    error_->setObjectName(QStringLiteral("pinError"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    setTextRole(error_, TextRole::error);
    error_->hide();
    fieldBox->addWidget(error_);
    body()->addLayout(fieldBox);

    auto *keys = new QGridLayout;
    keys->setSpacing(6);
    for (int digit = 1; digit <= 9; ++digit) {
        QPushButton *key = makeKey(QString::number(digit), ButtonVariant::outlined);
        connect(key, &QPushButton::clicked, this, [this, digit] { addDigit(QChar(u'0' + digit)); });
        keys->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
    }
    QPushButton *backspace = makeKey(QStringLiteral("⌫"), ButtonVariant::outlined);
    backspace->setAccessibleName(QStringLiteral("Xóa một số"));
    connect(backspace, &QPushButton::clicked, this, &PinDialog::removeDigit);
    keys->addWidget(backspace, 3, 0);
    QPushButton *zero = makeKey(QStringLiteral("0"), ButtonVariant::outlined);
    connect(zero, &QPushButton::clicked, this, [this] { addDigit(u'0'); });
    keys->addWidget(zero, 3, 1);
    QPushButton *ok = makeKey(QStringLiteral("OK"), ButtonVariant::filled);
    connect(ok, &QPushButton::clicked, this, &PinDialog::submit);
    keys->addWidget(ok, 3, 2);
    body()->addLayout(keys);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    connect(cancel_, &QPushButton::clicked, this, &PinDialog::reject);
}

QString PinDialog::pin() const
{
    return field_->text();
}

QString PinDialog::errorText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

void PinDialog::reject()
{
    if (!checking_)
        AppDialog::reject();
}

void PinDialog::addDigit(QChar digit)
{
    if (checking_ || field_->text().size() >= kMaxDigits)
        return;
    field_->setText(field_->text() + digit);
    setError({});
}

void PinDialog::removeDigit()
{
    if (checking_ || field_->text().isEmpty())
        return;
    field_->setText(field_->text().chopped(1));
    setError({});
}

void PinDialog::submit()
{
    if (checking_)
        return;
    const QString pin = field_->text();
    if (pin.size() < kMinDigits) {
        setError(QStringLiteral("Nhập PIN gồm 4–6 chữ số."));
        return;
    }
    setChecking(true);
    const QPointer<PinDialog> self(this);
    try {
        check_(pin, [self](std::optional<QString> error) {
            if (self)
                self->finishCheck(error);
        });
    } catch (...) {
        // A check should answer with a sentence; if it throws instead, the pad stays usable.
        finishCheck(noticeTextFor(std::current_exception()));
    }
}

void PinDialog::finishCheck(const std::optional<QString> &error)
{
    if (!checking_)
        return;
    setChecking(false);
    if (!error) {
        accept();
        return;
    }
    field_->clear();
    setError(*error);
}

void PinDialog::setChecking(bool checking)
{
    checking_ = checking;
    field_->setReadOnly(checking);
    cancel_->setEnabled(!checking);
}

void PinDialog::setError(const QString &text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

bool showPinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title)
{
    ScopedDialog<PinDialog> dialog(parent, std::move(check), message, title);
    return dialog.exec();
}
