#pragma once

#include "data/db/live_query.h"
#include "data/printer_settings/printer_settings.h"
#include "features/printing/take_back_alerts.h"

#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class ReceiptPrinter;
class QWidget;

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

// Prints the receipt of `orderId` on the cashier printer, showing "Đang gửi lệnh in…" and then
// "Đã gửi lệnh in.", "Đã hủy lệnh in." or the failure's own text in the floating notice of
// `context`'s window; a failure is an error there, which stays until closed. The outcome is reported even when `context` has gone meanwhile, as long
// as its window lives. `finished` follows the outcome on the UI thread, whatever it was.
void printOrderWithFeedback(QWidget *context, AppServices &services, qint64 orderId,
    std::function<void()> finished = {});

// Prints the kitchen ticket of `orderId`: what is new, or the whole order again when `all`
// is set, with the notices "Đang gửi order tới bếp…" and "Đã gửi order tới bếp / pha chế." or
// "Đã in lại toàn bộ order." (in the shop's words). When nothing is new and `context` is still
// shown, offers to print the whole order again ("Không có món mới"); dismissing the offer
// counts as no. `finished` follows the outcome (after the offer, and after the reprint).
void printKitchenWithFeedback(QWidget *context, AppServices &services, qint64 orderId,
    bool all = false, std::function<void()> finished = {});

// Tells the kitchen of the take-backs of `takeBack` not printed yet, and of nothing else: prints
// their ticket with the notices "Đang báo hủy đơn #7 tới bếp…" and "Đã báo hủy đơn #7 tới bếp /
// pha chế." (a voided order; otherwise "hủy món của đơn #7"), in the shop's words. When the
// printer did not take it, says "Chưa báo hủy … tới bếp: " and the failure's own text as an error
// that stays until closed, and the sales screen's alert of the order (TakeBackAlerts) shows that
// text until a ticket carries them or a person dismisses it. The take-backs count as printed
// only once the printer took the ticket. Nothing is said when nothing is left to print (a
// ticket printed meanwhile carried it).
void sendTakeBacksWithFeedback(QWidget *context, AppServices &services,
    const KitchenTakeBack &takeBack, std::function<void()> finished = {});

// After a payment: sends the order's take-backs as sendTakeBacksWithFeedback does, only when the
// kitchen printer is on and some wait (read on the database worker). The payment stands either
// way.
void sendTakeBacksAfterPayment(
    QWidget *context, AppServices &services, const KitchenTakeBack &takeBack);

// What the kitchen has not been told of the data open in `services`, made on first use and made
// again when the data is replaced. Throws AppException when the data is not ready.
TakeBackAlerts &takeBackAlerts(AppServices &services);

// The receipt's notice line on a screen, in small body text with `insets` around it; it takes
// no space while the line loads, when reading it failed or when the line is empty.
class ReceiptNoticeText : public QLabel
{
    Q_OBJECT

public:
    ReceiptNoticeText(AppServices &services, QMargins insets, QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<PrinterSettingsWatch> watch_;
};
