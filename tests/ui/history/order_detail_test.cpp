/*
 * Opens the detail dialog of orders kept in the real store and checks what it shows and what its
 * buttons do: voiding, reprinting a receipt and telling the kitchen of take-backs. A test signs
 * someone in, prepares its orders on the database worker, then opens the dialog through a shared
 * helper that waits for the first load. Void prompts run a loop inside the button's click, so
 * their answers are scheduled before the click. Printing and reloading end later, so tests poll
 * for their visible result. Two fake printers replace the real one where only the calls or a
 * failure matter, while the kitchen ticket test decodes the bytes that arrive over a loopback
 * connection.
 */
#include "history/sales_records_fixture.h"

#include "domain/app_exception.h"
#include "domain/money.h"
#include "features/history/history_model.h"
#include "features/history/history_page.h"
#include "features/history/order_detail_dialog.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "printing/loopback_printer.h"
#include "printing/print_service.h"
#include "printing/raster_layout.h"
#include "support/raster_jobs.h"
#include "ui/async_body.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <future>

namespace {

// A receipt printer that notes which orders it printed.
class NotingPrinter : public ReceiptPrinter
{
public:
    // Appends in call order, so a test can check both which orders were printed and in what
    // sequence.
    PrintOutcome printOrder(qint64 orderId) override
    {
        printed.append(orderId);
        return PrintOutcome::printed;
    }
    PrintOutcome printKitchen(qint64, bool) override { return PrintOutcome::printed; }
    PrintOutcome printKitchenCancels(qint64) override { return PrintOutcome::printed; }
    PrintOutcome printTest(PrinterRole) override { return PrintOutcome::printed; }

    QList<qint64> printed; // written on the background lane, read after the notice
};

// A kitchen printer that answers once released, refusing as one switched off does.
class HeldKitchenPrinter : public ReceiptPrinter
{
public:
    // Takes a shared future because its wait may be repeated: the kitchen calls of this printer
    // all block on the same release, whichever comes first.
    explicit HeldKitchenPrinter(std::shared_future<void> released)
        : released_(std::move(released))
    { }

    static QString refusal() { return QStringLiteral("Không kết nối được máy in 127.0.0.1:9100."); }

    PrintOutcome printOrder(qint64) override { return PrintOutcome::printed; }
    PrintOutcome printKitchen(qint64, bool) override { return held(); }
    PrintOutcome printKitchenCancels(qint64) override { return held(); }
    PrintOutcome printTest(PrinterRole) override { return PrintOutcome::printed; }

    // Atomic because the thread that prints raises it while the test's thread polls it.
    std::atomic<int> asked = 0;

private:
    // Counts the call before blocking, so a test that sees `asked` rise knows a send is under way
    // and unanswered. It ends by throwing, so there is no outcome to return, and the caller gets
    // the refusal text as the exception's message.
    PrintOutcome held()
    {
        ++asked;
        released_.wait();
        throw AppException(refusal());
    }

    std::shared_future<void> released_;
};

// Gives the tests one visible main window to open details over, plus helpers that read stock
// records on the database worker.
class OrderDetailTest : public SalesRecordsFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since it prepares the services that the dialogs opened later rely
        // on.
        SalesRecordsFixture::SetUp();
        screen.resize(800, 600);
        screen.show();
    }

    // The detail of `orderId`, shown without a loop of its own and read once.
    std::unique_ptr<OrderDetailDialog> detail(qint64 orderId, const QString &place = QStringLiteral("Mang đi"))
    {
        // The dialog has `screen` as parent but belongs to the returned pointer. A test's local
        // pointer is destroyed before the fixture's window, and a deleted child leaves its
        // parent's list, so it is not deleted twice.
        auto dialog = std::make_unique<OrderDetailDialog>(&screen, services(), orderId, place);
        // Set before show(), because Qt does not apply a modality change to a window that is
        // already visible.
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        // Loading also ends when the order cannot be read, so callers must still check order() or
        // the error state. EXPECT is used because an ASSERT cannot return from a function that has
        // a result.
        EXPECT_TRUE(waitFor([&] { return !dialog->isLoading(); }));
        QCoreApplication::processEvents();
        return dialog;
    }
    // Waits until the shown order has `status`.
    static bool reachesStatus(const OrderDetailDialog &dialog, OrderStatus status)
    {
        // Tests order() before reading through it, since it is empty until a read succeeds.
        // Waiting for loading to end as well keeps the rows from being checked halfway through a
        // refresh.
        return waitFor([&] { return dialog.order() && dialog.order()->order.status == status && !dialog.isLoading(); });
    }
    // Counts over the whole table and not for one order, so expected numbers add up across the
    // orders of a test.
    qint64 stockMovements(StockKind kind)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, kind] {
            const SqlResult result = db.select(
                QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE kind = ?1"), {qint64(kind)});
            // COUNT(*) gives one row even when nothing matches, so first() has a row to read and
            // the result is then 0.
            return std::get<qint64>(result.rows.first().first());
        });
    }
    // Stock tracking from today and a recipe for `item`, so its sale takes stock.
    void trackStockOf(const Product &item)
    {
        // Has to run before the orders are paid, as a sale takes stock only once tracking has
        // started and a recipe exists. The recipe uses 18 g for each unit sold.
        auto store = inventory();
        const QDateTime now = services().clock()();
        onWorker([store, item, now] {
            const qint64 beans = store->addIngredient(QStringLiteral("Hạt cà phê"), QStringLiteral("g"), 0);
            store->setRecipe(item.id, {{.ingredientId = beans, .qty = 18}});
            store->setStartDate(now);
        });
    }

    // Parent of the details, and the window where a notice must appear when the detail that caused
    // it is gone.
    QWidget screen;
};

} // namespace

TEST_F(OrderDetailTest, ACashOrderShowsItsLinesTotalsAndChange)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    const ProductOption large = option(coffee, QStringLiteral("Size L"), 10'000);
    // Two plain units and one with the option: 2 × 40.000 + (40.000 + 10.000) = 130.000.
    const qint64 id = openOrder(coffee, 2, {}, large);
    // 130.000 less 10% leaves 117.000; the fixed 200.000 is capped to it.
    discount(id, 200'000, 10);
    // The total is 0 after the discounts, so 0 in cash covers it and the change is 0 too.
    pay(id, PaymentMethod::cash, 0);

    auto dialog = detail(id);
    ASSERT_TRUE(dialog->order());
    // Units of the same product without an option share one line with a quantity, while the option
    // puts its unit on a line of its own.
    EXPECT_EQ(dialog->lineTexts(),
        (QStringList {QStringLiteral("2 × Cà phê"), QStringLiteral("1 × Cà phê (Size L)")}));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Tạm tính")), money(130'000));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Giảm")), QStringLiteral("10%"));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Giảm thêm")), money(200'000)) << "as entered";
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Tổng cộng")), money(0));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Thanh toán")), QStringLiteral("Tiền mặt"));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Khách đưa")), money(0));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Tiền thối")), money(0));
    // An absent row reads as nullopt, which differs from a row that shows a zero amount such as
    // the change above.
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Lý do hủy")), std::nullopt);

    QStringList texts;
    // findChildren searches the whole tree below the content, so labels inside nested layouts and
    // widgets are found as well.
    for (const QLabel *label : dialog->content()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("#1 · Mang đi")));
    EXPECT_TRUE(texts.filter(QStringLiteral(" · Đã thanh toán")).size() == 1);
    EXPECT_TRUE(texts.filter(QStringLiteral("Thanh toán lúc ")).size() == 1);
}

TEST_F(OrderDetailTest, ACardOrderShowsItsLabelAndNoCashRows)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    const qint64 id = openOrder(coffee);
    // Cash is passed on purpose with a card payment: it must not produce cash rows below. The
    // spaces around and inside the label must come back trimmed and reduced to single ones.
    pay(id, PaymentMethod::card, 100'000, QStringLiteral(" Visa  9876 "));
    auto dialog = detail(id);
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Thanh toán")), QStringLiteral("Thẻ (POS) (Visa 9876)"));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Khách đưa")), std::nullopt);
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Tiền thối")), std::nullopt);
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Giảm")), std::nullopt);
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Giảm thêm")), std::nullopt);
}

TEST_F(OrderDetailTest, OnlyPaidOrdersOfferTheVoidAndOnlyToRolesThatMayVoidThem)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    const qint64 open = openOrder(coffee);
    const qint64 paid = openOrder(coffee);
    pay(paid, PaymentMethod::transfer);
    const qint64 voided = openOrder(coffee);
    voidOrder(voided, QStringLiteral("Nhầm"));
    // The dialog is a temporary that dies at the end of this statement, so its button may be
    // compared with null here but not kept.
    EXPECT_EQ(detail(open)->voidButton(), nullptr);
    EXPECT_NE(detail(paid)->voidButton(), nullptr);
    auto gone = detail(voided);
    EXPECT_EQ(gone->voidButton(), nullptr);
    EXPECT_EQ(gone->rowValue(QStringLiteral("Lý do hủy")), QStringLiteral("Nhầm"));

    // The orders above were made by the manager, so after this switch `paid` is someone else's
    // order for the cashier.
    switchTo(QStringLiteral("Lan"), StaffRole::cashier);
    const qint64 mine = openOrder(coffee);
    pay(mine, PaymentMethod::cash);
    auto cashiers = detail(mine);
    // Makes sure the order was loaded, because a failed load also leaves the void button out and
    // would make the next check pass for the wrong reason.
    ASSERT_TRUE(cashiers->order());
    EXPECT_EQ(cashiers->voidButton(), nullptr);
    EXPECT_NE(cashiers->closeButton(), nullptr);
    // Another person's order is refused to a cashier, and shows as a load error.
    auto others = detail(paid);
    EXPECT_EQ(others->content()->state(), AsyncBody::State::error);
    EXPECT_EQ(others->content()->errorText(),
        QStringLiteral("Lỗi: Bạn không có quyền thực hiện thao tác này."));
}

TEST_F(OrderDetailTest, AManagerVoidsAPaidOrderThatTookNoStockWithoutTheStockQuestion)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    const qint64 id = openOrder(coffee);
    pay(id, PaymentMethod::cash, 50'000);
    // The history page is open before the void, so the check at the end proves that it refreshes
    // without being reopened.
    HistoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.model()->rowCount() == 1; }));

    auto dialog = detail(id);
    // Dismissing the reason voids nothing.
    answerPrompt(std::nullopt);
    // The click returns only after the prompt has closed, so the answer had to be scheduled above;
    // afterwards nobody would be there to dismiss it.
    dialog->voidButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(id).status, OrderStatus::paid);

    // A blank reason is the store's refusal, shown under the field of the prompt, which stays.
    QString kept;
    // Filled by the callback while the click below is still running, so both strings can be
    // checked as soon as it returns.
    QString refusal;
    refusePrompt(QStringLiteral("   "), [&](const QString &text, const QString &sentence) {
        kept = text;
        refusal = sentence;
    });
    dialog->voidButton()->click();
    EXPECT_EQ(refusal, QStringLiteral("Cần nhập lý do hủy."));
    EXPECT_EQ(kept, QStringLiteral("   "));
    EXPECT_EQ(stored(id).status, OrderStatus::paid);

    answerPrompt(QStringLiteral("Khách trả lại"));
    dialog->voidButton()->click();
    ASSERT_TRUE(reachesStatus(*dialog, OrderStatus::voided));
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Lý do hủy")), QStringLiteral("Khách trả lại"));
    EXPECT_EQ(dialog->voidButton(), nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    // The payment stays on record.
    EXPECT_EQ(dialog->rowValue(QStringLiteral("Khách đưa")), money(50'000));
    // The name is read from the stored order, so the void is tied to the person signed in and not
    // just to what the dialog displays.
    EXPECT_EQ(stored(id).voidedByName, me.displayName);
    // The history behind it shows the void.
    ASSERT_TRUE(waitFor([&] {
        return OrderStatus(page.model()->index(0).data(HistoryModel::statusRole).toInt())
            == OrderStatus::voided;
    }));
    // Three tries were made, and only the one that went through may leave an audit entry.
    EXPECT_EQ(auditCount(QStringLiteral("order_voided")), 1);
}

TEST_F(OrderDetailTest, ASaleThatTookStockAsksWhetherItGoesBackOrIsWrittenOff)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    trackStockOf(coffee);
    const qint64 first = openOrder(coffee);
    pay(first, PaymentMethod::cash);
    const qint64 second = openOrder(coffee);
    pay(second, PaymentMethod::cash);
    // Both sales must have taken stock, otherwise the void would go through without the question
    // this test is about.
    ASSERT_EQ(stockMovements(StockKind::sale), 2);

    QStringList entries;
    QString title;
    QString kept;
    // Starts as a dash so that the empty string expected later proves the callback ran and found
    // no error under the field.
    QString refusal = QStringLiteral("-");
    auto dialog = detail(first);
    // This answer and the one for the chooser wait at the same time. They do not disturb each
    // other, since each acts only on a dialog with its own object name.
    answerPrompt(QStringLiteral("Pha nhầm"));
    whenDialogOpens(QStringLiteral("stockOnVoidChooser"), [&](QDialog *chooser) {
        title = chooser->windowTitle();
        for (QPushButton *button : chooser->findChildren<QPushButton *>())
            entries << button->text();
        // The prompt's closing is scheduled only from here. Scheduled before the click, it would
        // have caught the prompt on its first showing, ahead of the question.
        chooser->reject();
        // Dismissing the question leaves the reason's prompt as it was.
        closePromptWhenBack([&](const QString &text, const QString &sentence) {
            kept = text;
            refusal = sentence;
        });
    });
    dialog->voidButton()->click();
    ASSERT_TRUE(waitFor([&] { return !entries.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kept, QStringLiteral("Pha nhầm"));
    EXPECT_EQ(refusal, QString());
    // The wording for ingredients and products comes from the configured labels, so the expected
    // texts are built from the same set.
    const LabelSet words = services().labels();
    EXPECT_EQ(title, words.ingredient() + QStringLiteral(" của đơn này"));
    // The order matters below: entry 0 puts the ingredients back, entry 1 writes them off, entry 2
    // cancels.
    EXPECT_EQ(entries,
        (QStringList {QStringLiteral("Hoàn ") + words.ingredientLc() + QStringLiteral(" vào kho (")
                + words.lc(LabelKey::product) + QStringLiteral(" chưa pha / còn dùng được)"),
            QStringLiteral("Ghi hủy kho (") + words.lc(LabelKey::product) + QStringLiteral(" đã pha, ")
                + words.ingredientLc() + QStringLiteral(" mất)"),
            QStringLiteral("Hủy")}));
    EXPECT_EQ(stored(first).status, OrderStatus::paid) << "dismissing voids nothing";

    answerPrompt(QStringLiteral("Pha nhầm"));
    // The button is found by the text collected on the first showing, copied into the callback,
    // which runs later.
    whenDialogOpens(QStringLiteral("stockOnVoidChooser"), [waste = entries.at(1)](QDialog *chooser) {
        findButton(chooser, waste)->click();
    });
    dialog->voidButton()->click();
    ASSERT_TRUE(reachesStatus(*dialog, OrderStatus::voided));
    // Writing off is recorded in two steps: the sale's stock is returned, then taken out again as
    // waste, so each kind rises by one.
    EXPECT_EQ(stockMovements(StockKind::saleReturn), 1);
    EXPECT_EQ(stockMovements(StockKind::waste), 1);

    // Restocked, the second order gives its ingredients back and writes nothing off.
    auto again = detail(second);
    answerPrompt(QStringLiteral("Khách hủy"));
    whenDialogOpens(QStringLiteral("stockOnVoidChooser"), [restock = entries.at(0)](QDialog *chooser) {
        findButton(chooser, restock)->click();
    });
    again->voidButton()->click();
    ASSERT_TRUE(reachesStatus(*again, OrderStatus::voided));
    // Restocking adds only a return: returns go from 1 to 2 while waste stays at 1.
    EXPECT_EQ(stockMovements(StockKind::saleReturn), 2);
    EXPECT_EQ(stockMovements(StockKind::waste), 1);
}

TEST_F(OrderDetailTest, InLaiShowsWhileTheCashierPrinterIsOnAndReprintsWhateverTheStatus)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    const qint64 open = openOrder(coffee);
    const qint64 voided = openOrder(coffee);
    voidOrder(voided, QStringLiteral("Nhầm"));
    auto printer = std::make_shared<NotingPrinter>();
    // Replaced before any detail opens, so reprints reach the noting printer and nothing is sent
    // to the host set below.
    setReceiptPrinter(services(), printer);

    auto dialog = detail(open);
    EXPECT_EQ(dialog->reprintButton(), nullptr) << "the cashier printer is off";

    auto store = settings();
    PrinterSettings on;
    on.mode = PrintMode::lan;
    on.host = QStringLiteral("127.0.0.1");
    // Saved while the detail is already open: the button must appear by itself once the setting
    // arrives.
    onWorker([store, on] { store->savePrinterSettings(on, PrinterRole::cashier); });
    ASSERT_TRUE(waitFor([&] { return dialog->reprintButton() != nullptr; }));
    dialog->reprintButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(*dialog) == QStringLiteral("Đã gửi lệnh in."); }));
    EXPECT_TRUE(dialog->isVisible());

    auto gone = detail(voided);
    // Checked without polling, because the printer was on before this detail opened and detail()
    // has already waited for the load.
    ASSERT_NE(gone->reprintButton(), nullptr);
    gone->reprintButton()->click();
    ASSERT_TRUE(waitFor([&] { return noticeOf(*gone) == QStringLiteral("Đã gửi lệnh in."); }));
    // Read only after both notices, when the printing thread is done with the list. One entry for
    // each click, in click order, also rules out double prints.
    EXPECT_EQ(printer->printed, (QList<qint64> {open, voided}));
}

// Take-backs the kitchen was never told of are sent from the order's detail whatever its status:
// they alone go (the unit added after the ticket stays unsent), and the send goes once a ticket
// carried them.
TEST_F(OrderDetailTest, TakeBacksNotPrintedAreSentFromTheDetailOfAnyOrder)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    LoopbackPrinter printer;
    auto settingsStore = settings();
    PrinterSettings kitchen;
    kitchen.mode = PrintMode::lan;
    kitchen.host = QStringLiteral("127.0.0.1");
    kitchen.port = printer.port();
    onWorker([settingsStore, kitchen] {
        settingsStore->savePrinterSettings(kitchen, PrinterRole::kitchen);
    });
    // The saved setting reaches the watch later, so the test waits for it before opening a detail
    // that depends on it.
    ASSERT_TRUE(waitFor([&] { return kitchenPrintingEnabled(printerSettingsWatch(services())); }));

    const struct
    {
        const char *name;
        OrderStatus status;
    } cases[] = {
        {"open", OrderStatus::open}, {"paid", OrderStatus::paid}, {"voided", OrderStatus::voided}};
    int tickets = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = orders();
        // Three sent, two taken back, one more added and not sent.
        const qint64 id = onWorker([store, coffee] {
            const qint64 order = store->createOrder();
            for (int i = 0; i < 3; ++i)
                store->addItem(order, coffee, std::nullopt);
            // Must come before the quantity drops. With three units marked as sent, lowering the
            // line to one makes the other two take-backs that the kitchen has to hear of.
            store->markKitchenSent(order, KitchenSent::of(store->kitchenDelta(order)));
            store->setItemQuantity(store->getOrder(order).items.first().id, 1);
            store->addItem(order, coffee, std::nullopt);
            return order;
        });
        if (c.status == OrderStatus::paid)
            pay(id, PaymentMethod::transfer);
        if (c.status == OrderStatus::voided)
            voidOrder(id, QStringLiteral("Khách đi"));
        // Read after the payment or void, so the expected ticket is drawn from the order as the
        // dialog sees it, and before the send, so the sent quantities can be compared afterwards.
        const OrderWithItems before = onWorker([store, id] { return store->getOrder(id); });
        KitchenDelta told;
        // Copies only the cancels out of the delta. The unit added later is left out, so a ticket
        // that mentioned it would not match the expected picture.
        told.cancels = onWorker([store, id] { return store->kitchenDelta(id).cancels; });
        told.sentBefore = true;
        ASSERT_FALSE(told.cancels.isEmpty());

        auto dialog = detail(id);
        ASSERT_TRUE(waitFor([&] { return dialog->takeBacksButton() != nullptr; }));
        EXPECT_EQ(dialog->takeBacksButton()->text(), QStringLiteral("Báo hủy món tới bếp"));
        const QDateTime from = QDateTime::currentDateTime();
        // The printer keeps the bytes of all cases, so the length before the click marks where
        // this case's job begins.
        const qsizetype earlier = printer.received().size();
        QTest::mouseClick(dialog->takeBacksButton(), Qt::LeftButton);
        ++tickets;
        // The count of closed connections also runs on over the cases, hence the comparison with a
        // running total: 1, 2, then 3.
        ASSERT_TRUE(waitFor([&] { return printer.closed() == tickets; }));
        ASSERT_TRUE(waitFor([&] { return dialog->takeBacksButton() == nullptr; }));
        const MonoBitmap printed = decodeRasterJob(printer.received().mid(earlier));
        bool matches = false;
        // The ticket is drawn with a time. If the clock moves on between click and check, the
        // picture matches the moment before or the moment after, so either is accepted.
        for (const QDateTime &at : {from, QDateTime::currentDateTime()})
            matches = matches
                || printed
                    == renderKitchenBitmap(
                        KitchenTicket::fromDelta(before, told, {}, at, services().labels()),
                        PrintService::widthDotsFor(58));
        EXPECT_TRUE(matches);
        const OrderWithItems after = onWorker([store, id] { return store->getOrder(id); });
        // Sending take-backs must not mark the added unit as sent, or the kitchen would never be
        // told to make it.
        for (qsizetype i = 0; i < after.items.size(); ++i)
            EXPECT_EQ(after.items[i].kitchenSentQty, before.items[i].kitchenSentQty);
        EXPECT_TRUE(onWorker([store, id] { return store->kitchenDelta(id).cancels; }).isEmpty());
    }
}

// A send of take-backs whose detail is closed before the printer answers still ends: its
// failure shows in the main window and stays beside the order's alert on the sales screen.
TEST_F(OrderDetailTest, ATakeBackSendWhoseDetailClosedBeforeThePrinterAnsweredIsNotLost)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 40'000);
    // Holds the printer until set_value(). If an assertion ends the test sooner, destroying the
    // promise makes the future ready too, so the printing thread is not left waiting.
    auto release = std::make_shared<std::promise<void>>();
    auto printer = std::make_shared<HeldKitchenPrinter>(release->get_future().share());
    setReceiptPrinter(services(), printer);
    auto settingsStore = settings();
    PrinterSettings kitchen;
    kitchen.mode = PrintMode::lan;
    kitchen.host = QStringLiteral("127.0.0.1");
    onWorker([settingsStore, kitchen] {
        settingsStore->savePrinterSettings(kitchen, PrinterRole::kitchen);
    });
    ASSERT_TRUE(waitFor([&] { return kitchenPrintingEnabled(printerSettingsWatch(services())); }));
    auto store = orders();
    const qint64 id = onWorker([store, coffee] {
        const qint64 order = store->createOrder();
        store->addItem(order, coffee, std::nullopt);
        store->addItem(order, coffee, std::nullopt);
        store->markKitchenSent(order, KitchenSent::of(store->kitchenDelta(order)));
        store->setItemQuantity(store->getOrder(order).items.first().id, 1);
        return order;
    });
    pay(id, PaymentMethod::cash);
    // The messages name the order by its code, which is a different field from the row id used
    // elsewhere in the test.
    const qint64 code = onWorker([store, id] { return store->getOrder(id).order.code; });

    auto dialog = detail(id);
    ASSERT_TRUE(waitFor([&] { return dialog->takeBacksButton() != nullptr; }));
    QTest::mouseClick(dialog->takeBacksButton(), Qt::LeftButton);
    // The send must have reached the printer before the detail closes, otherwise the test would
    // not cover closing during a send.
    ASSERT_TRUE(waitFor([&] { return printer->asked > 0; }));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // Destroyed, not merely hidden, and before the release, so the failure arrives when the dialog
    // that started the send no longer exists.
    dialog.reset();
    release->set_value();

    const QString failure = QStringLiteral("Chưa báo hủy món của đơn #%1 tới bếp: ").arg(code)
        + HeldKitchenPrinter::refusal();
    // The notice is looked for on the main window, and the text actually found is printed if the
    // wait runs out.
    EXPECT_TRUE(waitFor([&] { return noticeOf(screen) == failure; })) << noticeOf(screen).toStdString();
    TakeBackAlerts &alerts = takeBackAlerts(services());
    ASSERT_TRUE(waitFor([&] { return alerts.alerts().size() == 1; }));
    EXPECT_EQ(alerts.alerts().first().pending.orderId, id);
    // The alert keeps the printer's bare refusal, without the sentence about the order that the
    // notice puts before it.
    EXPECT_EQ(alerts.alerts().first().reason, HeldKitchenPrinter::refusal());
    // A failed send leaves the take-backs pending, so they can be sent again.
    EXPECT_FALSE(onWorker([store, id] { return store->kitchenDelta(id).cancels; }).isEmpty());
}

TEST_F(OrderDetailTest, AnOrderThatCannotBeReadShowsTheError)
{
    signInAs(StaffRole::manager);
    // No order is made in this test, so the read fails and detail() returns once the dialog has
    // stopped loading.
    auto dialog = detail(9999);
    EXPECT_EQ(dialog->content()->state(), AsyncBody::State::error);
    // Only the prefix is compared, which leaves the wording of the underlying error free.
    EXPECT_TRUE(dialog->content()->errorText().startsWith(QStringLiteral("Lỗi: ")));
    EXPECT_EQ(dialog->voidButton(), nullptr);
    EXPECT_EQ(dialog->reprintButton(), nullptr);
}
