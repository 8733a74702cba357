#pragma once

#include "ui/app_dialog.h"

#include <functional>

class QCheckBox;
class QFontMetrics;

// Which recovery code a dialog or sheet shows.
enum class RecoveryKind { owner, backup };

// `code` in as few lines as fit `width` in `metrics`, its groups shared out evenly (three and
// three rather than five and one) and each line but the last ending in its hyphen: a line
// never breaks inside a group, and a code copied by hand still holds every symbol (the line
// break is white space, which typing a code ignores).
QString recoveryCodeLines(const QString &code, const QFontMetrics &metrics, double width);

// Prints the recovery sheet of `code`; throws when printing failed or could not start. A print
// dialog the person cancelled is not a failure.
using PrintRecoverySheet = std::function<void(const QString &code, RecoveryKind kind)>;

// Shows a freshly made recovery code once. It closes only through "Tiếp tục", which is enabled
// only while "Tôi đã ghi lại mã này ra giấy" is ticked: Escape and the window's close button
// do nothing, since closing ends the only chance to read the code.
class RecoveryCodeDialog : public AppDialog
{
    Q_OBJECT

public:
    static const QString kPrintFailedText;

    RecoveryCodeDialog(
        QWidget *parent, const QString &code, RecoveryKind kind, PrintRecoverySheet print);

    void reject() override;

private:
    void print();

    QString code_;
    RecoveryKind kind_;
    PrintRecoverySheet print_;
};

// Shows `code` in a RecoveryCodeDialog and returns once it closed: true when the person pressed
// "Tiếp tục", false when a lock closed it or it went away with its parent screen.
// "In ra giấy" calls `print`; without one, printing counts as failed.
bool showRecoveryCodeDialog(QWidget *parent, const QString &code,
    RecoveryKind kind = RecoveryKind::owner, PrintRecoverySheet print = {});
