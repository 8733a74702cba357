#pragma once

#include "data/printer_settings/printer_settings.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/store_context.h"
#include "domain/clock.h"
#include "printing/kitchen_ticket.h"
#include "printing/mono_bitmap.h"
#include "printing/printer_transport.h"
#include "printing/receipt_data.h"
#include "printing/roll_page.h"
#include "printing/system_printing.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class AppDatabase;
class SettingsRepository;

// A kitchen ticket the printer took, whose record of what it carried failed: the kitchen has
// it and the data does not know it yet. The message says so of the order ("Order của đơn #7 đã
// in nhưng chưa ghi nhận.", in the shop's words); `recordFailure` is why. What it carried is
// to be recorded again on its own (OrderRepository::markKitchenSent with `carried`), never by
// printing the same lines again unasked.
class KitchenPrintedNotRecorded : public AppException
{
public:
    KitchenPrintedNotRecorded(const LabelSet &labels, qint64 orderCode, qint64 orderId,
        KitchenSent carried, std::exception_ptr recordFailure);

    // "Order của đơn #7 đã in nhưng chưa ghi nhận" (in the shop's words), without a full stop.
    static QString stateOf(const LabelSet &labels, qint64 orderCode);

    qint64 orderId() const { return orderId_; }
    const KitchenSent &carried() const { return carried_; }
    const std::exception_ptr &recordFailure() const { return recordFailure_; }

private:
    qint64 orderId_;
    KitchenSent carried_;
    std::exception_ptr recordFailure_;
};

// What the rest of the program holds to print.
class ReceiptPrinter
{
public:
    virtual ~ReceiptPrinter() = default;
    virtual PrintOutcome printOrder(qint64 orderId) = 0;
    virtual PrintOutcome printKitchen(qint64 orderId, bool all) = 0;
    virtual PrintOutcome printKitchenCancels(qint64 orderId) = 0;
    virtual PrintOutcome printTest(PrinterRole role) = 0;
};

// The parts the print service prints with; each has the program's own form by default.
struct PrintCollaborators
{
    std::function<MonoBitmap(const ReceiptData &, int widthDots)> rasterizer;
    std::function<MonoBitmap(const KitchenTicket &, int widthDots)> kitchenRasterizer;
    std::function<std::unique_ptr<PrinterTransport>(const QString &host, int port)> transportFactory;
    std::function<std::unique_ptr<PrinterTransport>(const QString &address)> bluetoothTransportFactory;
    SystemPrint systemPrint;
    std::function<RollPage(const ReceiptData &, int paperMm)> receiptPdf;
    std::function<RollPage(const KitchenTicket &, int paperMm)> kitchenPdf;
    // Runs one step that reads or writes the database where its statements may run, and
    // returns when it is done (rethrowing its failure). None runs it in place.
    std::function<void(const std::function<void()> &step)> onDatabase;

    // The program's forms: the raster and page layouts, TCP with 5 s to connect and 15 s to
    // write, the platform's Bluetooth send, the system's printing.
    static PrintCollaborators standard(
        BluetoothPrinterTransport::BluetoothSend bluetoothSend = {});
};

// The one component that prints: an order's receipt on the cashier printer, a kitchen ticket
// on the kitchen printer, a test page on either.
//
// Each call reads the printer's settings first and refuses at once when the printer is off;
// then it reads the order, the table labels, the shop and the words afresh (as the program
// itself: its order and menu stores are internal ones, which check no permission and write
// no audit row), builds the content and prints it: as one ESC/POS raster
// job for a network or Bluetooth printer (384 dots on paper below 80 mm, else 576), as a roll
// page for the system's printing. Failures of transports, rendering and system printing pass
// through unchanged. A call returns once the job is handed over; it blocks meanwhile, so it
// belongs off the UI thread.
class PrintService : public ReceiptPrinter
{
public:
    PrintService(AppDatabase &db, SettingsRepository &settings, Clock clock = systemClock,
        PrintCollaborators collaborators = PrintCollaborators::standard());

    // The receipt, under the job name "Phiếu tạm tính #7" (open) or "Phiếu tính tiền #7".
    PrintOutcome printOrder(qint64 orderId) override;

    // A kitchen ticket of what is new (`all` false) or of the whole order again. What is new
    // includes the cancellations not printed yet, so an order whose lines were all taken back
    // still prints them. Refuses an order with nothing to print ("Đơn chưa có món nào để in
    // order.") and, when only nothing is new, throws NothingNewForKitchen. After a ticket
    // printed, exactly what it carried is recorded as sent; a failed or cancelled print
    // records nothing. A ticket that printed but whose record failed throws
    // KitchenPrintedNotRecorded, never the record's failure as such: the kitchen has it.
    // Requests for the same order run one after the other.
    PrintOutcome printKitchen(qint64 orderId, bool all) override;

    // A kitchen ticket of the order's take-backs not printed yet, and nothing else: lines not
    // sent yet stay pending, whatever the order's status. Throws NothingNewForKitchen when no
    // take-back waits; records them as printed only once the printer took the ticket, and
    // throws KitchenPrintedNotRecorded as printKitchen does.
    PrintOutcome printKitchenCancels(qint64 orderId) override;

    // The sample receipt or ticket on the printer of `role`.
    PrintOutcome printTest(PrinterRole role) override;

    // The notice for a print called off in the print dialog.
    static QString cancelledNotice() { return QStringLiteral("Đã hủy lệnh in."); }

    static int widthDotsFor(int paperMm) { return paperMm < 80 ? 384 : 576; }

private:
    PrinterSettings requireConfigured(PrinterRole role) const;
    PrintOutcome print(const ReceiptData &data, const PrinterSettings &settings,
        const QString &jobName) const;
    PrintOutcome printTicket(const KitchenTicket &ticket, const PrinterSettings &settings,
        const QString &jobName) const;
    std::unique_ptr<PrinterTransport> rawTransport(const PrinterSettings &settings) const;
    // What a kitchen ticket carries: what is new, the whole order again, or the take-backs.
    enum class KitchenScope { whatIsNew, wholeOrder, takeBacks };
    PrintOutcome printKitchenScope(qint64 orderId, KitchenScope scope);
    void onDatabase(const std::function<void()> &step) const;

    // Holds one order's kitchen requests apart for as long as it lives.
    class OrderTurn;

    SettingsRepository &settings_;
    StoreContext program_;
    OrderRepository orders_;
    MenuRepository menu_;
    PrintCollaborators parts_;

    std::mutex turnsMutex_;
    std::condition_variable turnFreed_;
    QSet<qint64> busyOrders_;
};
