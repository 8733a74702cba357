/*
 * Drives the printer settings page through its widgets and checks what is shown, stored, printed
 * and passed on to the sales screens. A test signs in a role, may store settings first, opens the
 * page, edits the cashier or kitchen form and presses save or test. Results are then read from the
 * form, the page's notice, the store, the fixture's save counter or a printer listening on the
 * local machine. Loading, saving and printing finish after the call that starts them, so tests
 * wait for a condition before they check the outcome. Settings meant to appear on opening must be
 * stored before the page is built.
 */
#include "features/printer_settings/eliding_combo_box.h"
#include "features/printer_settings/printer_form.h"
#include "features/printer_settings/printer_settings_page.h"
#include "features/printer_settings/toggle_switch.h"
#include "features/printing/print_actions.h"
#include "domain/app_exception.h"
#include "printer_settings/printer_screens_fixture.h"
#include "printing/loopback_printer.h"
#include "printing/print_service.h"
#include "support/wait_for.h"
#include "ui/async_body.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>

namespace {

// Both forms belong to one page, so tests reach them through cashierForm() and kitchenForm(). The
// parameterised port tests below derive from this class to share its helpers.
class PrinterSettingsPageTest : public PrinterScreensFixture
{
protected:
    // Pass parts to replace something the page uses, such as the print service; otherwise the
    // fixture's own parts() are taken. The argument is moved into the page, so a caller must not
    // use it afterwards.
    std::unique_ptr<PrinterSettingsPage> open(std::optional<PrinterScreenParts> with = {})
    {
        auto page = std::make_unique<PrinterSettingsPage>(
            services(), router, with ? std::move(*with) : parts());
        show(*page);
        // Edits made before both forms are loaded could be mixed up with the stored values still
        // arriving. The check is EXPECT because ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(waitFor([&] {
            return page->cashierForm()->isLoaded() && page->kitchenForm()->isLoaded();
        }));
        return page;
    }

    // The texts come back in display order, so a comparison with a list checks order and
    // duplicates as well as content.
    static QStringList entries(const QComboBox &box)
    {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts << box.itemText(i);
        return texts;
    }

    // Presses "In thử" and waits until the test ended.
    static void pressTest(PrinterForm &form)
    {
        // The click has to mark the form busy before it returns, otherwise the wait below would
        // end at once. TestPrintReachesANetworkPrinter checks exactly that.
        form.testButton()->click();
        // A test print saves first and then talks to a printer, hence the limit of 20000 given
        // here. A failed ASSERT leaves only this helper, so the calling test still runs on to its
        // own checks.
        ASSERT_TRUE(waitFor([&] { return !form.isBusy(); }, 20000));
    }

    // Uses a real mouse click, so the form must be on the current tab. Kitchen tests that stay on
    // the first tab store the mode beforehand instead.
    static void choose(PrinterForm &form, PrintMode mode)
    {
        QRadioButton *button = form.modeButton(mode);
        ASSERT_TRUE(button->isVisible());
        // The click lands near the left edge at half height, where the round indicator sits. A
        // radio button stretched by its layout may not react to a click at its centre, which is
        // where mouseClick aims by default.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
};

TEST_F(PrinterSettingsPageTest, NothingStoredShowsBothPrintersOff)
{
    signInAs(StaffRole::owner);
    auto page = open();
    EXPECT_EQ(page->tabs()->tabText(0), QStringLiteral("Thu ngân (phiếu tính tiền)"));
    EXPECT_EQ(page->tabs()->tabText(1), QStringLiteral("Bếp / pha chế (order)"));

    PrinterForm &cashier = *page->cashierForm();
    EXPECT_TRUE(cashier.modeButton(PrintMode::off)->isChecked());
    EXPECT_FALSE(cashier.modeButton(PrintMode::bluetooth)->isVisible());
    EXPECT_FALSE(cashier.hostEdit()->isVisible());
    EXPECT_FALSE(cashier.paperButton(58)->isVisible());
    EXPECT_FALSE(cashier.systemPrinterBox()->isVisible());
    EXPECT_FALSE(cashier.testButton()->isEnabled());
    EXPECT_TRUE(cashier.saveButton()->isEnabled());
    ASSERT_NE(cashier.autoPrintSwitch(), nullptr);

    // Choosing the network shows the address filled from the store: nothing stored, 9100.
    choose(cashier, PrintMode::lan);
    EXPECT_TRUE(cashier.hostEdit()->isVisible());
    EXPECT_EQ(cashier.hostEdit()->text(), QString());
    EXPECT_EQ(cashier.portEdit()->text(), QStringLiteral("9100"));
    EXPECT_TRUE(cashier.paperButton(58)->isChecked());
    EXPECT_TRUE(cashier.autoPrintSwitch()->isVisible());
    EXPECT_TRUE(cashier.testButton()->isEnabled());

    // The kitchen form has no switch; its footnote names the sales screen's kitchen button.
    page->tabs()->setCurrentIndex(1);
    PrinterForm &kitchen = *page->kitchenForm();
    EXPECT_EQ(kitchen.autoPrintSwitch(), nullptr);
    // Joins the label texts below a widget so that a footnote can be found without knowing which
    // label holds it. The joined text is also streamed into the failure message to show what was
    // there instead.
    const auto texts = [](const QWidget &w) {
        QStringList all;
        for (const QLabel *label : w.findChildren<QLabel *>())
            all << label->text();
        return all.join(u'\n');
    };
    EXPECT_TRUE(texts(kitchen).contains(
        QStringLiteral("Nút \"In order\" ở màn hình Bán hàng gửi tới máy này. Chỉ nhập địa chỉ")))
        << texts(kitchen).toStdString();
    EXPECT_TRUE(texts(kitchen).contains(QStringLiteral(
        "In ORDER cho pha chế / bếp: tên món, số lượng, tùy chọn và ghi chú, không có giá.")))
        << texts(kitchen).toStdString();
    EXPECT_TRUE(texts(cashier).contains(QStringLiteral("Dòng cuối phiếu sửa ở Cài đặt → Mẫu phiếu in. ")));
}

TEST_F(PrinterSettingsPageTest, SavesTheEditsAndKeepsThemAgainstLaterValues)
{
    signInAs(StaffRole::manager);
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    choose(cashier, PrintMode::lan);
    cashier.hostEdit()->setText(QStringLiteral("  192.168.1.50 "));
    cashier.portEdit()->setText(QStringLiteral("9101"));
    QTest::mouseClick(cashier.paperButton(80), Qt::LeftButton);
    QTest::mouseClick(cashier.autoPrintSwitch(), Qt::LeftButton);
    EXPECT_TRUE(cashier.paperButton(80)->isChecked());
    EXPECT_FALSE(cashier.paperButton(58)->isChecked());

    // Something else stored meanwhile never replaces what is on screen.
    storePrinter(PrinterRole::cashier, {.mode = PrintMode::windows});
    // Gives a queued change notice the chance to reach the form. Without it the next check could
    // pass merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cashier.modeButton(PrintMode::lan)->isChecked());

    // Enter in the address field saves, as "Lưu" does.
    QTest::keyClick(cashier.portEdit(), Qt::Key_Return);
    // The counter goes up when a save has succeeded, so waiting for 1 also guards the reads from
    // the store that follow.
    ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 1; }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu cấu hình máy in."));
    const PrinterSettings stored = storedPrinter(PrinterRole::cashier);
    EXPECT_EQ(stored.mode, PrintMode::lan);
    EXPECT_EQ(stored.host, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(stored.port, 9101);
    EXPECT_EQ(stored.paperMm, 80);
    EXPECT_TRUE(stored.autoPrint);
    // Saving one form must leave the other printer's settings alone. The kitchen was never stored
    // here and so still reads as off.
    EXPECT_EQ(storedPrinter(PrinterRole::kitchen).mode, PrintMode::off);
}

// One row of the port table: the mode stored first, the text typed into the port field and the
// number the form should read from it. A non-empty refusal is the notice expected in place of a
// save.
struct PortCase
{
    const char *name;
    PrintMode mode;
    QString port;
    int expectedPort;
    QString refusal {}; // empty: saved
};

// googletest finds this overload by argument type and prints the case name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const PortCase &c, std::ostream *out)
{
    *out << c.name;
}

class PrinterPortField : public PrinterSettingsPageTest,
                         public testing::WithParamInterface<PortCase>
{
};

// Host and port come from their fields in every mode; they are only checked for the network.
TEST_P(PrinterPortField, ReadsThePortFieldInEveryMode)
{
    signInAs(StaffRole::owner);
    const PortCase &c = GetParam();
    // The stored host and port differ from the ones typed below, so a save that went through and
    // one that was refused leave different values in the store.
    storePrinter(PrinterRole::kitchen,
        {.mode = c.mode, .host = QStringLiteral("10.0.0.9"), .port = 9100});
    auto page = open();
    PrinterForm &kitchen = *page->kitchenForm();
    kitchen.hostEdit()->setText(QStringLiteral("10.0.0.7"));
    kitchen.portEdit()->setText(c.port);
    // current() reads the fields before anything is checked: " 9200 " gives 9200, "abc" gives 0,
    // and "70000" stays 70000 although it is past the highest port. The range is judged on saving,
    // so the number must not be cut to 16 bits on the way.
    EXPECT_EQ(kitchen.current().port, c.expectedPort);
    kitchen.saveButton()->click();
    if (c.refusal.isEmpty()) {
        ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 1; }));
        EXPECT_EQ(storedPrinter(PrinterRole::kitchen).port, c.expectedPort);
        EXPECT_EQ(storedPrinter(PrinterRole::kitchen).host, QStringLiteral("10.0.0.7"));
    } else {
        // A refusal raises no save counter, so the notice is the event to wait for.
        ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == c.refusal; }));
        EXPECT_EQ(printerSavedCalls, 0);
        EXPECT_EQ(storedPrinter(PrinterRole::kitchen).port, 9100);
        EXPECT_EQ(kitchen.portEdit()->text(), c.port); // the edit stays
    }
}

// The last row has the same letters as "lanLetters" but the system printer mode, and is saved with
// port 0. The closing lambda turns the case name into the test name, so names must be unique and
// contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterPortField,
    testing::Values(
        PortCase {"lanNumber", PrintMode::lan, QStringLiteral(" 9200 "), 9200},
        PortCase {"lanLetters", PrintMode::lan, QStringLiteral("abc"), 0,
            QStringLiteral("Cổng phải từ 1 đến 65535 (thường là 9100).")},
        PortCase {"lanTooLarge", PrintMode::lan, QStringLiteral("70000"), 70000,
            QStringLiteral("Cổng phải từ 1 đến 65535 (thường là 9100).")},
        PortCase {"systemLetters", PrintMode::windows, QStringLiteral("abc"), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrinterSettingsPageTest, RefusalsShowAndKeepTheEdits)
{
    signInAs(StaffRole::owner);
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    choose(cashier, PrintMode::lan);
    cashier.hostEdit()->setText(QStringLiteral("máy in quầy"));
    cashier.saveButton()->click();
    ASSERT_TRUE(waitFor([&] {
        return noticeOf(*page)
            == QStringLiteral("Địa chỉ máy in không hợp lệ. Nhập địa chỉ IP (vd. 192.168.1.50) "
                              "hoặc tên máy.");
    }));
    EXPECT_EQ(cashier.hostEdit()->text(), QStringLiteral("máy in quầy"));
    // The mode had been switched to the network on screen along with the bad address. It still
    // reads as off here, so a refused save stores no part of the form.
    EXPECT_EQ(storedPrinter(PrinterRole::cashier).mode, PrintMode::off);

    // A cashier may open nothing here, and the store refuses one all the same.
    signInAs(StaffRole::cashier);
    // This address is valid, which leaves the role as the only ground for refusal. The page was
    // opened by the owner, so the role has to be looked up when saving, not when opening.
    cashier.hostEdit()->setText(QStringLiteral("10.0.0.2"));
    cashier.saveButton()->click();
    ASSERT_TRUE(waitFor([&] {
        return noticeOf(*page) == QStringLiteral("Bạn không có quyền thực hiện thao tác này.");
    }));
    EXPECT_EQ(printerSavedCalls, 0);
}

TEST_F(PrinterSettingsPageTest, BluetoothIsOfferedOnlyWhileStoredSo)
{
    signInAs(StaffRole::owner);
    // Stored before opening, because the form shows the Bluetooth choice only when the loaded
    // settings already use it.
    storePrinter(PrinterRole::cashier,
        {.mode = PrintMode::bluetooth, .bluetoothAddress = QStringLiteral("AA:BB:CC:DD:EE:FF")});
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    EXPECT_TRUE(cashier.modeButton(PrintMode::bluetooth)->isVisible());
    EXPECT_TRUE(cashier.modeButton(PrintMode::bluetooth)->isChecked());
    EXPECT_FALSE(cashier.hostEdit()->isVisible());

    choose(cashier, PrintMode::windows);
    EXPECT_FALSE(cashier.modeButton(PrintMode::bluetooth)->isVisible());
    EXPECT_EQ(cashier.current().mode, PrintMode::windows);
    // Moving back is not offered; the address is carried over untouched.
    EXPECT_EQ(cashier.current().bluetoothAddress, QStringLiteral("AA:BB:CC:DD:EE:FF"));
}

TEST_F(PrinterSettingsPageTest, ListsTheSystemPrintersAndAMissingChoiceLast)
{
    signInAs(StaffRole::owner);
    // "XP-80C" is reported twice on purpose. The box is expected to hold four entries: the dialog
    // entry, the two distinct names, and the stored printer that is not installed.
    installedPrinters = {QStringLiteral("XP-80C"), QStringLiteral("Văn phòng"),
        QStringLiteral("XP-80C")};
    storePrinter(PrinterRole::cashier,
        {.mode = PrintMode::windows, .windowsPrinter = QStringLiteral("Máy đã gỡ")});
    storePrinter(PrinterRole::kitchen, {.mode = PrintMode::windows});
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    ElidingComboBox &box = *cashier.systemPrinterBox();
    // open() waits for the settings only, and the printer names may arrive later, so the entry
    // count is awaited before the texts are compared.
    ASSERT_TRUE(waitFor([&] { return box.count() == 4; }));
    EXPECT_EQ(entries(box),
        (QStringList {QStringLiteral("Hỏi mỗi lần in (hộp thoại in)"), QStringLiteral("XP-80C"),
            QStringLiteral("Văn phòng"), QStringLiteral("Máy đã gỡ")}));
    EXPECT_EQ(box.currentText(), QStringLiteral("Máy đã gỡ"));
    EXPECT_EQ(cashier.systemPrinterHelp()->text(),
        QStringLiteral("Chọn sẵn máy in để in thẳng, không hiện hộp thoại."));

    // Index 0 is the dialog entry, so index 1 is the first installed printer, "XP-80C".
    box.setCurrentIndex(1);
    EXPECT_EQ(cashier.current().windowsPrinter, QStringLiteral("XP-80C"));
    // Once another printer is chosen, the one no longer installed is no longer offered.
    ASSERT_TRUE(waitFor([&] { return box.count() == 3; }));
    EXPECT_EQ(box.currentText(), QStringLiteral("XP-80C"));
    // The dialog entry stands for an empty printer name in the settings, not for its visible text.
    box.setCurrentIndex(0);
    EXPECT_EQ(cashier.current().windowsPrinter, QString());
    box.setCurrentIndex(1);
    // Dropping the missing entry needed a wait above, so the list can change after the choice is
    // made. Running the event loop once more checks that such a refill does not move the
    // selection.
    QCoreApplication::processEvents();
    EXPECT_EQ(box.currentText(), QStringLiteral("XP-80C"));
    cashier.saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 1; }));
    EXPECT_EQ(storedPrinter(PrinterRole::cashier).windowsPrinter, QStringLiteral("XP-80C"));
    // The kitchen has no missing printer stored, so its box holds one entry less: the dialog and
    // the two distinct names.
    EXPECT_EQ(entries(*page->kitchenForm()->systemPrinterBox()).size(), 3);
}

TEST_F(PrinterSettingsPageTest, NoSystemPrintersLeavesOnlyTheDialog)
{
    signInAs(StaffRole::owner);
    storePrinter(PrinterRole::cashier, {.mode = PrintMode::windows});
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    QCoreApplication::processEvents();
    // The help text changes only once the lookup of printers has come back, so it is awaited. The
    // dialog entry must remain even then, since it needs no printer name.
    ASSERT_TRUE(waitFor([&] {
        return cashier.systemPrinterHelp()->text()
            == QStringLiteral("Chưa đọc được danh sách máy in. Cài driver máy in rồi mở lại "
                              "trang này.");
    }));
    EXPECT_EQ(entries(*cashier.systemPrinterBox()),
        QStringList {QStringLiteral("Hỏi mỗi lần in (hộp thoại in)")});
}

TEST_F(PrinterSettingsPageTest, KeepsSpinningWhenTheSettingsCannotBeRead)
{
    signInAs(StaffRole::owner);
    // Removing the table makes the reads fail for real. The page is built directly because open()
    // waits for loaded forms, which never happens here.
    execute(QStringLiteral("DROP TABLE app_settings"));
    PrinterSettingsPage page(services(), router, parts());
    show(page);
    // A later job on the worker has run once the reads are answered.
    onWorker([] { });
    QCoreApplication::processEvents();
    // The second round covers work that the first delivery to the page may itself have started on
    // the worker.
    onWorker([] { });
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.cashierForm()->isLoaded());
    EXPECT_EQ(page.cashierForm()->body()->state(), AsyncBody::State::loading);
    EXPECT_EQ(page.kitchenForm()->body()->state(), AsyncBody::State::loading);
}

// "In thử" against a printer listening on 127.0.0.1: the job is the raster of the sample
// receipt, 48 bytes (384 dots) a row on 58 mm paper and 72 (576 dots) on 80 mm.
TEST_F(PrinterSettingsPageTest, TestPrintReachesANetworkPrinter)
{
    signInAs(StaffRole::owner);
    LoopbackPrinter printer;
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    choose(cashier, PrintMode::lan);
    cashier.hostEdit()->setText(QStringLiteral("127.0.0.1"));
    cashier.portEdit()->setText(QString::number(printer.port()));

    // Clicked directly instead of through pressTest(), because the busy state has to be seen
    // before the event loop runs again.
    cashier.testButton()->click();
    EXPECT_TRUE(cashier.isBusy());
    EXPECT_FALSE(cashier.testButton()->isEnabled());
    EXPECT_FALSE(cashier.saveButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !cashier.isBusy(); }, 20000));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã gửi phiếu in thử."));
    EXPECT_EQ(printerSavedCalls, 1); // saved quietly first
    EXPECT_EQ(storedPrinter(PrinterRole::cashier).port, printer.port());
    // The page may report success before the listening side has read the last bytes and seen the
    // connection close. Checking received() earlier could find an incomplete job.
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    // The last two bytes are the row width, low byte first: 30 00 is 48 bytes, and 48 × 8 gives
    // 384 dots.
    EXPECT_TRUE(printer.received().startsWith(
        QByteArray::fromHex("1B401B61001D7630003000")))
        << printer.received().left(11).toHex().toStdString();

    QTest::mouseClick(cashier.paperButton(80), Qt::LeftButton);
    cashier.saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 2; }));
    // received() keeps growing across connections, so the second job is found by skipping the
    // bytes of the first.
    const qsizetype before = printer.received().size();
    pressTest(cashier);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 2; }));
    // Only the width differs from the first job: 48 00 is 72 bytes a row, or 576 dots. This shows
    // that the test used the newly saved paper.
    EXPECT_TRUE(printer.received().mid(before).startsWith(
        QByteArray::fromHex("1B401B61001D7630004800")));
    EXPECT_TRUE(cashier.testButton()->isEnabled());
}

// A refused quiet save ends the test: printing with the settings stored before would test
// something other than what is on screen.
TEST_F(PrinterSettingsPageTest, ARefusedSaveStopsTheTestPrint)
{
    signInAs(StaffRole::owner);
    LoopbackPrinter printer;
    // The stored settings point to a printer that does answer. If the test wrongly fell back on
    // them, a connection would be counted.
    storePrinter(PrinterRole::kitchen,
        {.mode = PrintMode::lan, .host = QStringLiteral("127.0.0.1"), .port = printer.port()});
    auto page = open();
    PrinterForm &kitchen = *page->kitchenForm();
    kitchen.hostEdit()->setText(QStringLiteral("khong hop le!"));
    pressTest(kitchen);
    EXPECT_EQ(noticeOf(*page),
        QStringLiteral("Địa chỉ máy in không hợp lệ. Nhập địa chỉ IP (vd. 192.168.1.50) hoặc "
                       "tên máy."));
    // There is no event to wait for when nothing should happen, so this allows a mistaken
    // connection time to arrive before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(printer.connections(), 0);
    EXPECT_TRUE(kitchen.testButton()->isEnabled());
}

// The system's print dialog called off: the cashier's test says so instead of reporting success.
class CancelledDialogPrinter : public ReceiptPrinter
{
public:
    PrintOutcome printOrder(qint64) override { return PrintOutcome::cancelled; }
    PrintOutcome printKitchen(qint64, bool) override { return PrintOutcome::cancelled; }
    PrintOutcome printKitchenCancels(qint64) override { return PrintOutcome::cancelled; }
    PrintOutcome printTest(PrinterRole role) override
    {
        // The message thrown here is expected word for word as the page's notice.
        if (role == PrinterRole::kitchen)
            throw AppException(QStringLiteral("Không kết nối được máy in."));
        ++tests;
        return PrintOutcome::cancelled;
    }
    // Atomic so that the test can read the count whichever thread printTest() runs on.
    std::atomic<int> tests = 0;
};

TEST_F(PrinterSettingsPageTest, TestPrintReportsCancellationAndFailures)
{
    signInAs(StaffRole::owner);
    storePrinter(PrinterRole::cashier, {.mode = PrintMode::windows});
    storePrinter(PrinterRole::kitchen,
        {.mode = PrintMode::lan, .host = QStringLiteral("127.0.0.1"), .port = 9100});
    PrinterScreenParts withDialog = parts();
    auto printer = std::make_shared<CancelledDialogPrinter>();
    // The lambda holds its own reference to the printer, and the test keeps another to read the
    // counter after the page has used it.
    withDialog.printService = [printer] { return printer; };
    auto page = open(std::move(withDialog));

    pressTest(*page->cashierForm());
    EXPECT_EQ(printer->tests, 1);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã hủy lệnh in."));

    pressTest(*page->kitchenForm());
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Không kết nối được máy in."));
    // A thrown error must also release the form; buttons left disabled would make a second attempt
    // impossible.
    EXPECT_TRUE(page->kitchenForm()->testButton()->isEnabled());
    EXPECT_TRUE(page->kitchenForm()->saveButton()->isEnabled());
}

// The program's own printer: a network printer nobody listens on shows the transport's
// refusal, never success.
TEST_F(PrinterSettingsPageTest, ATestPrintNobodyTakesShowsTheFailure)
{
    signInAs(StaffRole::owner);
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe stops listening at the end of this
        // block, which leaves a number that was valid a moment ago but has no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    storePrinter(PrinterRole::kitchen,
        {.mode = PrintMode::lan, .host = QStringLiteral("127.0.0.1"), .port = closedPort});
    auto page = open();
    pressTest(*page->kitchenForm());
    // The wording comes from the transport and can vary, so only a notice that is present and is
    // not the success text is required.
    EXPECT_FALSE(noticeOf(*page).isEmpty());
    EXPECT_NE(noticeOf(*page), QStringLiteral("Đã gửi phiếu in thử."));
}

// After "Lưu" the sales screens' shared watch holds the saved settings.
TEST_F(PrinterSettingsPageTest, ASaveReachesTheSalesScreensAtOnce)
{
    signInAs(StaffRole::owner);
    PrinterSettingsWatch &watch = printerSettingsWatch(services());
    // The watch reads the settings on its own, so its first value is awaited. Before that, an
    // answer of "not enabled" would say nothing about what is stored.
    ASSERT_TRUE(waitFor([&] { return watch.cashier().has_value(); }));
    EXPECT_FALSE(printingEnabled(watch));
    auto page = open();
    PrinterForm &cashier = *page->cashierForm();
    choose(cashier, PrintMode::lan);
    cashier.hostEdit()->setText(QStringLiteral("10.0.0.3"));
    QTest::mouseClick(cashier.autoPrintSwitch(), Qt::LeftButton);
    cashier.saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 1; }));
    // Waits on the watch as well as on the save counter, because the new settings may reach it
    // slightly later. Host and automatic printing are both changed so that the two helper
    // functions can turn true.
    ASSERT_TRUE(waitFor([&] { return printingEnabled(watch) && autoPrintOn(watch); }));
    EXPECT_EQ(watch.cashier()->host, QStringLiteral("10.0.0.3"));
}

TEST_F(PrinterSettingsPageTest, WorksByKeyboard)
{
    signInAs(StaffRole::owner);
    auto page = open();
    // Focus and key handling depend on an active window, so the test waits for activation before
    // sending keys.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    PrinterForm &cashier = *page->cashierForm();
    cashier.modeButton(PrintMode::off)->setFocus();
    // Within a group of radio buttons an arrow key moves the selection as well as the focus. One
    // step down from off lands on the network mode, the next choice offered.
    QTest::keyClick(cashier.modeButton(PrintMode::off), Qt::Key_Down);
    EXPECT_EQ(cashier.current().mode, PrintMode::lan);
    EXPECT_TRUE(cashier.hostEdit()->isVisible());
    QTest::keyClick(cashier.paperButton(80), Qt::Key_Space);
    EXPECT_EQ(cashier.current().paperMm, 80);
    QTest::keyClick(cashier.autoPrintSwitch(), Qt::Key_Space);
    EXPECT_TRUE(cashier.current().autoPrint);
    QTest::keyClicks(cashier.hostEdit(), QStringLiteral("10.0.0.8"));
    // This is the Enter key of the number pad; the earlier save test sends Return. Both must save.
    QTest::keyClick(cashier.hostEdit(), Qt::Key_Enter);
    ASSERT_TRUE(waitFor([&] { return printerSavedCalls == 1; }));
    const PrinterSettings stored = storedPrinter(PrinterRole::cashier);
    EXPECT_EQ(stored.mode, PrintMode::lan);
    EXPECT_EQ(stored.host, QStringLiteral("10.0.0.8"));
    EXPECT_EQ(stored.paperMm, 80);
    EXPECT_TRUE(stored.autoPrint);
}

} // namespace
