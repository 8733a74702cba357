#pragma once

#include "printing/roll_page.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

// How a print request ended: handed over to the printer, or called off by the person in the
// print dialog (nothing printed).
enum class PrintOutcome { printed, cancelled };

// Prints one roll page through the system's printing, under `jobName`: on the printer named
// `printerName`, or through the print dialog when the name is empty.
using SystemPrint = std::function<PrintOutcome(
    const RollPage &page, const QString &jobName, const QString &printerName)>;

// The names of the printers installed on this machine; empty when they cannot be listed.
QStringList listSystemPrinters();

// Paints `page` on `printer` as one job named `jobName`, in the page's own size. Refuses with
// "Máy này không nhận lệnh in. Kiểm tra máy in." when the printer does not take it.
void printRollPage(QPrinter &printer, const RollPage &page, const QString &jobName);

// The system print path. A named printer must be installed under exactly that name ("Không
// tìm thấy máy in của máy này đã chọn. …") and is printed to without a dialog; a printer that
// refuses the job gives "Máy này không nhận lệnh in. Kiểm tra máy in.". Without a name the
// print dialog opens on the UI thread (the caller waits), and closing it without printing
// gives `cancelled`. The page is painted straight onto the printer.
PrintOutcome systemPrint(const RollPage &page, const QString &jobName, const QString &printerName);
