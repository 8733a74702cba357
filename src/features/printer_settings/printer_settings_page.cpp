/*
 * Puts one form per printer role into tabs and feeds both the same list of installed printers. The
 * constructor builds the forms before it asks for the list, because the answer is handed to both
 * of them. The kitchen tab's title comes from the current labels and is rewritten whenever those
 * change.
 */
#include "features/printer_settings/printer_settings_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "features/printer_settings/printer_form.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"

#include <QTabWidget>
#include <QVBoxLayout>

PrinterSettingsPage::PrinterSettingsPage(
    AppServices &services, Router &router, PrinterScreenParts parts, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , tabs_(new QTabWidget)
{
    setObjectName(QStringLiteral("printerSettingsPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Máy in"), &router);

    // `parts` is moved from here, so the code below must read `shared`.
    const auto shared = std::make_shared<const PrinterScreenParts>(std::move(parts));
    cashier_ = new PrinterForm(services, shared, PrinterRole::cashier);
    kitchen_ = new PrinterForm(services, shared, PrinterRole::kitchen);
    tabs_->setDocumentMode(true);
    tabs_->addTab(cashier_, QStringLiteral("Thu ngân (phiếu tính tiền)"));
    // Added without a title; retitle() fills it in by index 1, so this tab must stay second.
    tabs_->addTab(kitchen_, QString());
    retitle();
    scaffold->setBody(tabs_);
    connect(&services_, &AppServices::labelsChanged, this, &PrinterSettingsPage::retitle);

    loadSystemPrinters(shared->systemPrinters);

}

void PrinterSettingsPage::loadSystemPrinters(const std::function<QStringList()> &list)
{
    // Without a list function the forms simply get no names.
    if (!list)
        return;
    // Asking the print system may take a while; an error reads as no printers.
    services_.jobs().background(
        this, [list] { return list(); },
        [this](const QStringList &names) {
            cashier_->setSystemPrinters(names);
            kitchen_->setSystemPrinters(names);
        },
        [](std::exception_ptr) { });
}

void PrinterSettingsPage::retitle()
{
    const LabelSet labels = services_.labels();
    tabs_->setTabText(1, labels.kitchen() + QStringLiteral(" (") + labels.of(LabelKey::ticket)
            + QStringLiteral(")"));
}
