#pragma once

#include "features/printer_settings/printer_screen_parts.h"

#include <QStringList>
#include <QWidget>

#include <functional>

#include <memory>

class AppServices;
class PrinterForm;
class QTabWidget;
class Router;

// "Máy in": the two printers of this machine, each on its own tab: "Thu ngân (phiếu tính
// tiền)" for receipts and the kitchen's (with the café words "Bếp / pha chế (order)") for
// kitchen tickets.
class PrinterSettingsPage : public QWidget
{
    Q_OBJECT

public:
    PrinterSettingsPage(AppServices &services, Router &router, PrinterScreenParts parts,
        QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }
    PrinterForm *cashierForm() const { return cashier_; }
    PrinterForm *kitchenForm() const { return kitchen_; }

private:
    void loadSystemPrinters(const std::function<QStringList()> &list);
    void retitle();

    AppServices &services_;
    QTabWidget *tabs_;
    PrinterForm *cashier_;
    PrinterForm *kitchen_;
};
