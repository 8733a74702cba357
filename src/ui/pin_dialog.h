#pragma once

#include "ui/app_dialog.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// Completes one PIN check: none when the PIN was accepted, else the sentence to show.
using PinCheckDone = std::function<void(std::optional<QString> error)>;
// Checks a typed PIN and calls `done` once, now or later, on the UI thread. The check decides
// everything about the PIN (wrong, locked, inactive); the pad only asks for 4 to 6 digits.
using PinCheck = std::function<void(const QString &pin, PinCheckDone done)>;

// The PIN pad: a masked field of at most 6 digits over a keypad of 1–9, "⌫", 0 and "OK".
// While a check runs, keys, Enter, Escape and "Hủy" do nothing, so a double "OK" checks once.
// A refused PIN leaves the dialog open and empty with the check's sentence under the field.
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

    void reject() override;

private:
    void addDigit(QChar digit);
    void removeDigit();
    void submit();
    void finishCheck(const std::optional<QString> &error);
    void setChecking(bool checking);
    void setError(const QString &text);

    PinCheck check_;
    QLineEdit *field_;
    QLabel *error_;
    QPushButton *cancel_;
    bool checking_ = false;
};

// Opens the PIN pad titled `title` with `message` over the field; true once `check` accepted a
// PIN, false when the person cancelled.
bool showPinDialog(QWidget *parent, PinCheck check, const QString &message, const QString &title);
