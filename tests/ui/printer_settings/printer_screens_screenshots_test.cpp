/*
 * Opens the printer settings and receipt template pages on prepared data and saves pictures of
 * them, mostly at 1024x600 and 1920x1080. Each test stores its settings before building the page,
 * then waits for loading to finish, since a picture taken earlier could show a half-filled screen.
 * Later pictures follow a change of tab, print mode or QR picture on the same page.
 */
#include "features/printer_settings/eliding_combo_box.h"
#include "features/printer_settings/printer_form.h"
#include "features/printer_settings/printer_settings_page.h"
#include "features/printer_settings/receipt_preview.h"
#include "features/printer_settings/receipt_settings_page.h"
#include "printer_settings/printer_screens_fixture.h"
#include "support/wait_for.h"
#include "ui/screenshot.h"
#include "widget_test_support.h"

#include <QDir>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Renders the printer screens to PNG files. Set KORVANE_SCREENSHOT_DIR to keep them for a
// look; otherwise they go to a temporary folder and only their making is checked.
class PrinterScreenshots : public PrinterScreensFixture
{
protected:
    QString target(const QString &name) const
    {
        // The temporary folder is deleted along with the fixture, so pictures outlast the run only
        // when the variable is set.
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : folder.path();
        return QDir(dir).filePath(name + QStringLiteral(".png"));
    }

    void capture(QWidget &screen, const QString &name)
    {
        for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
            screen.resize(size);
            const QString file
                = target(name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()));
            ASSERT_TRUE(saveScreenshot(&screen, file));
            // Reads the file back, so the size checked is that of the written picture and not of
            // the widget.
            EXPECT_EQ(QImage(file).size(), size);
        }
    }

    QTemporaryDir folder;
};

TEST_F(PrinterScreenshots, ThePrinterScreen)
{
    signInAs(StaffRole::owner);
    installedPrinters = {QStringLiteral("XP-80C"),
        QStringLiteral("Máy in văn phòng tầng hai ở phía sau quầy pha chế có một cái tên rất dài không vừa ô chọn")};
    storePrinter(PrinterRole::cashier,
        {.mode = PrintMode::lan, .host = QStringLiteral("192.168.1.50"), .autoPrint = true});
    // The same name as the second installed printer, so the stored choice is also in the list.
    storePrinter(PrinterRole::kitchen,
        {.mode = PrintMode::windows,
            .windowsPrinter = QStringLiteral("Máy in văn phòng tầng hai ở phía sau quầy pha chế có một cái tên rất dài "
                                             "không vừa ô chọn")});
    PrinterSettingsPage page(services(), router, parts());
    page.show();
    ASSERT_TRUE(waitFor(
        [&] { return page.cashierForm()->isLoaded() && page.kitchenForm()->isLoaded(); }));
    // Two installed printers make three rows, the box having one more of its own. The list is
    // awaited separately from the form's loaded state.
    ASSERT_TRUE(waitFor([&] { return page.kitchenForm()->systemPrinterBox()->count() == 3; }));
    capture(page, QStringLiteral("printer-cashier-lan"));
    expectPersonSees(page, QStringLiteral("printer"), {QStringLiteral("Máy in"), QStringLiteral("192.168.1.50")});
    page.tabs()->setCurrentIndex(1);
    capture(page, QStringLiteral("printer-kitchen-system"));
    // Back to the cashier's tab first, so that the mode clicked next is the one in the picture.
    page.tabs()->setCurrentIndex(0);
    page.cashierForm()->modeButton(PrintMode::off)->click();
    capture(page, QStringLiteral("printer-cashier-off"));
}

TEST_F(PrinterScreenshots, TheReceiptTemplateScreenAndItsPreview)
{
    signInAs(StaffRole::owner);
    pickedPath = pictureFile(QStringLiteral("qr.png"), {300, 300});
    // No QR picture yet, so the first capture shows the template without one.
    storeExtras({.wifiName = QStringLiteral("Quán Gió"), .wifiPassword = QStringLiteral("12345678"),
        .thanksLine = QString(), .qrCaption = QString(), .qrPng = std::nullopt, .notice = ReceiptExtras::defaultNotice()});
    ReceiptSettingsPage page(services(), router, parts());
    page.show();
    ASSERT_TRUE(waitFor([&] {
        return page.isLoaded() && page.preview()->state() == ReceiptPreview::State::image;
    }));
    capture(page, QStringLiteral("receipt-template"));
    expectPersonSees(page, QStringLiteral("receipt template"), {QStringLiteral("Mẫu phiếu in"), QStringLiteral("Quán Gió")});
    page.pickQr();
    // The picture has to be in the edited template before save is called, or the save would go
    // without it.
    ASSERT_TRUE(waitFor([&] { return !page.isPicking() && page.editedQr(); }));
    page.save();
    // The end of saving is not enough: the preview must be showing an image again before it is
    // captured.
    ASSERT_TRUE(waitFor([&] {
        return !page.isSaving() && page.preview()->state() == ReceiptPreview::State::image;
    }));
    capture(page, QStringLiteral("receipt-template-qr"));
    page.resize(1280, 2600);
    ASSERT_TRUE(saveScreenshot(&page, target(QStringLiteral("receipt-template-whole"))));
    // Saves the preview's own image, apart from the page around it.
    ASSERT_TRUE(page.preview()->image().save(target(QStringLiteral("receipt-preview"))));
}

} // namespace
