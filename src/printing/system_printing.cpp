/*
 * Prints a finished roll page on one of this machine's printers, named by the caller or picked in
 * the print dialog. systemPrint() chooses the path, and both paths end in printRollPage(), which
 * sets the page up, paints it and checks the printer's state.
 */
#include "printing/system_printing.h"

#include "domain/app_exception.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

void printRollPage(QPrinter &printer, const RollPage &page, const QString &jobName)
{
    printer.setDocName(jobName);
    printer.setCreator(QStringLiteral("Korvane"));
    // Puts the painter's origin inside the margins, where the page's bands expect their left edge.
    printer.setFullPage(false);
    // When the whole layout is refused, the page size alone is still tried.
    if (!printer.setPageLayout(page.pageLayout()))
        printer.setPageSize(page.pageLayout().pageSize());
    page.paint(printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw AppException(QStringLiteral("Máy này không nhận lệnh in. Kiểm tra máy in."));
}

namespace {

PrintOutcome printWithDialog(const RollPage &page, const QString &jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // Set before the dialog opens so that it starts from the roll's size; printRollPage() sets it
    // again, since the choices made there may change it.
    printer.setPageLayout(page.pageLayout());
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("In"));
    if (dialog.exec() != QDialog::Accepted)
        return PrintOutcome::cancelled;
    printRollPage(printer, page, jobName);
    return PrintOutcome::printed;
}

} // namespace

QStringList listSystemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

PrintOutcome systemPrint(const RollPage &page, const QString &jobName, const QString &printerName)
{
    if (!printerName.isEmpty()) {
        if (!listSystemPrinters().contains(printerName))
            throw AppException(QStringLiteral("Không tìm thấy máy in của máy này đã chọn. Kiểm tra "
                                              "máy in đã bật và đã cài driver."));
        QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
        // Comparing the name again keeps the job from going to a different printer than the one
        // asked for.
        if (!printer.isValid() || printer.printerName() != printerName)
            throw AppException(QStringLiteral("Máy này không nhận lệnh in. Kiểm tra máy in."));
        printRollPage(printer, page, jobName);
        return PrintOutcome::printed;
    }
    // A dialog belongs to the UI thread; a print request from elsewhere waits for it there.
    QCoreApplication *app = QCoreApplication::instance();
    // Already on the UI thread, the dialog must run directly: a blocking queued call to one's own
    // thread would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return printWithDialog(page, jobName);
    PrintOutcome outcome = PrintOutcome::cancelled;
    std::exception_ptr error;
    // Capturing locals by reference works because this thread waits until the call has finished.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                outcome = printWithDialog(page, jobName);
            } catch (...) {
                // An exception must not escape into the event loop, so it is carried back and
                // rethrown to the caller.
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return outcome;
}
