#pragma once

#include "data/db/live_query.h"
#include "data/printer_settings/printer_settings.h"

#include <QObject>

#include <memory>
#include <optional>

class AppServices;
class ReceiptPrinter;

// The settings of both printers and the receipt's notice line, as the sales screens follow
// them. One watch is shared by every screen of the open data (printerSettingsWatch); it reads
// again whenever the settings table changes, on this machine or another one, and when a screen
// that saved settings asks it to (a LAN client keeps its printers on the machine itself,
// where no change notice is raised).
class PrinterSettingsWatch : public QObject
{
    Q_OBJECT

public:
    // Watches the settings of the open data; throws AppException when the data is not ready.
    explicit PrinterSettingsWatch(AppServices &services, QObject *parent = nullptr);
    ~PrinterSettingsWatch() override;

    // The printer's settings; none while they load or when reading them failed.
    std::optional<PrinterSettings> cashier() const { return cashierValue_; }
    std::optional<PrinterSettings> kitchen() const { return kitchenValue_; }
    // The receipt's notice line, trimmed; none while it loads or when reading it failed.
    std::optional<QString> receiptFooter() const { return footerValue_; }

    // Reads both printers' settings again (the printer settings screen calls it after a save).
    void invalidatePrinters();
    // Reads the notice line again (the receipt template screen calls it after a save).
    void invalidateReceiptFooter();

signals:
    // Either printer's settings were read (again), or the read failed.
    void printersChanged();
    // The notice line was read (again), or the read failed.
    void receiptFooterChanged();

private:
    void watchPrinters();
    void watchFooter();

    AppServices &services_;
    std::shared_ptr<AppDatabase> db_;
    std::unique_ptr<LiveQuery<PrinterSettings>> cashier_;
    std::unique_ptr<LiveQuery<PrinterSettings>> kitchen_;
    std::unique_ptr<LiveQuery<QString>> footer_;
    std::optional<PrinterSettings> cashierValue_;
    std::optional<PrinterSettings> kitchenValue_;
    std::optional<QString> footerValue_;
};

// The watch shared by the screens of the data open in `services`, made on first use and made
// again when the data is replaced. Throws AppException when the data is not ready.
PrinterSettingsWatch &printerSettingsWatch(AppServices &services);

// The printer the print actions use for the data open in `services`: the program's print
// service (its database steps run on the database worker, its printer input and output on the
// background lane), unless one was set with setReceiptPrinter. Throws AppException when the
// data is not ready.
std::shared_ptr<ReceiptPrinter> receiptPrinter(AppServices &services);
// Replaces the printer of the open data until the data is replaced (tests drive the actions
// with a printer of their own); null goes back to the program's print service.
void setReceiptPrinter(AppServices &services, std::shared_ptr<ReceiptPrinter> printer);

// True when the cashier printer's settings have loaded and its mode is not off.
bool printingEnabled(const PrinterSettingsWatch &watch);
// The same for the kitchen printer.
bool kitchenPrintingEnabled(const PrinterSettingsWatch &watch);
// True only when the cashier printer's settings have loaded, its mode is not off and it
// prints by itself after a payment. Read once, at the moment of the call.
bool autoPrintOn(const PrinterSettingsWatch &watch);
