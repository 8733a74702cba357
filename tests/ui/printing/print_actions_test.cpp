/*
 * Checks what a person sees when an order or a kitchen ticket is printed: the notices, the offer
 * to print again and the thread the printer runs on. The fixture signs in a manager and puts a
 * screen inside a window; a test then saves printer settings or swaps in a scripted printer,
 * starts a print and waits in waitFor until the finished callback has run or the notice has
 * changed. Tests with the loopback printer take the real path down to the socket, while the
 * scripted ones fix the outcome. Answers to modal questions have to be queued before the print
 * that raises them.
 */
#include "admin/admin_fixture.h"

#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "printing/loopback_printer.h"
#include "printing/print_service.h"
#include "support/wait_for.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <future>
#include <stdexcept>

namespace {

// A printer that answers as told and notes where and how it was called.
class ScriptedPrinter : public ReceiptPrinter
{
public:
    using Answer = std::function<PrintOutcome(qint64 orderId, bool all)>;

    explicit ScriptedPrinter(Answer answer)
        : answer_(std::move(answer))
    { }

    // This and printKitchenCancels pass all = false, so the answer sees them just as it sees a
    // kitchen print of the new items.
    PrintOutcome printOrder(qint64 orderId) override { return call(orderId, false, false); }
    PrintOutcome printKitchen(qint64 orderId, bool all) override { return call(orderId, all, true); }
    PrintOutcome printKitchenCancels(qint64 orderId) override { return call(orderId, false, true); }
    // Bypasses call(), so a test print is neither counted nor handed to the scripted answer.
    PrintOutcome printTest(PrinterRole) override { return PrintOutcome::printed; }

    // Atomic because call() runs on a worker thread while the test body reads the results on the
    // UI thread.
    std::atomic<int> calls = 0;
    std::atomic<int> kitchenAllCalls = 0;
    std::atomic<bool> ranOnUiThread = false;

private:
    // Notes the call before asking for the answer, so a call whose answer throws or blocks has
    // been counted already.
    PrintOutcome call(qint64 orderId, bool all, bool kitchen)
    {
        ++calls;
        // Counts only reprints of the whole order; a kitchen ticket with all = false leaves this
        // at 0.
        if (kitchen && all)
            ++kitchenAllCalls;
        // The flag is set and not cleared again, so a single call on the UI thread is enough to
        // show up at the end of a test.
        if (QThread::currentThread() == qApp->thread())
            ranOnUiThread = true;
        return answer_(orderId, all);
    }

    // Runs on the thread that called the printer, so whatever it captures must be usable from
    // there.
    Answer answer_;
};

class PrintActionsTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::manager);
        window.resize(800, 600);
        // A child of the window and created before window.show(), so it becomes visible together
        // with it; Qt leaves children added later hidden. Visibility matters here, since a hidden
        // screen is not offered a reprint.
        screen = new QWidget(&window);
        window.show();
    }

    // Stores the settings of one printer role, with this machine as the host so that a
    // LoopbackPrinter can answer on the given port.
    void savePrinter(PrinterRole role, PrintMode mode, int port = 9100, bool autoPrint = false)
    {
        auto store = settings();
        PrinterSettings printer;
        printer.mode = mode;
        printer.host = QStringLiteral("127.0.0.1");
        printer.port = port;
        printer.autoPrint = autoPrint;
        // Captures copies, so the job keeps the store alive itself and refers to nothing in this
        // stack frame.
        onWorker([store, printer, role] { store->savePrinterSettings(printer, role); });
    }

    // An open order with one line of a new product.
    qint64 orderWithLine()
    {
        auto menu = services().stores()->menu();
        auto orders = services().stores()->orders();
        return onWorker([menu, orders] {
            const qint64 category = menu->addCategory(QStringLiteral("Cà phê"));
            const qint64 productId = menu->addProduct(category, QStringLiteral("Bạc xỉu"), 29000);
            // Filled by hand with the id, name and price just stored, as addItem takes a whole
            // product and not an id; this saves reading the row back.
            Product product;
            product.id = productId;
            product.categoryId = category;
            product.name = QStringLiteral("Bạc xỉu");
            product.priceVnd = 29000;
            const qint64 order = orders->createOrder();
            orders->addItem(order, product, std::nullopt);
            return order;
        });
    }

    // Puts the scripted printer in the place of the one in use, so it has to run before the print
    // under test. The shared pointer it returns lets the test read the counters while the services
    // use the same object; a second call swaps in a new printer with fresh counters.
    std::shared_ptr<ScriptedPrinter> useScripted(ScriptedPrinter::Answer answer)
    {
        auto printer = std::make_shared<ScriptedPrinter>(std::move(answer));
        setReceiptPrinter(services(), printer);
        return printer;
    }

    QString notice() { return noticeOf(window); }

    // Compares the whole text and returns the result of the wait, so the caller decides whether a
    // timeout ends the test.
    bool waitNotice(const QString &text)
    {
        return waitFor([&] { return notice() == text; });
    }

    QWidget window;
    // Owned by window. A test may delete it early, since Qt then takes it off its parent's list
    // and it is not deleted twice.
    QWidget *screen = nullptr;
};

TEST_F(PrintActionsTest, QuestionsFollowTheSavedSettingsAndAreFalseWhileLoading)
{
    savePrinter(PrinterRole::cashier, PrintMode::lan, 9100, true);
    PrinterSettingsWatch watch(services());
    // These three checks must follow the constructor directly: no event loop has run yet, so no
    // setting can have reached the watch.
    EXPECT_FALSE(printingEnabled(watch));
    EXPECT_FALSE(kitchenPrintingEnabled(watch));
    EXPECT_FALSE(autoPrintOn(watch));
    // Waits for both roles. The kitchen question is also false while loading, so checking it any
    // sooner would prove nothing about the saved setting.
    ASSERT_TRUE(waitFor([&] { return watch.cashier() && watch.kitchen(); }));
    EXPECT_TRUE(printingEnabled(watch));
    EXPECT_FALSE(kitchenPrintingEnabled(watch));
    EXPECT_TRUE(autoPrintOn(watch));

    // Auto-print stays stored, but a cashier printer that is off prints nothing by itself;
    // the kitchen printer's own auto-print flag never counts.
    savePrinter(PrinterRole::cashier, PrintMode::off, 9100, true);
    savePrinter(PrinterRole::kitchen, PrintMode::lan, 9100, true);
    // Both saved changes are awaited before the last check. With auto-print stored as true for
    // both roles, a false answer can then come only from the cashier printer being off.
    ASSERT_TRUE(waitFor([&] { return kitchenPrintingEnabled(watch); }));
    ASSERT_TRUE(waitFor([&] { return !printingEnabled(watch); }));
    EXPECT_FALSE(autoPrintOn(watch));
}

TEST_F(PrintActionsTest, SharedWatchReadsAgainWhenAsked)
{
    PrinterSettingsWatch &watch = printerSettingsWatch(services());
    // Asking twice with the same services gives the same object, so all who use the shared watch
    // see one state.
    EXPECT_EQ(&watch, &printerSettingsWatch(services()));
    ASSERT_TRUE(waitFor([&] { return watch.cashier().has_value(); }));
    int changes = 0;
    QObject::connect(&watch, &PrinterSettingsWatch::printersChanged, [&] { ++changes; });
    watch.invalidatePrinters();
    // Checked before any event loop runs, which is the moment a watch that dropped its values
    // would be empty.
    EXPECT_TRUE(watch.cashier().has_value()) << "the values read so far stay while re-reading";
    // A lower bound and not an exact count, so further signals do not fail the test.
    ASSERT_TRUE(waitFor([&] { return changes >= 2; }));
}

TEST_F(PrintActionsTest, ReceiptGoesToTheLoopbackPrinterOffTheUiThread)
{
    // Opened first, because its port has to go into the saved settings.
    LoopbackPrinter printer;
    savePrinter(PrinterRole::cashier, PrintMode::lan, printer.port());
    const qint64 order = orderWithLine();

    bool finished = false;
    printOrderWithFeedback(screen, services(), order, [&] { finished = true; });
    // Read straight after the call, with no wait: the progress notice is set by the call itself
    // and not by the job.
    EXPECT_EQ(notice(), QStringLiteral("Đang gửi lệnh in…"));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(notice(), QStringLiteral("Đã gửi lệnh in."));
    // The connection must have closed before the bytes are read, or only part of the receipt might
    // have arrived.
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    // The length is given explicitly and only the start is compared, so the layout of the receipt
    // may change without touching this test.
    EXPECT_TRUE(printer.received().startsWith(QByteArray("\x1B\x40", 2)));
}

TEST_F(PrintActionsTest, FailuresShowTheirOwnTextInPlaceOfProgress)
{
    const qint64 order = orderWithLine();
    // The cashier printer is off by default.
    bool finished = false;
    // The callback also runs when a print fails, so waiting for it works for success and failure
    // alike.
    printOrderWithFeedback(screen, services(), order, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(notice(), QStringLiteral("Chưa bật máy in. Vào Cài đặt → Máy in để cấu hình."));

    // Not an AppException: shown, not thrown into the event loop.
    useScripted([](qint64, bool) -> PrintOutcome { throw std::invalid_argument("Ảnh quá rộng"); });
    // Must be reset before each print, or the wait below would return at once on the value left by
    // the previous one.
    finished = false;
    printOrderWithFeedback(screen, services(), order, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(notice(), QStringLiteral("Ảnh quá rộng"));

    // A print called off in the print dialog is no success.
    useScripted([](qint64, bool) { return PrintOutcome::cancelled; });
    finished = false;
    printKitchenWithFeedback(screen, services(), order, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(notice(), QStringLiteral("Đã hủy lệnh in."));
}

TEST_F(PrintActionsTest, OutcomeIsReportedAfterTheScreenHasGone)
{
    auto release = std::make_shared<std::promise<void>>();
    // A shared_future, because the answer is stored in a std::function, which needs a copyable
    // callable; a plain std::future can only be moved.
    std::shared_future<void> released = release->get_future().share();
    auto printer = useScripted([released](qint64, bool) {
        // Holds the worker until the test lets go, so the print cannot end before the screen has
        // been deleted.
        released.wait();
        return PrintOutcome::printed;
    });
    printKitchenWithFeedback(screen, services(), 7);
    EXPECT_EQ(notice(), QStringLiteral("Đang gửi order tới bếp…"));
    // The order of steps is the point of the test: the progress notice is up, the screen goes, and
    // only then is the printer released.
    delete screen;
    screen = nullptr;
    release->set_value();
    // The notice is looked up through the window, which is still there after the screen has gone.
    EXPECT_TRUE(waitNotice(QStringLiteral("Đã gửi order tới bếp / pha chế.")));
    EXPECT_FALSE(printer->ranOnUiThread);
}

TEST_F(PrintActionsTest, NothingNewOffersTheWholeOrderAgain)
{
    const LabelSet labels = services().labels();
    // Throws for new items only and prints the whole order, so a first attempt leads to the
    // question and a yes then succeeds.
    auto printer = useScripted([labels](qint64, bool all) {
        if (!all)
            throw NothingNewForKitchen(labels);
        return PrintOutcome::printed;
    });
    const QString expectedBody = NothingNewForKitchen(labels).message()
        + QStringLiteral("\n\nIn lại toàn bộ order ra máy bếp?");

    // "Không" prints nothing more.
    QString title;
    QString body;
    // Queued before the print starts, as the question opens while the test is inside waitFor and
    // cannot act by itself.
    whenModalOpens([&](QDialog *dialog) {
        // The title is matched exactly and the body by a part of it; both are kept and compared
        // after the dialog has closed.
        const auto labelsShown = dialog->findChildren<QLabel *>();
        for (QLabel *label : labelsShown) {
            if (label->text() == QStringLiteral("Không có món mới"))
                title = label->text();
            if (label->text().contains(QStringLiteral("In lại toàn bộ")))
                body = label->text();
        }
        findButton(dialog, QStringLiteral("Không"))->click();
    });
    bool finished = false;
    printKitchenWithFeedback(screen, services(), 3, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(title, QStringLiteral("Không có món mới"));
    EXPECT_EQ(body, expectedBody);
    EXPECT_EQ(printer->kitchenAllCalls, 0);
    // After a no, the progress notice has been taken away and nothing has replaced it.
    EXPECT_TRUE(notice().isEmpty());

    // "In lại tất cả" prints the whole order again.
    whenModalOpens([](QDialog *dialog) { findButton(dialog, QStringLiteral("In lại tất cả"))->click(); });
    finished = false;
    printKitchenWithFeedback(screen, services(), 3, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(printer->kitchenAllCalls, 1);
    EXPECT_EQ(notice(), QStringLiteral("Đã in lại toàn bộ order."));

    // Escape counts as no; a screen no longer shown gets no offer at all.
    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    finished = false;
    printKitchenWithFeedback(screen, services(), 3, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // No answer is queued for this round, so a question that opened now would find nobody to close
    // it.
    screen->hide();
    finished = false;
    printKitchenWithFeedback(screen, services(), 3, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    // Still the one reprint from the second round: neither Escape nor the hidden screen added
    // another.
    EXPECT_EQ(printer->kitchenAllCalls, 1);
}

TEST_F(PrintActionsTest, RealKitchenTicketThenNothingNew)
{
    LoopbackPrinter printer;
    savePrinter(PrinterRole::kitchen, PrintMode::lan, printer.port());
    const qint64 order = orderWithLine();
    bool finished = false;
    printKitchenWithFeedback(screen, services(), order, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(notice(), QStringLiteral("Đã gửi order tới bếp / pha chế."));
    // Lets the first ticket finish, so that the connection count below cannot be mixed up with a
    // print still under way.
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));

    bool offered = false;
    whenModalOpens([&](QDialog *dialog) {
        offered = true;
        findButton(dialog, QStringLiteral("Không"))->click();
    });
    finished = false;
    printKitchenWithFeedback(screen, services(), order, false, [&] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(offered);
    // Still one connection: the second attempt found nothing new before it reached for the
    // printer.
    EXPECT_EQ(printer.connections(), 1);
}

TEST_F(PrintActionsTest, NoticeTextShowsTheTrimmedLineOrTakesNoSpace)
{
    // On the stack with screen as its parent: it is destroyed when the test ends, ahead of the
    // fixture's widgets, so the parent does not delete it again.
    ReceiptNoticeText text(services(), QMargins(0, 8, 0, 8), screen);
    ASSERT_TRUE(waitFor([&] { return text.isVisibleTo(screen); }));
    EXPECT_EQ(text.text(), ReceiptExtras::defaultNotice());

    auto store = settings();
    // Reads the stored extras, changes the notice alone and writes them back, so the other extras
    // keep their values.
    const auto saveNotice = [&](const QString &notice) {
        onWorker([store, notice] {
            ReceiptExtras extras = store->receiptExtras();
            extras.notice = notice;
            store->saveReceiptExtras(extras);
        });
    };
    // Blanks only: trimmed, nothing is left to show, so the label hides instead of leaving an
    // empty line.
    saveNotice(QStringLiteral("   "));
    ASSERT_TRUE(waitFor([&] { return !text.isVisibleTo(screen); }));
    saveNotice(QStringLiteral("  Xin giữ phiếu  "));
    printerSettingsWatch(services()).invalidateReceiptFooter();
    ASSERT_TRUE(waitFor([&] { return text.isVisibleTo(screen); }));
    EXPECT_EQ(text.text(), QStringLiteral("Xin giữ phiếu"));
}

} // namespace
