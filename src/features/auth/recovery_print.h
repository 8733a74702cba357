#pragma once

#include "domain/clock.h"
#include "ui/recovery_code_dialog.h"

#include <QByteArray>
#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QWidget;

// The printable sheet of one recovery code. The code is a live secret: the sheet is painted
// straight onto the printer or into memory, never into a file of ours.
struct RecoverySheet
{
    QString code;
    RecoveryKind kind = RecoveryKind::owner;
    QString shopName;
    QDateTime at; // the day printed on the sheet
};

// The job name the print queue shows for the sheet.
inline constexpr char kRecoverySheetJobName[] = "Ma_khoi_phuc_Korvane";

// A5 portrait with 32 points of margin on every side.
QPageLayout recoverySheetLayout();

// Paints `sheet` on the current page of `device`, inside its page layout's margins. The one
// routine behind both the PDF and the printed sheet. False when painting could not start.
bool paintRecoverySheet(QPagedPaintDevice &device, const RecoverySheet &sheet);

// The sheet as a one-page PDF document, built in memory.
QByteArray buildRecoveryCodePdf(const RecoverySheet &sheet);

// Opens the system print dialog for the sheet dated now (`at` of `sheet`). Returns quietly when
// the person cancels; throws when the dialog cannot open or the printer refuses the page, so
// the caller can tell the person to write the code down instead.
void printRecoveryCode(QWidget *parent, const RecoverySheet &sheet);

// The print action of the recovery-code dialog: the sheet dated by `clock`, headed by the
// shop's name from `shopName`, or "Korvane" while that name is unknown.
PrintRecoverySheet recoverySheetPrinter(
    QWidget *parent, std::function<std::optional<QString>()> shopName, Clock clock);
