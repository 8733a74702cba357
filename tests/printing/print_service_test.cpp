/*
 * Runs PrintService from stored order to finished job and checks what is printed, under which
 * name, and which units are marked as sent to the kitchen. Most tests use a service whose
 * collaborators record the receipt or ticket, the width and the job instead of reaching a printer;
 * a test picks the printer settings, asks for a print, then compares the records with the order
 * lines. Planted failures, cancelled dialogs and edits during a send show that marking follows a
 * successful print. Two tests build the service with its standard collaborators, one of them
 * printing to a socket on this machine.
 */
#include "printing_fixture.h"

#include "loopback_printer.h"
#include "support/raster_jobs.h"
#include "support/wait_for.h"

#include "printing/esc_pos.h"
#include "printing/print_service.h"
#include "printing/raster_layout.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// A transport that keeps what it was given, and can fail or act while "printing".
class RecordingTransport : public PrinterTransport
{
public:
    // Shared by the test and the transports, so the records outlive any single transport, and a
    // hook or failure set by the test applies to the next send. An entry in `jobs` belongs to the
    // one at the same index in `endpoints`.
    struct Log
    {
        QList<QByteArray> jobs;
        QStringList endpoints;
        std::function<void()> duringSend;
        std::optional<QString> failWith;
    };
    RecordingTransport(std::shared_ptr<Log> log, QString endpoint)
        : log_(std::move(log))
        , endpoint_(std::move(endpoint))
    { }
    void send(const QByteArray &bytes) override
    {
        // The hook runs before the failure check, and both run before the job is recorded, so a
        // failed send leaves no entry in the log.
        if (log_->duringSend)
            log_->duringSend();
        if (log_->failWith)
            throw AppException(*log_->failWith);
        log_->jobs.append(bytes);
        log_->endpoints.append(endpoint_);
    }

private:
    std::shared_ptr<Log> log_;
    QString endpoint_;
};

// What one call of the system print collaborator was given. An empty printerName stands for the
// path through the print dialog.
struct SystemJob
{
    QString title;
    QString jobName;
    QString printerName;
};

// Holds the service under test along with everything its collaborators record. Members are built
// in the order they are declared and `service` takes programSettings and parts(), so it has to
// stay the last one.
class PrintServiceTest : public ShopFixture
{
protected:
    PrintServiceTest()
    {
        log->failWith.reset();
    }

    // Starts from the standard collaborators and replaces those that would reach a printer or that
    // a test wants to watch. The lambdas keep `this`, so the service must not outlive the fixture.
    PrintCollaborators parts()
    {
        PrintCollaborators p = PrintCollaborators::standard();
        // The real renderer still does the drawing, so a test can render the recorded data again
        // and compare it with the job dot for dot.
        p.rasterizer = [this](const ReceiptData &data, int width) {
            receipts.append(data);
            widths.append(width);
            return renderReceiptBitmap(data, width);
        };
        p.kitchenRasterizer = [this](const KitchenTicket &ticket, int width) {
            tickets.append(ticket);
            widths.append(width);
            return renderKitchenBitmap(ticket, width);
        };
        // The host is only written down and never looked up, which is why the tests can use a
        // made-up name.
        p.transportFactory = [this](const QString &host, int port) -> std::unique_ptr<PrinterTransport> {
            return std::make_unique<RecordingTransport>(log, host + u":"_s + QString::number(port));
        };
        // Returns whatever outcome the test has set, which lets it play a user who cancels the
        // dialog.
        p.systemPrint = [this](const RollPage &page, const QString &jobName, const QString &printer) {
            systemJobs.append({page.title, jobName, printer});
            return systemOutcome;
        };
        // Print requests may come from several threads, so their database steps take turns here. A
        // step must not start another one from inside itself: a std::mutex cannot be locked twice
        // by the same thread.
        p.onDatabase = [this](const std::function<void()> &step) {
            std::lock_guard lock(databaseMutex);
            step();
        };
        return p;
    }

    // The service is built before a test chooses its printer, so these settings count only because
    // they are read at the time of each print.
    void lanPrinter(PrinterRole role, int paper = 58)
    {
        setPrinter(role, {.mode = PrintMode::lan, .host = u"printer-1"_s, .port = 9100, .paperMm = paper});
    }
    void systemPrinter(PrinterRole role, const QString &name = {})
    {
        setPrinter(role, {.mode = PrintMode::windows, .windowsPrinter = name});
    }
    // Units marked as sent, in line order. For the sample order that is lattes, then bread: {0, 0}
    // means nothing was sent and {2, 1} means everything was.
    QList<qint64> sentCounts(qint64 orderId)
    {
        QList<qint64> counts;
        for (const OrderItem &line : lines(orderId))
            counts << line.kitchenSentQty;
        return counts;
    }

    std::shared_ptr<RecordingTransport::Log> log = std::make_shared<RecordingTransport::Log>();
    QList<ReceiptData> receipts;
    QList<KitchenTicket> tickets;
    QList<int> widths;
    QList<SystemJob> systemJobs;
    PrintOutcome systemOutcome = PrintOutcome::printed;
    std::mutex databaseMutex;
    SettingsRepository programSettings {StoreContext::internal(db.db(), clock.clock())};
    PrintService service {db.db(), programSettings, clock.clock(), parts()};
};

} // namespace

TEST_F(PrintServiceTest, APrinterThatIsOffIsRefusedBeforeAnythingIsRead)
{
    // No such order: reading it would fail with another error.
    EXPECT_EQ(refusalOf([&] { service.printOrder(999); }),
        u"Chưa bật máy in. Vào Cài đặt → Máy in để cấu hình."_s);
    EXPECT_EQ(refusalOf([&] { service.printKitchen(999, false); }),
        u"Chưa bật máy in bếp. Vào Cài đặt → Máy in → Bếp / pha chế để cấu hình."_s);
    EXPECT_EQ(refusalOf([&] { service.printTest(PrinterRole::kitchen); }),
        u"Chưa bật máy in bếp. Vào Cài đặt → Máy in → Bếp / pha chế để cấu hình."_s);
    EXPECT_TRUE(log->jobs.isEmpty());
}

TEST_F(PrintServiceTest, ReceiptJobsNamesAndWidths)
{
    const qint64 id = sampleOrder();
    // The job name carries the plain code, #12, while the page title carries the full number with
    // date and padding, #20261213-012.
    updateOrder(id, {.code = qint64(12)});
    systemPrinter(PrinterRole::cashier, u"Máy in quầy"_s);
    EXPECT_EQ(service.printOrder(id), PrintOutcome::printed);
    // Payment changes the wording of the next print from a provisional bill to a final one; the
    // 200000 given is checked at the end.
    orders.pay(id, orders.getOrder(id).order.totalVnd, PaymentMethod::cash, 200000);
    service.printOrder(id);
    ASSERT_EQ(systemJobs.size(), 2);
    EXPECT_EQ(systemJobs[0].jobName, u"Phiếu tạm tính #12"_s);
    EXPECT_EQ(systemJobs[0].title, u"Phiếu tạm tính #20261213-012"_s);
    EXPECT_EQ(systemJobs[0].printerName, u"Máy in quầy"_s);
    EXPECT_EQ(systemJobs[1].jobName, u"Phiếu tính tiền #12"_s);

    // A network printer gets one raster job as wide as its paper; 79 reads as 58.
    for (const auto &[paper, dots] : {std::pair {80, 576}, {58, 384}}) {
        lanPrinter(PrinterRole::cashier, paper);
        service.printOrder(id);
        EXPECT_EQ(widths.last(), dots);
        const MonoBitmap printed = decodeRasterJob(log->jobs.last());
        EXPECT_EQ(printed.widthDots, dots);
        // Decoding the sent bytes and rendering the recorded data again must give the same
        // picture, so no row or dot was lost on the way.
        EXPECT_EQ(printed, renderReceiptBitmap(receipts.last(), dots));
    }
    // Writes the setting straight into its table, so the service meets a stored width that is
    // neither 58 nor 80. Taken as 80 it would give 576 dots.
    db->appSettings().insertOnConflictUpdate(
        AppSettingsCompanion::insert({.key = u"print_paper"_s, .value = u"79"_s}));
    service.printOrder(id);
    EXPECT_EQ(widths.last(), 384);
    EXPECT_EQ(log->endpoints.last(), u"printer-1:9100"_s);
    EXPECT_EQ(receipts.last().placeText(), u"Bàn: 5"_s);
    EXPECT_EQ(receipts.last().cashGiven, 200000);
}

TEST_F(PrintServiceTest, KitchenTicketsMarkSentOnlyAfterTheyPrinted)
{
    lanPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    updateOrder(id, {.code = qint64(7)});

    // A failed send leaves everything pending; the retry prints the same lines.
    log->failWith = u"Máy in printer-1:9100 không phản hồi (quá thời gian chờ)."_s;
    EXPECT_EQ(refusalOf([&] { service.printKitchen(id, false); }), *log->failWith);
    EXPECT_EQ(sentCounts(id), (QList<qint64> {0, 0}));
    log->failWith.reset();

    // The retry goes to the system printer, so the transport's log stays empty and can prove below
    // that the third request sent nothing.
    systemPrinter(PrinterRole::kitchen);
    service.printKitchen(id, false);
    EXPECT_EQ(systemJobs.last().jobName, u"Order bếp #7"_s);
    EXPECT_EQ(sentCounts(id), (QList<qint64> {2, 1}));

    lanPrinter(PrinterRole::kitchen);
    // "Nothing new" has an exception type of its own, so a caller can tell it from a printer that
    // failed.
    try {
        service.printKitchen(id, false);
        ADD_FAILURE() << "printed again";
    } catch (const NothingNewForKitchen &) {
    }
    EXPECT_TRUE(log->jobs.isEmpty());

    // All units sent so far are marked, so the supplement must hold this one bread and none of the
    // earlier lines.
    orders.addItem(id, product(breadId), std::nullopt);
    service.printKitchen(id, false);
    EXPECT_TRUE(tickets.last().supplement);
    ASSERT_EQ(tickets.last().items.size(), 1);
    EXPECT_EQ(tickets.last().items[0].name, u"Bánh mì"_s);
    EXPECT_EQ(tickets.last().items[0].qty, 1);
    EXPECT_EQ(decodeRasterJob(log->jobs.last()), renderKitchenBitmap(tickets.last(), 384));

    systemPrinter(PrinterRole::kitchen);
    // With `true` the whole order is printed again, although nothing is pending, and the job name
    // says that it is a reprint.
    service.printKitchen(id, true);
    EXPECT_EQ(systemJobs.last().jobName, u"Order bếp (in lại) #7"_s);
    EXPECT_EQ(systemJobs.last().title, u"Order pha chế #20261213-007"_s);
}

TEST_F(PrintServiceTest, SupplementJobNameAndFirstReprint)
{
    systemPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    service.printKitchen(id, true); // nothing sent before: named as a first ticket
    EXPECT_EQ(systemJobs.last().jobName, u"Order bếp #1"_s);
    EXPECT_EQ(sentCounts(id), (QList<qint64> {2, 1}));
    // Latte goes from 2 sent to 3 ordered. One unit is new on an order that already had a ticket,
    // hence the supplement name.
    orders.setItemQuantity(lines(id)[0].id, 3);
    service.printKitchen(id, false);
    EXPECT_EQ(systemJobs.last().jobName, u"Order bổ sung #1"_s);
}

TEST_F(PrintServiceTest, ACancelledDialogMarksNothing)
{
    systemPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    systemOutcome = PrintOutcome::cancelled;
    // A cancelled dialog is a normal return value, not an exception, so the marking has to depend
    // on the outcome as well.
    EXPECT_EQ(service.printKitchen(id, false), PrintOutcome::cancelled);
    EXPECT_EQ(systemJobs.last().printerName, QString()); // the dialog path
    EXPECT_EQ(sentCounts(id), (QList<qint64> {0, 0}));
    EXPECT_EQ(PrintService::cancelledNotice(), u"Đã hủy lệnh in."_s);
}

TEST_F(PrintServiceTest, UnitsAddedWhileTheTicketPrintsStayPending)
{
    lanPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    const qint64 latteLine = lines(id)[0].id;
    log->duringSend = [&] {
        log->duringSend = {};
        // The order changes after the ticket was drawn up with 2 lattes but before its units are
        // marked.
        orders.setItemQuantity(latteLine, 3);
    };
    service.printKitchen(id, false);
    // The marks follow the ticket, not the order as it is now. Marking 3 lattes would lose the
    // third one, which the kitchen has never seen.
    EXPECT_EQ(sentCounts(id), (QList<qint64> {2, 1}));
    service.printKitchen(id, false);
    ASSERT_EQ(tickets.last().items.size(), 1);
    EXPECT_EQ(tickets.last().items[0].qty, 1);
    EXPECT_TRUE(tickets.last().items[0].added);
}

TEST_F(PrintServiceTest, OrdersWithoutLines)
{
    lanPrinter(PrinterRole::kitchen);
    const qint64 empty = orders.createOrder();
    for (bool all : {false, true})
        EXPECT_EQ(refusalOf([&] { service.printKitchen(empty, all); }),
            u"Đơn chưa có món nào để in order."_s);

    // Every line taken back after a ticket: the cancellations still print, once.
    const qint64 id = sampleOrder();
    service.printKitchen(id, false);
    // The loop runs over a list read before the first change, so taking lines back does not
    // disturb it.
    for (const OrderItem &line : lines(id))
        orders.setItemQuantity(line.id, 0);
    EXPECT_EQ(service.printKitchen(id, false), PrintOutcome::printed);
    ASSERT_EQ(tickets.last().items.size(), 2);
    EXPECT_TRUE(tickets.last().items[0].cancelled);
    // Both lines are on the ticket as cancellations, and those add nothing to the quantity.
    EXPECT_EQ(tickets.last().totalQuantity(), 0);
    // With no lines left and the cancellations already printed, the order is refused with the same
    // sentence as one that never had a line.
    EXPECT_EQ(refusalOf([&] { service.printKitchen(id, false); }),
        u"Đơn chưa có món nào để in order."_s);
}

// A ticket of take-backs carries them alone, whatever the order's status: units never sent stay
// pending, and a failed print leaves the take-backs unprinted.
TEST_F(PrintServiceTest, TakeBackTicketsCarryOnlyTheTakeBacks)
{
    lanPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    const auto expectNothingNew = [&] {
        try {
            service.printKitchenCancels(id);
            ADD_FAILURE() << "printed with no take-back waiting";
        } catch (const NothingNewForKitchen &) { }
    };
    // Nothing has been sent yet, so there is nothing to take back, even though the order has lines
    // waiting.
    expectNothingNew();
    service.printKitchen(id, false);
    const QList<OrderItem> sent = lines(id);
    orders.setItemQuantity(sent[0].id, 1); // one latte taken back
    orders.setItemQuantity(sent[1].id, 3); // two more breads, not sent
    // Paying changes the order's status, and the take-back must still print afterwards.
    orders.pay(id, orders.getOrder(id).order.totalVnd, PaymentMethod::cash, 500000);

    log->failWith = u"Máy in printer-1:9100 không phản hồi (quá thời gian chờ)."_s;
    EXPECT_EQ(refusalOf([&] { service.printKitchenCancels(id); }), *log->failWith);
    log->failWith.reset();
    EXPECT_EQ(orders.kitchenDelta(id).cancels.size(), 1);

    EXPECT_EQ(service.printKitchenCancels(id), PrintOutcome::printed);
    ASSERT_EQ(tickets.last().items.size(), 1);
    EXPECT_TRUE(tickets.last().items[0].cancelled);
    EXPECT_EQ(tickets.last().items[0].qty, 1);
    EXPECT_TRUE(tickets.last().supplement);
    EXPECT_EQ(decodeRasterJob(log->jobs.last()), renderKitchenBitmap(tickets.last(), 384));
    // Latte drops from 2 sent to the 1 still ordered. Bread stays at 1 sent out of 3 ordered, so
    // its two new units remain pending.
    EXPECT_EQ(sentCounts(id), (QList<qint64> {1, 1}));
    EXPECT_TRUE(orders.kitchenDelta(id).cancels.isEmpty());
    expectNothingNew();
}

TEST_F(PrintServiceTest, KitchenRequestsForOneOrderRunOneAfterTheOther)
{
    lanPrinter(PrinterRole::kitchen);
    const qint64 id = sampleOrder();
    std::atomic<int> inside = 0;
    std::atomic<int> most = 0;
    // Counts how many sends are running at once and keeps the highest number seen. The pause holds
    // each send open long enough for another thread to overlap if nothing held it back.
    log->duringSend = [&] {
        most = std::max(most.load(), ++inside);
        QThread::msleep(150);
        --inside;
    };
    std::atomic<int> nothingNew = 0;
    QList<QThread *> threads;
    for (int i = 0; i < 3; ++i)
        threads << QThread::create([&] {
            try {
                service.printKitchen(id, false);
            } catch (const NothingNewForKitchen &) {
                ++nothingNew;
            }
        });
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(most, 1);
    EXPECT_EQ(log->jobs.size(), 1);
    // The two requests that waited read the order after the first had marked it, so they find
    // nothing left. Had they worked out their tickets before waiting, the same lines would have
    // printed three times.
    EXPECT_EQ(nothingNew, 2);
}

TEST_F(PrintServiceTest, BluetoothNeverPrintsAndMarksNothing)
{
    // An address is filled in, so the refusal comes from the mode itself and not from a missing
    // setting.
    setPrinter(PrinterRole::kitchen, {.mode = PrintMode::bluetooth, .bluetoothAddress = u"aa:bb:cc:dd:ee:ff"_s});
    const qint64 id = sampleOrder();
    EXPECT_EQ(refusalOf([&] { service.printKitchen(id, false); }),
        u"Thiết bị này không hỗ trợ in qua Bluetooth."_s);
    EXPECT_EQ(sentCounts(id), (QList<qint64> {0, 0}));
}

TEST_F(PrintServiceTest, TestPages)
{
    systemPrinter(PrinterRole::cashier);
    systemPrinter(PrinterRole::kitchen);
    service.printTest(PrinterRole::cashier);
    service.printTest(PrinterRole::kitchen);
    ASSERT_EQ(systemJobs.size(), 2);
    EXPECT_EQ(systemJobs[0].jobName, u"In thử Korvane"_s);
    EXPECT_EQ(systemJobs[0].title, u"Phiếu tạm tính #IN-THU"_s);
    EXPECT_EQ(systemJobs[1].jobName, u"In thử order bếp"_s);
}

TEST_F(PrintServiceTest, AMissingSystemPrinterIsRefusedWithoutADialog)
{
    // The program's own system print path; this machine's print system has no such printer.
    PrintCollaborators standard = PrintCollaborators::standard();
    PrintService real(db.db(), programSettings, clock.clock(), standard);
    systemPrinter(PrinterRole::cashier, u"Máy in đã gỡ"_s);
    EXPECT_EQ(refusalOf([&] { real.printTest(PrinterRole::cashier); }),
        u"Không tìm thấy máy in của máy này đã chọn. Kiểm tra máy in đã bật và đã cài driver."_s);
}

TEST_F(PrintServiceTest, ANetworkPrinterGetsOneRasterJobPerPrint)
{
    LoopbackPrinter printer;
    const qint64 id = sampleOrder();
    for (PrinterRole role : {PrinterRole::cashier, PrinterRole::kitchen})
        setPrinter(role, {.mode = PrintMode::lan, .host = u"127.0.0.1"_s, .port = printer.port(), .paperMm = 80});
    const ShopProfileData shop = db->shopProfile().select().getSingle();
    const MonoBitmap receipt = renderReceiptBitmap(ReceiptData::fromOrder(withItems(id),
        settings.receiptExtras(), settings.labels(), shop, placeLabel(order(id), menu.tableLabels())), 576);
    // The expected ticket has to be rendered before printing: a successful print marks the units
    // as sent and would leave this delta empty.
    const MonoBitmap ticket = renderKitchenBitmap(KitchenTicket::fromDelta(withItems(id),
        orders.kitchenDelta(id), menu.tableLabels(), clock.now(), settings.labels()), 576);

    PrintService real(db.db(), programSettings, clock.clock());
    real.printOrder(id);
    // Each print closes its connection, so the count of closed ones shows that the job has arrived
    // in full. Reading earlier could catch half a job.
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    const QByteArray receiptJob = printer.received();
    real.printKitchen(id, false);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 2; }));
    // The printer keeps one running buffer, so the ticket is whatever follows the receipt's bytes.
    const QByteArray ticketJob = printer.received().mid(receiptJob.size());
    EXPECT_EQ(printer.connections(), 2);

    for (const auto &[job, expected] : {std::pair {receiptJob, receipt}, {ticketJob, ticket}}) {
        // ESC @ and ESC a 0 open a job, and ESC d 3 with GS V 66 0 feed and cut at its end; the
        // raster bands lie in between.
        EXPECT_TRUE(job.startsWith(QByteArray("\x1B\x40\x1B\x61\x00", 5)));
        EXPECT_TRUE(job.endsWith(QByteArray("\x1B\x64\x03\x1D\x56\x42\x00", 7)));
        const MonoBitmap printed = decodeRasterJob(job);
        EXPECT_EQ(printed.widthDots, 576);
        EXPECT_EQ(printed.heightDots, expected.heightDots);
        EXPECT_TRUE(printed == expected);
        // Two blank pictures would also be equal, so this makes sure that something was really
        // drawn.
        EXPECT_GT(blackDots(printed), 1000);
    }
    EXPECT_EQ(sentCounts(id), (QList<qint64> {2, 1}));
}
