/*
 * Collects a short PIN from keyboard or keypad and passes it to a check that may answer at once or
 * later. Two states shut the pad: `checking_` from submit() until finishCheck(), and `lock_` from
 * startLock() until tickLock() finds no time left. Each change of state is followed by
 * updateKeys(), which derives what is enabled from both. An accepted PIN closes the dialog; a
 * refused one empties the field and may start the lock.
 */
#include "ui/pin_dialog.h"

#include "ui/digits_only_validator.h"
#include "ui/modal_windows.h"
#include "ui/run_guarded.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The lines the error keeps room for: the longest answer of a check (a wrong PIN that starts a
// lock) takes three at the pad's width.
constexpr int kErrorLines = 3;

QPushButton *makeKey(const QString &text, ButtonVariant variant)
{
    auto *key = new QPushButton(text);
    key->setProperty("pinKey", true);
    // A click on a key leaves the focus in the field, so typing and clicking can be mixed.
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
    , lockTimer_(new QTimer(this))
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
    // textEdited comes only from the person's own edits, not from setText() or clear(). That is
    // why addDigit() and removeDigit() clear the error themselves, and why emptying the field
    // after a refusal does not.
    connect(field_, &QLineEdit::textEdited, this, [this] { setError({}); });

    error_->setObjectName(QStringLiteral("pinError"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    setTextRole(error_, TextRole::error);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The style must be applied before the font is measured, or the reserved height would be taken
    // from another font.
    error_->ensurePolished();
    error_->setFixedHeight(error_->fontMetrics().lineSpacing() * kErrorLines + 2);
    fieldBox->addWidget(error_);
    body()->addLayout(fieldBox);

    auto *keys = new QGridLayout;
    keys->setSpacing(6);
    for (int digit = 1; digit <= 9; ++digit) {
        QPushButton *key = makeKey(QString::number(digit), ButtonVariant::outlined);
        connect(key, &QPushButton::clicked, this, [this, digit] { addDigit(QChar(u'0' + digit)); });
        // Digit 5 gives 4 / 3 = 1 and 4 % 3 = 1, the middle of the nine.
        keys->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
        keys_ << key;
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
    setMainAction(ok);
    keys->addWidget(ok, 3, 2);
    keys_ << backspace << zero << ok;
    body()->addLayout(keys);

    // Several ticks a second keep the countdown close to the lock's clock, which is read anew at
    // each tick.
    lockTimer_->setInterval(200);
    connect(lockTimer_, &QTimer::timeout, this, &PinDialog::tickLock);

    cancel_ = addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    connect(cancel_, &QPushButton::clicked, this, &PinDialog::reject);
}

QString PinDialog::pin() const
{
    return field_->text();
}

QString PinDialog::errorText() const
{
    return error_->text();
}

void PinDialog::reject()
{
    // Closing waits for the answer; a lock alone does not hold the dialog open.
    if (!checking_)
        AppDialog::reject();
}

void PinDialog::addDigit(QChar digit)
{
    // setText() bypasses the field's validator, so the digit limit has to be kept here.
    if (checking_ || isLocked() || field_->text().size() >= kMaxDigits)
        return;
    field_->setText(field_->text() + digit);
    setError({});
}

void PinDialog::removeDigit()
{
    if (checking_ || isLocked() || field_->text().isEmpty())
        return;
    field_->setText(field_->text().chopped(1));
    setError({});
}

void PinDialog::submit()
{
    if (checking_ || isLocked())
        return;
    const QString pin = field_->text();
    if (pin.size() < kMinDigits) {
        setError(QStringLiteral("Nhập PIN gồm 4–6 chữ số."));
        return;
    }
    // Set before the check is called, because it may answer inside the call; finishCheck() ignores
    // an answer that finds no check running.
    setChecking(true);
    // A late answer may come after the dialog is destroyed; the guarded pointer then turns it into
    // nothing.
    const QPointer<PinDialog> self(this);
    try {
        check_(pin, [self](std::optional<PinRefusal> refusal) {
            if (self)
                self->finishCheck(refusal);
        });
    } catch (...) {
        // A check should answer with a sentence; if it throws instead, the pad stays usable.
        finishCheck(noticeTextFor(std::current_exception()));
    }
}

void PinDialog::finishCheck(const std::optional<PinRefusal> &refusal)
{
    // Only the first answer counts, for instance when a check answers and then throws.
    if (!checking_)
        return;
    setChecking(false);
    if (!refusal) {
        accept();
        return;
    }
    field_->clear();
    setError(refusal->text);
    // A plain refusal has no lockText, and a lock that has already run out by now is not started.
    if (refusal->lockText && refusal->lockLeft().count() > 0)
        startLock(*refusal);
}

void PinDialog::startLock(const PinRefusal &refusal)
{
    // Stored before updateKeys(), which reads the lock through isLocked().
    lock_ = refusal;
    lockTimer_->start();
    updateKeys();
}

void PinDialog::tickLock()
{
    if (!lock_)
        return;
    const std::chrono::milliseconds left = lock_->lockLeft();
    if (left.count() > 0) {
        setError(lock_->lockText(left));
        return;
    }
    lockTimer_->stop();
    // The order matters: the lock is dropped first so that updateKeys() enables the field again,
    // and only an enabled field can take the focus back.
    lock_.reset();
    setError({});
    updateKeys();
    field_->setFocus(Qt::OtherFocusReason);
}

void PinDialog::setChecking(bool checking)
{
    checking_ = checking;
    cancel_->setEnabled(!checking);
    updateKeys();
}

void PinDialog::updateKeys()
{
    const bool open = !checking_ && !isLocked();
    // During a check the field is only read-only, so it keeps the focus for another try. The keys
    // stay enabled too, and their handlers return early on `checking_`. A lock disables both.
    field_->setReadOnly(!open);
    field_->setEnabled(!isLocked());
    for (QPushButton *key : std::as_const(keys_))
        key->setEnabled(!isLocked());
}

void PinDialog::setError(const QString &text)
{
    // Ticks come more often than the sentence changes, so an equal text is not set again.
    if (error_->text() != text)
        error_->setText(text);
}

bool showPinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title)
{
    ScopedDialog<PinDialog> dialog(parent, std::move(check), message, title);
    return dialog.exec();
}
