#pragma once

#include "ui/app_dialog.h"

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

// Why a typed PIN was not accepted: the sentence to show under the field, and, when the account
// is locked, the time the lock has left, read again at every tick from the clock that set it
// (`timeLeft`). While a lock runs the pad takes no PIN; its sentence is written again every
// second from the time left (`lockText`), and the pad opens again when the lock ends.
struct PinRefusal
{
    using Left = std::function<std::chrono::milliseconds()>;
    using LockText = std::function<QString(std::chrono::milliseconds left)>;

    PinRefusal(QString sentence) // NOLINT(google-explicit-constructor): a plain refusal
        : text(std::move(sentence))
    { }
    PinRefusal(Left left, LockText textOfLock)
        : text(textOfLock(left()))
        , timeLeft(std::move(left))
        , lockText(std::move(textOfLock))
    { }

    // The time left now; zero without a lock.
    std::chrono::milliseconds lockLeft() const
    {
        return timeLeft ? timeLeft() : std::chrono::milliseconds(0);
    }

    QString text;
    Left timeLeft;
    LockText lockText;
};

// Completes one PIN check: none when the PIN was accepted, else why not.
using PinCheckDone = std::function<void(std::optional<PinRefusal> refusal)>;
// Checks a typed PIN and calls `done` once, now or later, on the UI thread. The check decides
// everything about the PIN (wrong, locked, inactive); the pad only asks for 4 to 6 digits.
using PinCheck = std::function<void(const QString &pin, PinCheckDone done)>;

// The PIN pad: a masked field of at most 6 digits over a keypad of 1–9, "⌫", 0 and "OK".
// While a check runs, keys, Enter, Escape and "Hủy" do nothing, so a double "OK" checks once.
// A refused PIN leaves the dialog open and empty with the check's sentence under the field; a
// lock counts down there and keeps the keys and the field disabled until it ends. The error line
// keeps its room whether it shows anything or not, so the keypad never moves or scrolls away.
class PinDialog : public AppDialog
{
    Q_OBJECT

public:
    static constexpr int kMinDigits = 4;
    static constexpr int kMaxDigits = 6;

    PinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title);

    QString pin() const;
    QString errorText() const;
    bool isChecking() const { return checking_; }
    // True while a lock reported by the check runs.
    bool isLocked() const { return lock_.has_value(); }

    void reject() override;

private:
    void addDigit(QChar digit);
    void removeDigit();
    void submit();
    void finishCheck(const std::optional<PinRefusal> &refusal);
    void startLock(const PinRefusal &refusal);
    void tickLock();
    void setChecking(bool checking);
    void updateKeys();
    void setError(const QString &text);

    PinCheck check_;
    QLineEdit *field_;
    QLabel *error_;
    QPushButton *cancel_;
    QList<QPushButton *> keys_;
    QTimer *lockTimer_;
    std::optional<PinRefusal> lock_;
    bool checking_ = false;
};

// Opens the PIN pad titled `title` with `message` over the field; true once `check` accepted a
// PIN, false when the person cancelled.
bool showPinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title);
