#include "sales/sales_ui_fixture.h"

#include "domain/money.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/new_order.h"
#include "features/sales/payment_dialog.h"
#include "features/settings/limited_text_field.h"
#include "printing/loopback_printer.h"
#include "printing/print_service.h"
#include "printing/raster_layout.h"
#include "support/case_names.h"
#include "support/held_lanes.h"
#include "support/raster_jobs.h"
#include "ui/async_body.h"
#include "ui/money_field.h"
#include "ui/notice_host.h"
#include "ui/theme.h"
#include "keyboard_support.h"
#include "window_input.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

class SalesPageTest : public SalesUiFixture
{
protected:
    // Lets every job posted so far, and those their answers post, run to the end.
    void drainLanes()
    {
        for (int round = 0; round < 4; ++round) {
            onWorker([] {});
            QCoreApplication::processEvents();
        }
    }

    void SetUp() override
    {
        SalesUiFixture::SetUp();
        hideSampleMenu();
        coffee = addCategory(QStringLiteral("Cà phê"));
        tea = addCategory(QStringLiteral("Trà"));
        blackCoffee = addProduct(coffee, QStringLiteral("Cà phê đen"), 20000);
        milkCoffee = addProduct(coffee, QStringLiteral("Cà phê sữa"), 25000);
        addOption(milkCoffee.id, QStringLiteral("Size L"), 5000);
        addOption(milkCoffee.id, QStringLiteral("Ít sữa"), -2000);
    }

    // Writes the rows of the next dialog's list into `entries`, then picks row `row` of it.
    static void pickInNextList(QStringList &entries, int row)
    {
        whenModalOpens([&entries, row](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                entries << list->item(i)->text();
            list->setCurrentRow(row);
            emit list->itemActivated(list->currentItem());
        });
    }

    // Waits until the cart shows `count` lines of the selected order.
    static bool cartShows(SalesPage &page, int count)
    {
        return waitFor([&] {
            return page.cart()->isSettled() && page.cart()->model()->rowCount() == count;
        });
    }

    qint64 coffee = 0;
    qint64 tea = 0;
    Product blackCoffee;
    Product milkCoffee;
};

TEST_F(SalesPageTest, ATapWithoutAnOrderOpensATakeAwayOrderAndAddsTheProduct)
{
    auto page = open();
    EXPECT_EQ(page->openOrdersEmpty()->text(), QStringLiteral("Chưa có đơn đang mở"));
    EXPECT_TRUE(page->openOrdersEmpty()->isVisibleTo(page.get()));
    EXPECT_EQ(page->cart()->placeholder()->text(),
        QStringLiteral("Chọn một đơn, hoặc bấm món để tạo đơn mang đi."));

    page->addProduct(blackCoffee);
    ASSERT_TRUE(cartShows(*page, 1));
    ASSERT_TRUE(selected().has_value());
    const QList<CafeOrder> open = openOrders();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(*selected(), open.first().id);
    EXPECT_EQ(open.first().channel, SalesChannel::takeaway);
    EXPECT_EQ(open.first().tableId, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return page->openOrdersModel()->rowCount() == 1; }));
    EXPECT_EQ(page->openOrdersModel()->index(0).data().toString(),
        QStringLiteral("#") + QString::number(open.first().code) + QStringLiteral(" · Mang đi"));
    EXPECT_EQ(page->openOrdersView()->currentIndex().row(), 0);

    // A second tap adds to the selected order.
    page->addProduct(blackCoffee);
    ASSERT_TRUE(waitFor([&] { return lines(*selected()).value(0).quantity == 2; }));
    EXPECT_EQ(openOrders().size(), 1);
}

TEST_F(SalesPageTest, EveryQuickTapOnAProductAddsOneWhileTheStoreAnswersLate)
{
    auto page = open();
    ASSERT_EQ(page->productModel()->rows().value(0).id, blackCoffee.id);
    QWidget *grid = page->productGrid()->viewport();
    const QPoint card = page->productGrid()->visualRect(page->productModel()->index(0, 0)).center();
    auto store = orders();
    const qint64 selectedBefore = onWorker([store] { return store->createOrder(); });

    struct Case
    {
        const char *name;
        std::optional<qint64> selected;
        int taps;
    };
    const Case cases[] = {
        // The taps made before the new order is selected all go to that one order.
        {"no order selected: one take-away order opens", std::nullopt, 5},
        {"an order selected", selectedBefore, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected)
            services().selectedOrder().set(*c.selected);
        else
            services().selectedOrder().clear();
        settle(*page);
        const QList<CafeOrder> before = openOrders();
        {
            // The database lane is busy: every tap waits behind it.
            WorkerHold busy(*services().database());
            quickTaps(grid, card, c.taps);
        }
        ASSERT_TRUE(waitFor([&] {
            return selected() && lines(*selected()).value(0).quantity == c.taps;
        })) << (selected() ? lines(*selected()).value(0).quantity : -1);
        drainLanes();
        EXPECT_EQ(openOrders().size(), before.size() + (c.selected ? 0 : 1));
        const QList<OrderItem> added = lines(*selected());
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(added.first().quantity, c.taps);
        EXPECT_EQ(storedOrder(*selected()).totalVnd, c.taps * blackCoffee.priceVnd);
        EXPECT_TRUE(noticeOf(*page).isEmpty()) << noticeOf(*page).toStdString();
    }
}

TEST_F(SalesPageTest, TheOptionPickerDecidesWhatIsAdded)
{
    auto page = open();
    QStringList entries;
    whenModalOpens([&](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        for (int row = 0; row < list->count(); ++row)
            entries << list->item(row)->text();
        dialog->reject();
    });
    page->addProduct(milkCoffee);
    ASSERT_TRUE(waitFor([&] { return !entries.isEmpty(); }));
    EXPECT_EQ(entries,
        (QStringList {QStringLiteral("Mặc định"), QStringLiteral("Size L (+") + money(5000) + QStringLiteral(")"),
            QStringLiteral("Ít sữa (-") + money(2000) + QStringLiteral(")")}));
    QTest::qWait(50);
    EXPECT_TRUE(openOrders().isEmpty()) << "dismissing creates nothing";
    EXPECT_FALSE(selected().has_value());

    // "Mặc định" adds the product without an option; an option adds at its price.
    for (int row : {0, 1}) {
        whenModalOpens([row](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>();
            list->setCurrentRow(row);
            emit list->itemActivated(list->currentItem());
        });
        page->addProduct(milkCoffee);
        ASSERT_TRUE(cartShows(*page, row + 1));
    }
    const QList<OrderItem> added = lines(*selected());
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].optionSnapshot, std::nullopt);
    EXPECT_EQ(added[0].unitPriceVnd, 25000);
    EXPECT_EQ(added[1].optionSnapshot, QStringLiteral("Size L"));
    EXPECT_EQ(added[1].unitPriceVnd, 30000);
}

// A tap reads the product's options from the menu on screen, which follows every change, so
// the picker opens without a trip to the store first, even while the store is busy.
TEST_F(SalesPageTest, ATapOffersTheOptionsTheMenuOnScreenHoldsWithoutAskingTheStore)
{
    auto page = open();
    addOption(milkCoffee.id, QStringLiteral("Đá riêng"), 0);
    drainLanes();

    QStringList entries;
    pickInNextList(entries, 1);
    WorkerHold busy(*services().database());
    page->addProduct(milkCoffee);
    ASSERT_TRUE(waitFor([&] { return !entries.isEmpty(); }))
        << "the picker waited for the store";
    EXPECT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.last(), QStringLiteral("Đá riêng"));
    busy.open();
    ASSERT_TRUE(cartShows(*page, 1));
    EXPECT_EQ(lines(*selected()).first().optionSnapshot, QStringLiteral("Size L"));
}

// A tap with no order chosen whose line cannot be stored opens no order: nothing empty is left
// on the open-order list; a tap that can be stored then opens one as usual.
TEST_F(SalesPageTest, ATapWhoseLineCannotBeStoredLeavesNoEmptyOrder)
{
    auto page = open();
    Product gone = blackCoffee;
    gone.id = 987654; // no such product: the line cannot be stored
    page->addProduct(gone);
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*page).isEmpty(); }));
    EXPECT_TRUE(noticeOf(*page).startsWith(QStringLiteral("Lỗi: "))) << "not an AppException, and no crash";
    drainLanes();
    EXPECT_TRUE(openOrders().isEmpty());
    EXPECT_EQ(selected(), std::nullopt);

    page->addProduct(blackCoffee);
    ASSERT_TRUE(cartShows(*page, 1));
    ASSERT_EQ(openOrders().size(), 1);
    EXPECT_EQ(selected(), openOrders().first().id);
}

TEST_F(SalesPageTest, CategoriesFallBackToTheFirstAndEmptyStatesUseTheShopsWords)
{
    auto page = open();
    ASSERT_EQ(page->categoryChips().size(), 2);
    EXPECT_EQ(page->shownCategory(), coffee);
    EXPECT_TRUE(page->categoryChips()[0]->isChecked());
    EXPECT_EQ(page->productModel()->rowCount(), 2);

    page->chooseCategory(tea);
    ASSERT_TRUE(waitFor([&] { return page->productsEmpty()->isVisibleTo(page.get()); }));
    EXPECT_EQ(page->productsEmpty()->text(), QStringLiteral("Nhóm này chưa có món."));
    EXPECT_TRUE(page->categoryChips()[1]->isChecked());

    auto store = menu();
    const qint64 teaId = tea;
    onWorker([store, teaId] { store->deactivateCategory(teaId); });
    ASSERT_TRUE(waitFor([&] { return page->categoryChips().size() == 1; }));
    EXPECT_EQ(page->shownCategory(), coffee);
    ASSERT_TRUE(waitFor([&] { return page->productModel()->rowCount() == 2; }));

    const qint64 coffeeId = coffee;
    onWorker([store, coffeeId] { store->deactivateCategory(coffeeId); });
    ASSERT_TRUE(waitFor([&] { return page->menuEmpty()->isVisibleTo(page.get()); }));
    EXPECT_EQ(page->menuEmpty()->text(), QStringLiteral("Chưa có món. Vào Thực đơn để thêm nhóm và món."));
}

TEST_F(SalesPageTest, PanesFollowTheWidth)
{
    auto page = open({1366, 768});
    EXPECT_EQ(page->openOrdersPane()->width(), 260);
    EXPECT_EQ(page->cartPane()->width(), 420);
    page->resize(1024, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->openOrdersPane()->width(), 260);
    EXPECT_EQ(page->cartPane()->width(), 380);
    page->resize(959, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->openOrdersPane()->width(), 200);
    EXPECT_EQ(page->cartPane()->width(), 300);
    page->resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_GE(page->rowScroll()->widget()->width(), 720);
    EXPECT_TRUE(page->rowScroll()->horizontalScrollBar()->maximum() > 0);
}

// The product cards follow the text size like the other texts: at twice the body size a card
// is 60 pixels taller and its price is painted twice as tall.
TEST_F(SalesPageTest, CardsFollowTheTextSize)
{
    auto page = open();
    ASSERT_TRUE(waitFor([&] { return page->productModel()->rowCount() == 2; }));
    QListView *grid = page->productGrid();
    // Rows of the first card that hold the price's colour (the theme's primary: red well above
    // blue, which neither the card, its border nor the name's near-black has).
    const auto priceRows = [&] {
        QCoreApplication::processEvents();
        const QImage card
            = grid->viewport()->grab(grid->visualRect(page->productModel()->index(0, 0))).toImage();
        int first = -1;
        int last = -1;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x) {
                const QColor c = card.pixelColor(x, y);
                if (c.red() - c.blue() > 45) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    };
    const int bodyCell = grid->gridSize().height();
    EXPECT_EQ(bodyCell, 104 + 60 + 12);
    const int bodyPrice = priceRows();
    ASSERT_GT(bodyPrice, 5);

    QFont larger = grid->font();
    larger.setPixelSize(2 * kBodyPixelSize);
    grid->setFont(larger);
    ASSERT_TRUE(waitFor([&] { return grid->gridSize().height() == bodyCell + 60; }))
        << grid->gridSize().height();
    EXPECT_NEAR(priceRows(), 2 * bodyPrice, 0.25 * bodyPrice) << bodyPrice;
}

// ---- The cart

class CartTest : public SalesPageTest
{
protected:
    // An order of two black coffees and one milk coffee, selected, on a shown sales screen.
    void SetUp() override
    {
        SalesPageTest::SetUp();
        page = open();
        auto store = orders();
        const Product black = blackCoffee;
        const Product milk = milkCoffee;
        orderId = onWorker([store, black, milk] {
            const qint64 id = store->createOrder();
            store->addItem(id, black, std::nullopt);
            store->addItem(id, black, std::nullopt);
            store->addItem(id, milk, std::nullopt);
            return id;
        });
        services().selectedOrder().set(orderId);
        ASSERT_TRUE(cartShows(*page, 2));
    }
    CartPane &cart() { return *page->cart(); }
    qint64 quantityOf(qint64 itemId)
    {
        for (const OrderItem &line : lines(orderId))
            if (line.id == itemId)
                return line.quantity;
        return 0;
    }

    std::unique_ptr<SalesPage> page;
    qint64 orderId = 0;
};

// A chosen order shows as loading until its lines are read, never as an order without any
// ("Chưa có món") while they still come: over the LAN they may come a round trip after it.
TEST_F(CartTest, AChosenOrderNeverShowsNoLinesWhileItsLinesAreRead)
{
    int shownWithoutLines = 0;
    QObject::connect(&cart(), &CartPane::refreshed, page.get(), [&] {
        if (cart().emptyLines()->isVisibleTo(page.get()))
            ++shownWithoutLines;
    });
    for (int round = 0; round < 20; ++round) {
        services().selectedOrder().set(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !cart().order(); }));
        services().selectedOrder().set(orderId);
        ASSERT_TRUE(cartShows(*page, 2));
    }
    EXPECT_EQ(shownWithoutLines, 0);
}

TEST_F(CartTest, TotalsRowsComeFromTheStoredDiscount)
{
    EXPECT_EQ(cart().totalsRows(),
        (QList<std::pair<QString, QString>> {{QStringLiteral("Tạm tính"), money(65000)},
            {QStringLiteral("Tổng cộng"), money(65000)}}));
    auto store = orders();
    const qint64 id = orderId;
    onWorker([store, id] { store->setDiscount(id, std::nullopt, 70000, 10, QString()); });
    ASSERT_TRUE(waitFor([&] { return cart().totalsRows().size() == 4; }));
    // The fixed discount shows capped at what is left after the percent.
    EXPECT_EQ(cart().totalsRows(),
        (QList<std::pair<QString, QString>> {{QStringLiteral("Tạm tính"), money(65000)},
            {QStringLiteral("Giảm 10%"), QStringLiteral("-") + money(6500)},
            {QStringLiteral("Giảm giá"), QStringLiteral("-") + money(58500)},
            {QStringLiteral("Tổng cộng"), money(0)}}));
    EXPECT_TRUE(cart().header()->text().startsWith(QStringLiteral("Đơn #")));
    EXPECT_TRUE(cart().header()->text().endsWith(QStringLiteral(" · Mang đi")));
}

TEST_F(CartTest, QuantitiesChangeByOneAndGiamOnOneRemovesTheLine)
{
    const OrderItem black = cart().model()->rows()[0];
    const OrderItem milk = cart().model()->rows()[1];
    cart().changeQuantity(black.id, 1);
    ASSERT_TRUE(waitFor([&] { return quantityOf(black.id) == 3; }));
    cart().changeQuantity(milk.id, -1);
    ASSERT_TRUE(cartShows(*page, 1));
    EXPECT_EQ(lines(orderId).size(), 1);

    // The row's own controls: a click on "Tăng".
    ASSERT_TRUE(waitFor([&] { return cart().model()->rows().value(0).quantity == 3; }));
    const QRect row = cart().lines()->visualRect(cart().model()->index(0));
    const QRect increase = CartLineDelegate::controlRect(row, CartLineDelegate::Control::increase);
    QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {}, increase.center());
    ASSERT_TRUE(waitFor([&] { return quantityOf(black.id) == 4; }));
}

TEST_F(CartTest, EveryQuickTapOnPlusOrMinusCountsOnceAndInOrder)
{
    // Two black coffees on the first line, one milk coffee on the second.
    const OrderItem black = cart().model()->rows()[0];
    const OrderItem milk = cart().model()->rows()[1];
    QWidget *surface = cart().lines()->viewport();
    const auto control = [&](int row, CartLineDelegate::Control which) {
        const QRect line = cart().lines()->visualRect(cart().model()->index(row));
        return CartLineDelegate::controlRect(line, which).center();
    };
    {
        // The store answers late: the cart still shows the old quantities while the taps come.
        WorkerHold busy(*services().database());
        quickTaps(surface, control(0, CartLineDelegate::Control::increase), 3);
        quickTaps(surface, control(0, CartLineDelegate::Control::decrease), 1);
        // The line goes at the first "−"; the taps after it take nothing more.
        quickTaps(surface, control(1, CartLineDelegate::Control::decrease), 3);
    }
    ASSERT_TRUE(waitFor([&] { return quantityOf(black.id) == 4 && lines(orderId).size() == 1; }))
        << quantityOf(black.id);
    drainLanes();
    EXPECT_EQ(quantityOf(black.id), 4);
    EXPECT_EQ(quantityOf(milk.id), 0);
    EXPECT_EQ(storedOrder(orderId).totalVnd, 4 * blackCoffee.priceVnd);
    EXPECT_TRUE(noticeOf(*page).isEmpty()) << noticeOf(*page).toStdString();

    // A double tap on "Xóa dòng" removes the line once.
    ASSERT_TRUE(cartShows(*page, 1));
    {
        WorkerHold busy(*services().database());
        quickTaps(surface, control(0, CartLineDelegate::Control::remove), 2);
    }
    ASSERT_TRUE(cartShows(*page, 0));
    drainLanes();
    EXPECT_TRUE(lines(orderId).isEmpty());
    EXPECT_TRUE(noticeOf(*page).isEmpty()) << noticeOf(*page).toStdString();
}

TEST_F(CartTest, ButtonsFollowLinesAndPrinters)
{
    EXPECT_TRUE(cart().payButton()->isEnabled());
    EXPECT_FALSE(cart().printRow()->isVisibleTo(page.get())) << "both printers off";

    auto store = settings();
    PrinterSettings on;
    on.mode = PrintMode::lan;
    on.host = QStringLiteral("127.0.0.1");
    onWorker([store, on] { store->savePrinterSettings(on, PrinterRole::kitchen); });
    ASSERT_TRUE(waitFor([&] { return cart().printRow()->isVisibleTo(page.get()); }));
    EXPECT_FALSE(cart().printButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(cart().kitchenButton()->isVisibleTo(page.get()));
    const QString kitchenWord = services().labels().kitchenTicket();
    EXPECT_EQ(cart().kitchenButton()->text(), kitchenWord);

    // After a send, new units show behind the kitchen word.
    auto orderStore = orders();
    const qint64 id = orderId;
    const Product black = blackCoffee;
    onWorker([orderStore, id, black] {
        orderStore->markKitchenSent(id, KitchenSent::of(orderStore->kitchenDelta(id)));
        orderStore->addItem(id, black, std::nullopt);
        orderStore->addItem(id, black, std::nullopt);
    });
    ASSERT_TRUE(waitFor([&] { return cart().kitchenButton()->text() == kitchenWord + QStringLiteral(" (+2)"); }));

    // Without lines: no payment, but discount and void stay; the kitchen send stays usable while
    // the kitchen has units of the removed lines to drop, and greys once it was told, in its
    // place.
    for (const OrderItem &line : cart().model()->rows())
        cart().removeLine(line.id);
    // The lines and the kitchen's cancellations are two lists, read one after the other: the
    // send is judged once both have followed the removal.
    ASSERT_TRUE(waitFor([&] {
        return cart().emptyLines()->isVisibleTo(page.get()) && cart().kitchenButton()->isEnabled();
    })) << "the kitchen send greyed while the kitchen still had units to drop";
    EXPECT_EQ(cart().emptyLines()->text(), QStringLiteral("Chưa có món"));
    EXPECT_TRUE(cart().kitchenButton()->isVisibleTo(page.get()));
    EXPECT_FALSE(cart().printButton()->isVisibleTo(page.get()));
    onWorker([orderStore, id] {
        orderStore->markKitchenSent(id, KitchenSent::of(orderStore->kitchenDelta(id)));
    });
    ASSERT_TRUE(waitFor([&] { return !cart().kitchenButton()->isEnabled(); }));
    EXPECT_TRUE(cart().kitchenButton()->isVisibleTo(page.get()));
    EXPECT_FALSE(cart().payButton()->isEnabled());
    EXPECT_TRUE(cart().discountButton()->isEnabled());
    EXPECT_TRUE(cart().voidButton()->isEnabled());
}

TEST_F(CartTest, KitchenWordCountsOnlyUnitsStillToSend)
{
    const auto line = [](qint64 qty, qint64 sent) {
        OrderItem item;
        item.quantity = qty;
        item.kitchenSentQty = sent;
        return item;
    };
    const QString word = QStringLiteral("Order bếp");
    EXPECT_EQ(CartPane::kitchenText(word, {line(2, 0)}), word) << "never sent";
    EXPECT_EQ(CartPane::kitchenText(word, {line(3, 1), line(1, 0)}), word + QStringLiteral(" (+3)"));
    EXPECT_EQ(CartPane::kitchenText(word, {line(2, 2)}), word) << "all sent";
    EXPECT_EQ(CartPane::kitchenText(word, {line(1, 3), line(2, 2)}), word) << "cut below sent";
    // A first send that failed: nothing went, and the order owes all of it.
    EXPECT_EQ(CartPane::kitchenText(word, {line(2, 0), line(1, 0)}, {}, true), word + QStringLiteral(" (3)"));
    EXPECT_EQ(CartPane::kitchenText(word, {line(3, 1)}, {}, true), word + QStringLiteral(" (+2)"));
}

TEST_F(CartTest, PaymentClearsTheSelectionThenShowsTheChange)
{
    QString paidText;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        payment->setCash(100000);
        // The payment dialog stays the modal one until the store took the payment.
        whenModalOpens(QStringLiteral("paidDialog"), [&](QDialog *done) {
            EXPECT_FALSE(selected().has_value()) << "cleared before the dialog";
            paidText = done->findChild<QLabel *>(QStringLiteral("paidText"))->text();
            EXPECT_EQ(findButton(done, QStringLiteral("In phiếu")), nullptr) << "printer off";
            findButton(done, QStringLiteral("Xong"))->click();
        });
        payment->confirmButton()->click();
    });
    cart().pay();
    ASSERT_TRUE(waitFor([&] { return !paidText.isEmpty(); }));
    EXPECT_EQ(paidText, QStringLiteral("Tiền thối: ") + money(35000));
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::paid);
    EXPECT_EQ(storedOrder(orderId).cashReceivedVnd, 100000);
    ASSERT_TRUE(waitFor([&] { return page->openOrdersEmpty()->isVisibleTo(page.get()); }));
}

// Cash typed key by key as a cashier types it is read as the whole text: "25k5" is no amount,
// never 250.005 with its change, and the payment waits for an amount that reads one way; what
// is then confirmed with Enter is what is stored.
TEST_F(CartTest, CashTypedKeyByKeyIsReadAsTheWholeText)
{
    bool checked = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        QLineEdit *cash = payment->cashField()->lineEdit();
        cash->setFocus();
        const struct
        {
            QString typed;
            QString balance;
            bool canPay;
        } cases[] = {
            {QStringLiteral("25k5"), QStringLiteral("Còn thiếu: ") + money(65000), false},
            {QStringLiteral("1tr5"), QStringLiteral("Còn thiếu: ") + money(65000), false},
            {QStringLiteral("65.000/70.000"), QStringLiteral("Còn thiếu: ") + money(65000), false},
            {QStringLiteral("2 35.000"), QStringLiteral("Còn thiếu: ") + money(65000), false},
            {QStringLiteral("100k"), QStringLiteral("Tiền thối: ") + money(35000), true},
        };
        for (const auto &c : cases) {
            cash->selectAll();
            QTest::keyClick(cash, Qt::Key_Backspace);
            QTest::keyClicks(cash, c.typed);
            EXPECT_EQ(payment->balanceLabel()->text(), c.balance) << qPrintable(c.typed);
            EXPECT_EQ(payment->confirmButton()->isEnabled(), c.canPay) << qPrintable(c.typed);
        }
        checked = true;
        whenModalOpens(QStringLiteral("paidDialog"), [](QDialog *done) {
            findButton(done, QStringLiteral("Xong"))->click();
        });
        QTest::keyClick(cash, Qt::Key_Return);
    });
    cart().pay();
    ASSERT_TRUE(waitFor([&] { return storedOrder(orderId).status == OrderStatus::paid; }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(storedOrder(orderId).cashReceivedVnd, 100000);
}

// What the cashier confirms is what is recorded. While the dialog is open it shows the order's
// total as it changes; and "+" taps still on their way to the store when "Thanh toán" opened
// (a slow link or disk) make the first confirmation, made on the old total, a refusal that
// puts the new total in place, after which the payment is for what the order holds.
TEST_F(CartTest, ThePaymentDialogFollowsTheOrderAndRefusesATotalItNoLongerShows)
{
    QPushButton *pay = cart().payButton();
    auto store = orders();
    const qint64 id = orderId;
    const Product black = blackCoffee;

    // Another till adds a coffee while the dialog is open.
    QString totalBefore;
    QString totalAfter;
    bool changeSaid = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        totalBefore = payment->totalLabel()->text();
        EXPECT_FALSE(payment->totalChangedLabel()->isVisible());
        onWorker([store, id, black] { store->addItem(id, black, std::nullopt); });
        waitFor([&] { return payment->totalLabel()->text() == money(85000); });
        totalAfter = payment->totalLabel()->text();
        changeSaid = payment->totalChangedLabel()->isVisible();
        EXPECT_EQ(payment->balanceLabel()->text(), QStringLiteral("Tiền thối: ") + money(0));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(pay, Qt::LeftButton);
    EXPECT_EQ(totalBefore, money(65000));
    EXPECT_EQ(totalAfter, money(85000));
    EXPECT_TRUE(changeSaid);
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::open);
    ASSERT_TRUE(waitFor([&] { return cart().totalsRows().last().second == money(85000); }));

    // Two "+" taps wait behind a slow store when "Thanh toán" is pressed.
    const QRect line = cart().lines()->visualRect(cart().model()->index(0));
    const QPoint plus = CartLineDelegate::controlRect(line, CartLineDelegate::Control::increase).center();
    std::optional<WorkerHold> slowStore(std::in_place, *services().database());
    quickTaps(cart().lines()->viewport(), plus, 2);
    QString shown;
    QString refusal;
    QString refusedTotal;
    QString balance;
    OrderStatus afterRefusal = OrderStatus::paid;
    QString paidText;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        shown = payment->totalLabel()->text();
        typeText(payment->cashField()->lineEdit(), QStringLiteral("100000"));
        QTest::keyClick(payment->cashField()->lineEdit(), Qt::Key_Return);
        slowStore->open();
        waitFor([&] { return payment->errorLabel()->isVisible() && !payment->isSubmitting(); });
        refusal = payment->errorLabel()->text();
        refusedTotal = payment->totalLabel()->text();
        balance = payment->balanceLabel()->text();
        afterRefusal = storedOrder(id).status;
        // The cashier takes the new total in: the exact amount, then Enter.
        findButton(dialog, QStringLiteral("Đủ"))->click();
        whenModalOpens(QStringLiteral("paidDialog"), [&](QDialog *done) {
            paidText = done->findChild<QLabel *>(QStringLiteral("paidText"))->text();
            findButton(done, QStringLiteral("Xong"))->click();
        });
        QTest::keyClick(payment->cashField()->lineEdit(), Qt::Key_Return);
    });
    QTest::mouseClick(pay, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !paidText.isEmpty(); }));
    EXPECT_EQ(shown, money(85000)) << "the taps had not reached the store";
    EXPECT_EQ(refusal,
        QStringLiteral("Tổng cộng của đơn vừa đổi thành ") + money(125000)
            + QStringLiteral(", hãy xem lại rồi xác nhận thanh toán."));
    EXPECT_EQ(refusedTotal, money(125000));
    EXPECT_EQ(balance, QStringLiteral("Còn thiếu: ") + money(25000));
    EXPECT_EQ(afterRefusal, OrderStatus::open) << "nothing was paid for the old total";
    EXPECT_EQ(paidText, QStringLiteral("Thanh toán thành công."));
    const CafeOrder paid = storedOrder(orderId);
    EXPECT_EQ(paid.status, OrderStatus::paid);
    EXPECT_EQ(paid.totalVnd, 125000);
    EXPECT_EQ(paid.cashReceivedVnd, 125000);
}

// After the total changed in the open dialog the confirmation waits for one deliberate act: a
// press on it at once, and a press already down when the total changed, record nothing; a touch
// of the cash field lets the next press pay the new total.
TEST_F(CartTest, AChangedTotalHoldsTheConfirmationUntilThePersonTouchesItAgain)
{
    auto store = orders();
    const qint64 id = orderId;
    const Product black = blackCoffee;
    bool heldAtOnce = false;
    bool heldAfterDownPress = false;
    bool enabledAfterTouch = false;
    QString paidText;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        QPushButton *confirm = payment->confirmButton();
        ASSERT_TRUE(waitFor([&] { return confirm->isEnabled(); }));
        // The press is on its way as another till adds a coffee.
        QTest::mousePress(confirm, Qt::LeftButton);
        onWorker([store, id, black] { store->addItem(id, black, std::nullopt); });
        EXPECT_TRUE(waitFor([&] { return payment->totalLabel()->text() == money(85000); }));
        QTest::mouseRelease(confirm, Qt::LeftButton);
        QCoreApplication::processEvents();
        heldAfterDownPress = payment->isVisible() && !payment->isSubmitting();
        // A press at once on the button, and Enter in the cash field, do nothing either.
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::keyClick(payment->cashField()->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        heldAtOnce = payment->isVisible() && !payment->isSubmitting() && !confirm->isEnabled();
        // The cashier looks again and touches the cash field: the next press pays.
        QTest::mouseClick(payment->cashField()->lineEdit(), Qt::LeftButton);
        enabledAfterTouch = confirm->isEnabled();
        whenModalOpens(QStringLiteral("paidDialog"), [&](QDialog *done) {
            paidText = done->findChild<QLabel *>(QStringLiteral("paidText"))->text();
            findButton(done, QStringLiteral("Xong"))->click();
        });
        QTest::mouseClick(confirm, Qt::LeftButton);
    });
    QTest::mouseClick(cart().payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !paidText.isEmpty(); }));
    EXPECT_TRUE(heldAfterDownPress);
    EXPECT_TRUE(heldAtOnce);
    EXPECT_TRUE(enabledAfterTouch);
    const CafeOrder paid = storedOrder(orderId);
    EXPECT_EQ(paid.status, OrderStatus::paid);
    EXPECT_EQ(paid.totalVnd, 85000);
}

// A salon's note dialog offers none of a café's drink notes, and says nothing of sugar or ice;
// a café's still does.
TEST_F(CartTest, QuickNotesFollowTheShopsTrade)
{
    const auto chipsOfNoteDialog = [&] {
        QStringList chips;
        QString field;
        whenModalOpens([&](QDialog *dialog) {
            EXPECT_NE(qobject_cast<NoteDialog *>(dialog), nullptr);
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->isVisibleTo(dialog) && button->text() != QStringLiteral("Hủy")
                    && button->text() != QStringLiteral("Lưu"))
                    chips << button->text();
            field = visibleTexts(*dialog).join(QStringLiteral("|"));
            dialog->reject();
        });
        const QRect line = cart().lines()->visualRect(cart().model()->index(0));
        QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {},
            CartLineDelegate::controlRect(line, CartLineDelegate::Control::note).center());
        EXPECT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }));
        return std::pair(chips, field);
    };
    const auto [cafeChips, cafeTexts] = chipsOfNoteDialog();
    EXPECT_TRUE(cafeChips.contains(QStringLiteral("Ít đường"))) << cafeChips.join(QStringLiteral(", ")).toStdString();

    // The owner chooses the salon's words; the cashier goes on with the order.
    const StaffUser manager = *services().session().user();
    shell.signIn(shell.addStaff(QStringLiteral("Chủ tiệm"), StaffRole::owner));
    auto store = settings();
    onWorker([store] { store->saveLabels(LabelSet::fromTemplate(u"salon")); });
    services().reloadLabels(); // as the labels screen does after its save
    ASSERT_TRUE(waitFor([&] { return services().labels().templateId() == QStringLiteral("salon"); }));
    shell.signIn(manager);
    services().selectedOrder().set(orderId);
    ASSERT_TRUE(cartShows(*page, 2));
    const auto [salonChips, salonTexts] = chipsOfNoteDialog();
    for (const QString &drink : {QStringLiteral("Ít đường"), QStringLiteral("Không đường"),
             QStringLiteral("Nhiều đá"), QStringLiteral("Ít đá"), QStringLiteral("Không đá"),
             QStringLiteral("Ít ngọt")}) {
        EXPECT_FALSE(salonChips.contains(drink)) << drink.toStdString();
        EXPECT_FALSE(salonTexts.contains(drink, Qt::CaseInsensitive)) << drink.toStdString();
    }
}

// The change shows the moment the payment is recorded: an automatic receipt whose printer took
// the job and does not answer keeps the cashier from it for no time. The receipt starts once
// the selection cleared, and its outcome is told when the printer answers.
TEST_F(CartTest, TheChangeShowsAtOnceWhileTheAutomaticReceiptWaitsForItsPrinter)
{
    auto store = settings();
    PrinterSettings on;
    on.mode = PrintMode::lan;
    on.host = QStringLiteral("127.0.0.1");
    on.autoPrint = true;
    onWorker([store, on] { store->savePrinterSettings(on, PrinterRole::cashier); });
    ASSERT_TRUE(waitFor([&] { return autoPrintOn(printerSettingsWatch(services())); }));

    // A printer that takes each receipt and answers only when let go.
    class StallingPrinter : public ReceiptPrinter
    {
    public:
        PrintOutcome printOrder(qint64) override
        {
            ++receipts;
            std::unique_lock lock(mutex_);
            letGo_.wait(lock, [this] { return free_; });
            ++answered;
            return PrintOutcome::printed;
        }
        PrintOutcome printKitchen(qint64, bool) override { return PrintOutcome::printed; }
        PrintOutcome printKitchenCancels(qint64) override { return PrintOutcome::printed; }
        PrintOutcome printTest(PrinterRole) override { return PrintOutcome::printed; }
        void letGo()
        {
            {
                std::lock_guard lock(mutex_);
                free_ = true;
            }
            letGo_.notify_all();
        }
        std::atomic<int> receipts = 0;
        std::atomic<int> answered = 0;

    private:
        std::mutex mutex_;
        std::condition_variable letGo_;
        bool free_ = false;
    };
    auto printer = std::make_shared<StallingPrinter>();
    setReceiptPrinter(services(), printer);
    const auto letGoAtEnd = qScopeGuard([printer] { printer->letGo(); });

    QString paidText;
    int answeredWhenShown = -1;
    bool reprintOffered = false;
    whenModalOpens([&](QDialog *dialog) {
        ASSERT_NE(qobject_cast<PaymentDialog *>(dialog), nullptr);
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        whenModalOpens(QStringLiteral("paidDialog"), [&](QDialog *done) {
            EXPECT_FALSE(selected().has_value()) << "the next customer waited";
            answeredWhenShown = printer->answered;
            paidText = done->findChild<QLabel *>(QStringLiteral("paidText"))->text();
            reprintOffered = findButton(done, QStringLiteral("In phiếu")) != nullptr;
            waitFor([done] { return done->isAncestorOf(QApplication::focusWidget()); });
            pressKey(Qt::Key_Return); // "Xong"
        });
        typeOnKeyboard(QStringLiteral("100k"));
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(cart().payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !paidText.isEmpty(); })) << "the change waited for the printer";
    EXPECT_EQ(paidText, QStringLiteral("Tiền thối: ") + money(35000));
    EXPECT_EQ(answeredWhenShown, 0);
    EXPECT_TRUE(reprintOffered);
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::paid);
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget() && printer->receipts == 1; }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đang gửi lệnh in…"));

    printer->letGo();
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == QStringLiteral("Đã gửi lệnh in."); }));
    EXPECT_EQ(printer->receipts, 1);
}

TEST_F(CartTest, ARefusedActionKeepsTheSelection)
{
    // Paid meanwhile on another machine, whose change this screen has not heard of yet.
    const qint64 id = orderId;
    const std::shared_ptr<AppDatabase> db = services().database();
    onWorker([db, id] {
        db->customStatement(QStringLiteral("UPDATE orders SET status = ? WHERE id = ?"),
            {storedEnumIndex(OrderStatus::paid), id});
    });

    const OrderItem line = cart().model()->rows()[0];
    cart().changeQuantity(line.id, 1);
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*page).isEmpty(); }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đơn không còn ở trạng thái mở."));
    EXPECT_EQ(selected(), orderId);

    // A note is refused the same way, under its field, and the note typed stays.
    QString noteRefusal;
    whenModalOpens([&noteRefusal](QDialog *dialog) {
        auto *note = qobject_cast<NoteDialog *>(dialog);
        note->field()->setText(QStringLiteral("Ít đá"));
        QTest::keyClick(note->field()->edit(), Qt::Key_Return);
        waitFor([note] { return !note->field()->errorText().isEmpty(); });
        noteRefusal = note->field()->errorText();
        EXPECT_EQ(note->field()->text(), QStringLiteral("Ít đá"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    cart().editNote(line.id);
    EXPECT_EQ(noteRefusal, QStringLiteral("Đơn không còn ở trạng thái mở."));

    // The cart's void refuses an order that is no longer open: it is not voided, and the
    // prompt stays with the sentence and the reason typed until it is closed.
    QString refusal;
    whenModalOpens([&refusal](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        field->setText(QStringLiteral("Khách đổi ý"));
        findButton(dialog, QStringLiteral("Lưu"))->click();
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("promptError"));
        waitFor([error] { return error->isVisible(); });
        refusal = error->text();
        EXPECT_EQ(field->text(), QStringLiteral("Khách đổi ý"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    showNotice(page.get(), QString());
    cart().voidOrder();
    EXPECT_EQ(refusal, QStringLiteral("Đơn không còn ở trạng thái mở."));
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::paid);
    EXPECT_EQ(selected(), orderId);
}

// An order paid or voided on another till (or by a payment whose answer was lost) is let go as
// soon as the cart hears of it, with the reason; the next tap on a product starts a new order.
TEST_F(CartTest, AnOrderClosedElsewhereLeavesTheCartWithItsReason)
{
    struct Case
    {
        const char *name;
        OrderStatus status;
        QString reason;
    };
    const Case cases[] = {
        {"paid", OrderStatus::paid, QStringLiteral(" đã được thanh toán nên không còn được chọn.")},
        {"voided", OrderStatus::voided, QStringLiteral(" đã bị hủy nên không còn được chọn.")},
    };
    auto store = orders();
    const Product black = blackCoffee;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = onWorker([store, black] {
            const qint64 created = store->createOrder();
            store->addItem(created, black, std::nullopt);
            return created;
        });
        services().selectedOrder().set(id);
        ASSERT_TRUE(cartShows(*page, 1));
        const OrderStatus status = c.status;
        onWorker([store, id, status, black] {
            if (status == OrderStatus::paid)
                store->pay(id, black.priceVnd, PaymentMethod::transfer);
            else
                store->voidOrder(id, QStringLiteral("Khách đi"));
        });
        ASSERT_TRUE(waitFor([&] { return !selected().has_value(); }));
        EXPECT_EQ(noticeOf(*page),
            QStringLiteral("Đơn #") + QString::number(storedOrder(id).code) + c.reason);
        EXPECT_EQ(storedOrder(id).status, c.status);

        const QList<CafeOrder> before = openOrders();
        page->addProduct(blackCoffee);
        ASSERT_TRUE(waitFor([&] { return selected().has_value(); }));
        EXPECT_NE(*selected(), id);
        EXPECT_EQ(openOrders().size(), before.size() + 1);
    }
}

TEST_F(CartTest, VoidWithAReasonClearsTheSelection)
{
    whenModalOpens([](QDialog *dialog) {
        EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Hủy đơn #")));
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Khách đổi ý"));
        findButton(dialog, QStringLiteral("Lưu"))->click();
    });
    cart().voidOrder();
    ASSERT_TRUE(waitFor([&] { return !selected().has_value(); }));
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::voided);
}

// ---- What the kitchen is told of units taken back

class CartKitchenTest : public CartTest
{
protected:
    void useKitchenPrinter(int port)
    {
        auto store = settings();
        PrinterSettings printer;
        printer.mode = PrintMode::lan;
        printer.host = QStringLiteral("127.0.0.1");
        printer.port = port;
        onWorker([store, printer] { store->savePrinterSettings(printer, PrinterRole::kitchen); });
        // This printer, not only a kitchen printer: the one of a case before may still show.
        ASSERT_TRUE(waitFor([&] {
            const PrinterSettingsWatch &watch = printerSettingsWatch(services());
            return kitchenPrintingEnabled(watch) && watch.kitchen()->port == port;
        }));
    }
    // From now on every question is answered with Return on what has the focus as it opens;
    // the texts of those focused buttons, one per question.
    const QStringList &answerWithReturn()
    {
        answering_.setInterval(5);
        QObject::connect(&answering_, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            auto *focused = qobject_cast<QAbstractButton *>(dialog->focusWidget());
            answered_ << (focused ? focused->text() : QString());
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        });
        answering_.start();
        return answered_;
    }
    // A port of 127.0.0.1 where nothing listens: a printer switched off.
    static int refusingPort()
    {
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        return gone.serverPort();
    }
    void turnKitchenPrinterOff()
    {
        auto store = settings();
        onWorker([store] { store->savePrinterSettings(PrinterSettings(), PrinterRole::kitchen); });
        ASSERT_TRUE(waitFor([&] { return !kitchenPrintingEnabled(printerSettingsWatch(services())); }));
    }
    // Records every line of the order as sent, as a ticket that the printer took does.
    void sendToKitchen(qint64 id)
    {
        auto store = orders();
        onWorker([store, id] { store->markKitchenSent(id, KitchenSent::of(store->kitchenDelta(id))); });
    }
    QList<KitchenCancel> cancels(qint64 id)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, id] {
            const auto &kc = db.kitchenCancels();
            return kc.select().where(kc.orderId.equals(id)).orderBy({kc.id.asc()}).get();
        });
    }
    // Whether `job` is the raster of the ticket of `cancelled`, alone, made at a minute between
    // `from` and `to`: the kitchen's cancellation ticket of the order as it now stands.
    bool isCancelTicket(const QByteArray &job, qint64 id, const QList<KitchenCancel> &cancelled,
        const QDateTime &from, const QDateTime &to)
    {
        auto store = orders();
        const OrderWithItems order = onWorker([store, id] { return store->getOrder(id); });
        KitchenDelta delta;
        delta.cancels = cancelled;
        delta.sentBefore = true;
        const MonoBitmap printed = decodeRasterJob(job);
        for (const QDateTime &at : {from, to}) {
            const KitchenTicket ticket
                = KitchenTicket::fromDelta(order, delta, {}, at, services().labels());
            if (printed == renderKitchenBitmap(ticket, PrintService::widthDotsFor(58)))
                return true;
        }
        return false;
    }
    static QList<qint64> quantities(const QList<KitchenCancel> &rows)
    {
        QList<qint64> result;
        for (const KitchenCancel &row : rows)
            result.append(row.qty);
        return result;
    }
    static bool allPrinted(const QList<KitchenCancel> &rows, bool printed)
    {
        return std::all_of(rows.begin(), rows.end(),
            [printed](const KitchenCancel &row) { return row.printed == printed; });
    }

private:
    QTimer answering_;
    QStringList answered_;
};

TEST_F(CartKitchenTest, AnOrderEmptiedAfterATicketStillSendsItsCancellations)
{
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    sendToKitchen(orderId);
    for (const OrderItem &line : cart().model()->rows())
        cart().removeLine(line.id);
    ASSERT_TRUE(waitFor([&] { return cart().emptyLines()->isVisibleTo(page.get()); }));
    ASSERT_TRUE(waitFor([&] { return cart().kitchenButton()->isVisibleTo(page.get()); }));
    // The three units taken back wait for the kitchen, counted as additions are, once the
    // take-backs (a list of their own, read after the lines) have followed the removal.
    const QString owed = services().labels().kitchenTicket() + QStringLiteral(" (-3)");
    EXPECT_TRUE(waitFor([&] { return cart().kitchenButton()->text() == owed; }))
        << cart().kitchenButton()->text().toStdString();

    const QList<KitchenCancel> pending = cancels(orderId);
    EXPECT_EQ(quantities(pending), (QList<qint64> {2, 1}));
    const QDateTime from = QDateTime::currentDateTime();
    QTest::mouseClick(cart().kitchenButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == QStringLiteral("Đã gửi order tới bếp / pha chế."); }))
        << noticeOf(*page).toStdString();
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    EXPECT_TRUE(isCancelTicket(printer.received(), orderId, pending, from, QDateTime::currentDateTime()));
    EXPECT_TRUE(allPrinted(cancels(orderId), true));
    ASSERT_TRUE(waitFor([&] { return !cart().kitchenButton()->isEnabled(); }));
    EXPECT_TRUE(cart().kitchenButton()->isVisibleTo(page.get())) << "the kitchen send left its place";
}

TEST_F(CartKitchenTest, VoidingAnOrderTellsTheKitchenToDropWhatItHad)
{
    struct Case
    {
        const char *name;
        bool sent; // the order's lines went to the kitchen before
        bool printerTakes;
        // The kitchen printer was set to "Không in" after the ticket went out.
        bool printerOffSince = false;
    };
    const Case cases[] = {
        {"the printer takes the ticket", true, true},
        {"the printer refuses it: nothing counts as printed", true, false},
        {"nothing was sent: nothing to tell", false, true},
        {"no kitchen printer any more: the cashier is told the kitchen was not", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPrinter printer;
        int port = printer.port();
        if (!c.printerTakes) {
            QTcpServer gone;
            gone.listen(QHostAddress::LocalHost, 0);
            port = gone.serverPort();
        }
        useKitchenPrinter(port);
        auto store = orders();
        const Product black = blackCoffee;
        const Product milk = milkCoffee;
        const qint64 id = onWorker([store, black, milk] {
            const qint64 order = store->createOrder();
            store->addItem(order, black, std::nullopt);
            store->addItem(order, black, std::nullopt);
            store->addItem(order, milk, std::nullopt);
            return order;
        });
        services().selectedOrder().set(id);
        ASSERT_TRUE(cartShows(*page, 2));
        if (c.sent) {
            sendToKitchen(id);
            // The milk coffee is taken back first: the order ends with one line at the kitchen.
            cart().removeLine(cart().model()->rows()[1].id);
            ASSERT_TRUE(cartShows(*page, 1));
        }
        if (c.printerOffSince)
            turnKitchenPrinterOff();
        const qint64 code = storedOrder(id).code;
        const QDateTime from = QDateTime::currentDateTime();
        showNotice(page.get(), QString());
        whenModalOpens([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Khách đổi ý"));
            findButton(dialog, QStringLiteral("Lưu"))->click();
        });
        cart().voidOrder();
        ASSERT_TRUE(waitFor([&] { return !selected().has_value(); }));
        EXPECT_EQ(storedOrder(id).status, OrderStatus::voided);
        const QString order = QStringLiteral("đơn #") + QString::number(code);

        if (!c.sent) {
            drainLanes();
            EXPECT_TRUE(cancels(id).isEmpty());
            EXPECT_EQ(printer.connections(), 0);
            EXPECT_TRUE(noticeOf(*page).isEmpty()) << noticeOf(*page).toStdString();
            continue;
        }
        if (!c.printerTakes) {
            ASSERT_TRUE(waitFor([&] {
                return noticeOf(*page).startsWith(QStringLiteral("Chưa báo hủy ") + order
                    + QStringLiteral(" tới bếp: "));
            })) << noticeOf(*page).toStdString();
            if (c.printerOffSince) {
                EXPECT_EQ(noticeOf(*page),
                    QStringLiteral("Chưa báo hủy ") + order
                        + QStringLiteral(" tới bếp: Chưa bật máy in bếp. Vào Cài đặt → Máy in → "
                                         "Bếp / pha chế để cấu hình."));
            }
            EXPECT_EQ(quantities(cancels(id)), (QList<qint64> {1, 2}));
            EXPECT_TRUE(allPrinted(cancels(id), false));
            continue;
        }
        ASSERT_TRUE(waitFor([&] {
            return noticeOf(*page) == QStringLiteral("Đã báo hủy ") + order + QStringLiteral(" tới bếp / pha chế.");
        })) << noticeOf(*page).toStdString();
        ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
        // The milk coffee taken back before, then the black coffees the kitchen had.
        const QList<KitchenCancel> told = cancels(id);
        EXPECT_EQ(quantities(told), (QList<qint64> {1, 2}));
        EXPECT_TRUE(allPrinted(told, true));
        QList<KitchenCancel> asPending = told;
        for (KitchenCancel &row : asPending)
            row.printed = false;
        EXPECT_TRUE(isCancelTicket(printer.received(), id, asPending, from, QDateTime::currentDateTime()));
    }
}

// A "−" after the kitchen had the order leaves a take-back waiting: the kitchen button counts it
// beside the units to send, and paying the order sends it, alone, before anything else prints.
TEST_F(CartKitchenTest, ATakeBackLeftUnprintedIsCountedAndGoesOutWithThePayment)
{
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    sendToKitchen(orderId);
    ASSERT_TRUE(waitFor([&] { return cart().model()->rows().value(0).kitchenSentQty == 2; }));
    const OrderItem black = cart().model()->rows()[0];
    const OrderItem milk = cart().model()->rows()[1];
    const auto control = [&](int row, CartLineDelegate::Control which) {
        const QRect line = cart().lines()->visualRect(cart().model()->index(row));
        return CartLineDelegate::controlRect(line, which).center();
    };
    const QString word = services().labels().kitchenTicket();
    QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {},
        control(0, CartLineDelegate::Control::decrease));
    ASSERT_TRUE(waitFor([&] {
        return cart().kitchenButton()->text() == word + QStringLiteral(" (-1)");
    })) << cart().kitchenButton()->text().toStdString();
    QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {},
        control(1, CartLineDelegate::Control::increase));
    ASSERT_TRUE(waitFor([&] {
        return cart().kitchenButton()->text() == word + QStringLiteral(" (+1, -1)");
    })) << cart().kitchenButton()->text().toStdString();

    const QList<KitchenCancel> pending = cancels(orderId);
    ASSERT_EQ(quantities(pending), (QList<qint64> {1}));
    const QDateTime from = QDateTime::currentDateTime();
    bool paid = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        whenModalOpens(QStringLiteral("paidDialog"), [&](QDialog *done) {
            paid = true;
            findButton(done, QStringLiteral("Xong"))->click();
        });
        QTest::mouseClick(findButton(payment, QStringLiteral("Đủ")), Qt::LeftButton);
        QTest::mouseClick(payment->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(cart().payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return paid; }));
    EXPECT_EQ(storedOrder(orderId).status, OrderStatus::paid);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    EXPECT_TRUE(
        isCancelTicket(printer.received(), orderId, pending, from, QDateTime::currentDateTime()));
    ASSERT_TRUE(waitFor([&] { return allPrinted(cancels(orderId), true); }));
    // The milk coffee added before paying was never asked of the kitchen: it stays unsent.
    for (const OrderItem &line : lines(orderId))
        EXPECT_EQ(line.kitchenSentQty, line.id == milk.id ? 1 : black.kitchenSentQty - 1)
            << line.id;
    drainLanes();
    EXPECT_EQ(printer.connections(), 1);
}

// A void while the kitchen printer refuses connections: the failure stays above the sales screen
// after its notice went, until "Gửi lại" prints the take-backs once the printer is back, a
// person dismisses it, or a ticket sent from elsewhere carries them.
TEST_F(CartKitchenTest, AFailedTakeBackStaysOnTheSalesScreenUntilSentOrDismissed)
{
    const int refusing = refusingPort();
    useKitchenPrinter(refusing);
    TakeBackAlertBar *bar = page->takeBackAlerts();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(page.get()));
    const auto voidSent = [&](qint64 id) {
        services().selectedOrder().set(id);
        EXPECT_TRUE(waitFor([&] { return cart().order() && cart().order()->id == id; }));
        sendToKitchen(id);
        whenModalOpens([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Khách đổi ý"));
            findButton(dialog, QStringLiteral("Lưu"))->click();
        });
        QTest::mouseClick(cart().voidButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return storedOrder(id).status == OrderStatus::voided; }));
    };
    const auto failureOf = [&](qint64 id) {
        return QStringLiteral("Chưa báo hủy đơn #%1 tới bếp: ").arg(storedOrder(id).code);
    };
    const auto shows = [&](const QStringList &starts) {
        const QStringList texts = bar->texts();
        if (texts.size() != starts.size() || !bar->isVisibleTo(page.get()))
            return false;
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (!texts[i].startsWith(starts[i]))
                return false;
        return true;
    };

    voidSent(orderId);
    ASSERT_TRUE(waitFor([&] { return shows({failureOf(orderId)}); }))
        << bar->texts().join(QStringLiteral("|")).toStdString();
    showNotice(page.get(), QString()); // the notice went; the failure stays
    EXPECT_TRUE(shows({failureOf(orderId)}));
    EXPECT_TRUE(allPrinted(cancels(orderId), false));

    // The printer is back: "Gửi lại" sends the black and milk coffees the kitchen had.
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    QList<KitchenCancel> pending = cancels(orderId);
    QDateTime from = QDateTime::currentDateTime();
    QTest::mouseClick(findButton(bar, QStringLiteral("Gửi lại")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    EXPECT_TRUE(
        isCancelTicket(printer.received(), orderId, pending, from, QDateTime::currentDateTime()));
    ASSERT_TRUE(waitFor([&] { return !bar->isVisibleTo(page.get()); }));
    EXPECT_TRUE(allPrinted(cancels(orderId), true));

    // Two more failures: one dismissed, one carried by a ticket sent from elsewhere.
    useKitchenPrinter(refusing);
    auto store = orders();
    const Product black = blackCoffee;
    const auto newOrder = [&] {
        return onWorker([store, black] {
            const qint64 id = store->createOrder();
            store->addItem(id, black, std::nullopt);
            return id;
        });
    };
    const qint64 dismissed = newOrder();
    const qint64 sentElsewhere = newOrder();
    voidSent(dismissed);
    voidSent(sentElsewhere);
    ASSERT_TRUE(waitFor([&] {
        return shows({failureOf(dismissed), failureOf(sentElsewhere)});
    })) << bar->texts().join(QStringLiteral("|")).toStdString();
    QTest::mouseClick(findButton(bar, QStringLiteral("Bỏ qua")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shows({failureOf(sentElsewhere)}); }));
    // Nothing was printed, and the choice is kept in the data: no later ticket carries them.
    EXPECT_TRUE(allPrinted(cancels(dismissed), true));
    sendToKitchen(sentElsewhere);
    ASSERT_TRUE(waitFor([&] { return !bar->isVisibleTo(page.get()); }));
}

// What the kitchen was not told is read from the data: a screen opened afresh (as after a
// restart, with no failure seen by this run) shows a paid order's unprinted take-back and an
// addition never sent, to whoever is signed in, until a ticket carries it or a person dismisses
// it; the dismissal is kept in the data, so a screen opened after it shows nothing.
TEST_F(CartKitchenTest, WhatTheKitchenWasNotToldShowsOnAFreshScreenUntilSentOrDismissed)
{
    auto store = orders();
    const Product black = blackCoffee;
    const Product milk = milkCoffee;
    // The kitchen had the order; one black coffee was taken back and the order was paid.
    sendToKitchen(orderId);
    const qint64 takenBack = orderId;
    const qint64 blackLine = cart().model()->rows()[0].id;
    onWorker([store, takenBack, blackLine] {
        store->changeItemQuantity(blackLine, -1);
        const qint64 total = store->getOrder(takenBack).order.totalVnd;
        store->pay(takenBack, total, PaymentMethod::cash);
    });
    // The kitchen had a black coffee of another order; a milk coffee added later never went.
    const qint64 added = onWorker([store, black] {
        const qint64 id = store->createOrder();
        store->addItem(id, black, std::nullopt);
        return id;
    });
    sendToKitchen(added);
    onWorker([store, added, milk] {
        store->addItem(added, milk, std::nullopt);
        store->pay(added, store->getOrder(added).order.totalVnd, PaymentMethod::cash);
    });
    // An order the kitchen never had is nobody's reminder.
    onWorker([store, black] {
        const qint64 id = store->createOrder();
        store->addItem(id, black, std::nullopt);
        store->pay(id, store->getOrder(id).order.totalVnd, PaymentMethod::cash);
    });
    const QString first = QStringLiteral("Chưa báo hủy món của đơn #%1 tới bếp.").arg(storedOrder(takenBack).code);
    const QString second = QStringLiteral("Chưa gửi món thêm của đơn #%1 tới bếp.").arg(storedOrder(added).code);

    // The kitchen printer is on again (set before the cashier, who may not set printers, signs
    // in), and the screen opens afresh for a cashier who opened none of these orders.
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    page.reset();
    shell.signIn(shell.addStaff(QStringLiteral("Thu ngân ca sau"), StaffRole::cashier));
    page = open();
    TakeBackAlertBar *bar = page->takeBackAlerts();
    ASSERT_TRUE(waitFor([&] { return bar->texts() == QStringList {first, second}; }))
        << bar->texts().join(QStringLiteral("|")).toStdString();
    EXPECT_TRUE(bar->isVisibleTo(page.get()));

    // "Gửi lại" of the addition sends it, and only its alert goes.
    const auto rowButton = [&](int row, const QString &text) {
        QList<QPushButton *> found;
        for (QPushButton *button : bar->findChildren<QPushButton *>())
            if (button->text() == text && button->isVisibleTo(bar))
                found << button;
        std::sort(found.begin(), found.end(), [bar](QPushButton *a, QPushButton *b) {
            return a->mapTo(bar, QPoint()).y() < b->mapTo(bar, QPoint()).y();
        });
        return found.value(row);
    };
    ASSERT_TRUE(waitFor([&] { return rowButton(1, QStringLiteral("Gửi lại")) != nullptr; }));
    QTest::mouseClick(rowButton(1, QStringLiteral("Gửi lại")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    ASSERT_TRUE(waitFor([&] { return bar->texts() == QStringList {first}; }))
        << bar->texts().join(QStringLiteral("|")).toStdString();
    // The bar follows the printed ticket; what the ticket carried is recorded in the kitchen's
    // lane right behind it.
    EXPECT_TRUE(waitFor([&] {
        const QList<OrderItem> sent = lines(added);
        return std::all_of(sent.cbegin(), sent.cend(),
            [](const OrderItem &line) { return line.kitchenSentQty == line.quantity; });
    }));

    // "Bỏ qua": nothing printed, and the choice is kept in the data. The bar lays its rows out
    // again once its texts changed: the button is clicked once it is there to see.
    ASSERT_TRUE(waitFor([&] { return rowButton(0, QStringLiteral("Bỏ qua")) != nullptr; }));
    QTest::mouseClick(rowButton(0, QStringLiteral("Bỏ qua")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar->isVisibleTo(page.get()); }));
    EXPECT_TRUE(allPrinted(cancels(takenBack), true));
    drainLanes();
    EXPECT_EQ(printer.connections(), 1);
    page.reset();
    page = open();
    drainLanes();
    EXPECT_TRUE(page->takeBackAlerts()->texts().isEmpty());
}

// An order whose first send failed (the kitchen printer off) waits for the kitchen as one with
// additions does: its alert shows once it leaves the cart and the close question counts it,
// after a restart and after its payment too, until "Gửi lại" prints it.
TEST_F(CartKitchenTest, AFirstSendThatFailedStaysPendingThroughARestartAndAPayment)
{
    useKitchenPrinter(refusingPort());
    QTest::mouseClick(cart().kitchenButton(), Qt::LeftButton);
    const QString refused = QStringLiteral("Không kết nối được máy in");
    const QString unsent
        = QStringLiteral("Chưa gửi món của đơn #%1 tới bếp").arg(storedOrder(orderId).code);
    // The failure names its order, as its alert does.
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page).startsWith(unsent + QStringLiteral(": ") + refused); }))
        << noticeOf(*page).toStdString();
    services().selectedOrder().clear();
    TakeBackAlertBar *bar = page->takeBackAlerts();
    ASSERT_TRUE(waitFor([&] {
        return bar->texts().size() == 1 && bar->texts()[0].startsWith(unsent + QStringLiteral(": ") + refused);
    })) << bar->texts().join(u'|').toStdString();
    EXPECT_EQ(takeBackAlerts(services()).pendingCount(), 1);

    // The program starts again, and the order is paid by card.
    page.reset();
    shell.services().reload();
    shell.startReady();
    page = open();
    bar = page->takeBackAlerts();
    ASSERT_TRUE(waitFor([&] { return bar->texts() == QStringList {unsent + u'.'}; }))
        << bar->texts().join(u'|').toStdString();
    auto store = orders();
    const qint64 id = orderId;
    onWorker([store, id] {
        store->pay(id, store->getOrder(id).order.totalVnd, PaymentMethod::card);
    });
    drainLanes();
    EXPECT_EQ(bar->texts(), QStringList {unsent + u'.'});
    EXPECT_EQ(takeBackAlerts(services()).pendingCount(), 1);

    // The printer is back: "Gửi lại" prints the whole order, once.
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    QTest::mouseClick(findButton(bar, QStringLiteral("Gửi lại")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return printer.closed() == 1; }));
    // Recorded once the printer took it; the alert and the close question then count nothing.
    ASSERT_TRUE(waitFor([&] { return takeBackAlerts(services()).pendingCount() == 0; }));
    EXPECT_FALSE(bar->isVisibleTo(page.get()));
    for (const OrderItem &line : lines(orderId))
        EXPECT_EQ(line.kitchenSentQty, line.quantity);
}

// "Bỏ qua" marks as told what its alert showed: the two coffees another machine added as the
// person tapped (their change reached the data first) still wait for the kitchen.
TEST_F(CartKitchenTest, DismissingMarksWhatTheAlertShowedNotWhatCameSince)
{
    sendToKitchen(orderId);
    auto store = orders();
    const qint64 blackLine = cart().model()->rows()[0].id; // two black coffees, sent
    onWorker([store, blackLine] { store->changeItemQuantity(blackLine, 1); });
    services().selectedOrder().clear();
    TakeBackAlertBar *bar = page->takeBackAlerts();
    const QString added
        = QStringLiteral("Chưa gửi món thêm của đơn #%1 tới bếp.").arg(storedOrder(orderId).code);
    ASSERT_TRUE(waitFor([&] { return bar->texts() == QStringList {added}; }))
        << bar->texts().join(u'|').toStdString();
    QAbstractButton *dismiss = findButton(bar, QStringLiteral("Bỏ qua"));
    ASSERT_NE(dismiss, nullptr);

    services().database()->run(
        [store, blackLine] { store->changeItemQuantity(blackLine, 2); }, page.get(), [] {},
        [](std::exception_ptr error) { std::rethrow_exception(error); });
    QTest::mouseClick(dismiss, Qt::LeftButton);
    const auto black = [&] {
        for (const OrderItem &line : lines(orderId))
            if (line.id == blackLine)
                return line;
        return OrderItem();
    };
    ASSERT_TRUE(waitFor([&] { return black().kitchenSentQty != 2; }));
    EXPECT_EQ(black().quantity, 5);
    EXPECT_EQ(black().kitchenSentQty, 3) << "the one coffee the alert showed";
    ASSERT_TRUE(waitFor([&] { return bar->texts() == QStringList {added}; }))
        << bar->texts().join(u'|').toStdString();
}

// Quick taps on the kitchen button while its send is under way do nothing more: one ticket and
// no "Không có món mới" question, which would offer the kitchen the same dishes again (and
// stack one question on another). Once the send ended a tap asks, opening on "Không": Return
// prints nothing.
TEST_F(CartKitchenTest, QuickTapsOnTheKitchenButtonSendOneTicketAndAskNothing)
{
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    // Every question is answered as a hurried person does: Return on what has the focus.
    const QStringList &questions = answerWithReturn();
    QPushButton *kitchen = cart().kitchenButton();
    const QString sent = QStringLiteral("Đã gửi order tới bếp / pha chế.");
    const auto allSent = [&] {
        for (const OrderItem &line : lines(orderId))
            if (line.kitchenSentQty != line.quantity)
                return false;
        return true;
    };
    auto store = orders();
    const Product milk = milkCoffee;
    for (int taps : {2, 3}) {
        SCOPED_TRACE(taps);
        if (taps == 3) // an addition, for a second ticket
            onWorker([store, id = orderId, milk] { store->addItem(id, milk, std::nullopt); });
        ASSERT_TRUE(waitFor([&] { return kitchen->isEnabled() && kitchen->isVisible(); }));
        const int before = printer.closed();
        showNotice(page.get(), QString());
        quickTaps(kitchen, kitchen->rect().center(), taps);
        ASSERT_TRUE(waitFor([&] { return printer.closed() == before + 1 && allSent(); }));
        ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == sent; }))
            << noticeOf(*page).toStdString();
    }
    // A tap once the send ended: the question opens on "Không".
    QTest::mouseClick(kitchen, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !questions.isEmpty() && !QApplication::activeModalWidget(); }));
    drainLanes();
    EXPECT_EQ(questions, QStringList {QStringLiteral("Không")});
    EXPECT_EQ(printer.connections(), 2);
}

// A kitchen send the printer refused is an error: it stays, with its close button, until the
// person closes it.
TEST_F(CartKitchenTest, AFailedKitchenSendStaysUntilClosed)
{
    useKitchenPrinter(refusingPort());
    QTest::mouseClick(cart().kitchenButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return noticeOf(*page).contains(QStringLiteral(": Không kết nối được máy in"));
    })) << noticeOf(*page).toStdString();
    NoticeHost *host = NoticeHost::findForWindow(page.get());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->closeButton()->isVisibleTo(host));
    // Longer than news stays: the failure is still there.
    QTest::qWait(NoticeHost::kDisplayMs + 1000);
    EXPECT_TRUE(noticeOf(*page).contains(QStringLiteral(": Không kết nối được máy in")));
    QTest::mouseClick(host->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return noticeOf(*page).isEmpty(); }));
}

// Once its error notice is closed, an order whose first send failed still shows on its own
// kitchen button what it owes the kitchen, every unit of it: its alert is hidden while it is
// the order in the cart.
TEST_F(CartKitchenTest, TheCartsKitchenButtonCountsAFailedFirstSend)
{
    useKitchenPrinter(refusingPort());
    const QString word = services().labels().kitchenTicket();
    EXPECT_EQ(cart().kitchenButton()->text(), word) << "nothing tried yet: nothing owed";
    QTest::mouseClick(cart().kitchenButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return noticeOf(*page).contains(QStringLiteral(": Không kết nối được máy in"));
    })) << noticeOf(*page).toStdString();
    QTest::mouseClick(NoticeHost::findForWindow(page.get())->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page).isEmpty(); }));
    EXPECT_TRUE(page->takeBackAlerts()->texts().isEmpty()) << "the cart's order has no alert";
    EXPECT_TRUE(waitFor([&] { return cart().kitchenButton()->text() == word + QStringLiteral(" (3)"); }))
        << cart().kitchenButton()->text().toStdString();
}

// A ticket the printer took whose record the data refused: the kitchen has it, so it is told as
// printed and not recorded, never as not sent; "Gửi lại" asks before printing the same lines
// again, opening on "Không", which records again without printing; the record is tried on its
// own until it holds.
TEST_F(CartKitchenTest, ATicketPrintedButNotRecordedIsNeverToldAsUnsentNorPrintedAgainUnasked)
{
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    AppDatabase &db = *services().database();
    onWorker([&db] {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF kitchen_sent_qty ON "
                                  "order_items BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const QString state
        = QStringLiteral("Order của đơn #%1 đã in nhưng chưa ghi nhận").arg(storedOrder(orderId).code);
    QTest::mouseClick(cart().kitchenButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page).startsWith(state + QStringLiteral(": ")); }))
        << noticeOf(*page).toStdString();
    EXPECT_EQ(printer.connections(), 1);
    services().selectedOrder().clear();
    TakeBackAlertBar *bar = page->takeBackAlerts();
    ASSERT_TRUE(waitFor([&] { return bar->texts().size() == 1 && bar->texts()[0].startsWith(state); }))
        << bar->texts().join(u'|').toStdString();

    // Every question is answered as a hurried person does: Return on what has the focus.
    const QStringList &questions = answerWithReturn();
    QTest::mouseClick(findButton(bar, QStringLiteral("Gửi lại")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !questions.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(questions, QStringList {QStringLiteral("Không")});
    ASSERT_TRUE(waitFor([&] { return bar->texts().size() == 1; }));
    EXPECT_TRUE(bar->texts()[0].startsWith(state)) << bar->texts()[0].toStdString();

    // The data takes the record again: it holds without a second ticket.
    onWorker([&db] { db.execute(QStringLiteral("DROP TRIGGER refuse")); });
    const auto allSent = [&] {
        for (const OrderItem &line : lines(orderId))
            if (line.kitchenSentQty != line.quantity)
                return false;
        return true;
    };
    EXPECT_TRUE(waitFor([&] { return allSent() && bar->texts().isEmpty(); }, 60000));
    drainLanes();
    EXPECT_EQ(printer.connections(), 1);
}

// Alerts coming and going move nothing a cashier taps: the new-order button, the grid, the cart
// and its buttons stay where they were.
TEST_F(CartKitchenTest, AlertsMoveNeitherTheGridNorTheCart)
{
    useKitchenPrinter(refusingPort());
    auto store = orders();
    const Product black = blackCoffee;
    const qint64 other = onWorker([store, black] {
        const qint64 id = store->createOrder();
        store->addItem(id, black, std::nullopt);
        return id;
    });
    const auto places = [&] {
        QList<QRect> rects;
        const QList<QWidget *> tapped {page->newOrderButton(), page->productGrid(), page->cart(),
            cart().payButton(), cart().voidButton()};
        for (QWidget *widget : tapped)
            rects << QRect(widget->mapTo(page.get(), QPoint()), widget->size());
        return rects;
    };
    services().selectedOrder().set(other);
    ASSERT_TRUE(waitFor([&] { return cart().order() && cart().order()->id == other; }));
    QCoreApplication::processEvents();
    const QList<QRect> before = places();
    sendToKitchen(other);
    whenModalOpens([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Khách đổi ý"));
        findButton(dialog, QStringLiteral("Lưu"))->click();
    });
    QTest::mouseClick(cart().voidButton(), Qt::LeftButton);
    TakeBackAlertBar *bar = page->takeBackAlerts();
    ASSERT_TRUE(waitFor([&] { return bar->isVisibleTo(page.get()) && !bar->texts().isEmpty(); }));
    services().selectedOrder().set(orderId);
    ASSERT_TRUE(waitFor([&] { return cart().order() && cart().order()->id == orderId; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), before) << "with an alert";
    QTest::mouseClick(findButton(bar, QStringLiteral("Bỏ qua")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !bar->isVisibleTo(page.get()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), before) << "once it went";
}

// The kitchen button's count grows without widening it: the print row keeps its split whatever
// the count.
TEST_F(CartKitchenTest, ThePrintRowKeepsItsSplitAsTheKitchenCountGrows)
{
    LoopbackPrinter printer;
    useKitchenPrinter(printer.port());
    auto store = settings();
    PrinterSettings receipt;
    receipt.mode = PrintMode::lan;
    receipt.host = QStringLiteral("127.0.0.1");
    receipt.port = printer.port();
    onWorker([store, receipt] { store->savePrinterSettings(receipt, PrinterRole::cashier); });
    ASSERT_TRUE(waitFor([&] { return printingEnabled(printerSettingsWatch(services())); }));
    QPushButton *kitchen = cart().kitchenButton();
    QAbstractButton *print = findButton(&cart(), QStringLiteral("In tạm tính"));
    ASSERT_NE(print, nullptr);
    QCoreApplication::processEvents();
    const QRect kitchenBefore = kitchen->geometry();
    const QRect printBefore = print->geometry();
    sendToKitchen(orderId);
    const auto control = [&](int row, CartLineDelegate::Control which) {
        const QRect line = cart().lines()->visualRect(cart().model()->index(row));
        return CartLineDelegate::controlRect(line, which).center();
    };
    QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {},
        control(0, CartLineDelegate::Control::decrease));
    QTest::mouseClick(cart().lines()->viewport(), Qt::LeftButton, {},
        control(1, CartLineDelegate::Control::increase));
    const QString word = services().labels().kitchenTicket();
    ASSERT_TRUE(waitFor([&] { return kitchen->text() == word + QStringLiteral(" (+1, -1)"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(kitchen->geometry(), kitchenBefore);
    EXPECT_EQ(print->geometry(), printBefore);
    // "In tạm tính" keeps the room of its words; the kitchen's button has the rest.
    EXPECT_GE(kitchen->width(), print->width());
}

TEST_F(CartTest, DiscountAboveTheThresholdAsksForApprovalOfACashier)
{
    // A cashier's 50 % needs a manager's PIN; with no PIN given, nothing changes and the
    // dialog is back with the 50 typed.
    shell.signIn(shell.addStaff(QStringLiteral("Thu ngân"), StaffRole::cashier));
    services().selectedOrder().set(orderId); // signing in clears the selection
    ASSERT_TRUE(waitFor([&] { return cart().order().has_value(); }));
    bool approvalAsked = false;
    QString kept;
    whenModalOpens([&](QDialog *dialog) {
        auto *discount = qobject_cast<DiscountDialog *>(dialog);
        ASSERT_NE(discount, nullptr);
        QTest::keyClicks(discount->percentField(), QStringLiteral("50"));
        // The owner and the manager may approve: the chooser comes first. Named, since the
        // discount dialog stays the modal one until it opens.
        whenModalOpens(QStringLiteral("approverChooser"), [&](QDialog *approval) {
            approvalAsked = true;
            approval->reject();
        });
        discount->submit();
        EXPECT_TRUE(waitFor([&] { return approvalAsked && !discount->isSubmitting(); }));
        EXPECT_TRUE(discount->isVisible());
        EXPECT_FALSE(discount->errorLabel()->isVisible());
        kept = discount->percentField()->text();
        discount->reject();
    });
    cart().discount();
    EXPECT_TRUE(approvalAsked);
    EXPECT_EQ(kept, QStringLiteral("50"));
    EXPECT_EQ(storedOrder(orderId).discountPercent, 0);

    // Within the threshold it applies at once.
    whenModalOpens([](QDialog *dialog) {
        auto *discount = qobject_cast<DiscountDialog *>(dialog);
        discount->percentField()->setText(QStringLiteral("10"));
        discount->submit();
    });
    cart().discount();
    ASSERT_TRUE(waitFor([&] { return storedOrder(orderId).discountPercent == 10; }));
}

// ---- The dialogs

TEST(SalesDialogs, QuickNotesAppendWhileTheResultFits)
{
    EXPECT_EQ(NoteDialog::withQuickNote(QString(), QStringLiteral("Ít đá")), QStringLiteral("Ít đá"));
    EXPECT_EQ(NoteDialog::withQuickNote(QStringLiteral(" Ít đá "), QStringLiteral("Mang đi")),
        QStringLiteral("Ít đá, Mang đi"));
    const QString ninetyFive(95, u'x');
    EXPECT_EQ(NoteDialog::withQuickNote(ninetyFive, QStringLiteral("Ít đá")), ninetyFive)
        << "102 characters would not fit";
    EXPECT_EQ(NoteDialog::withQuickNote(QString(93, u'x'), QStringLiteral("Ít đá")).size(), 100);
}

TEST(SalesDialogs, ANoteOfSeveralLinesIsPastedOntoOneLine)
{
    const struct
    {
        const char16_t *pasted;
        const char16_t *kept;
    } cases[] = {
        {u"Ít đá\nnhiều sữa", u"Ít đá, nhiều sữa"},
        {u"Ít đá\r\nnhiều sữa\r\n", u"Ít đá, nhiều sữa"},
        {u"Ít đá,\n  nhiều sữa", u"Ít đá, nhiều sữa"},
        {u"Ít đá\n\n\nnhiều sữa \nmang về", u"Ít đá, nhiều sữa, mang về"},
        {u"\nÍt đá", u"Ít đá"},
    };
    ensureThemed();
    for (const auto &c : cases) {
        const QString pasted = QString::fromUtf16(c.pasted);
        NoteDialog dialog(QStringLiteral("Trà đào"), QString(), LabelSet::cafe(), nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *field = dialog.field()->edit();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString::fromUtf16(c.kept)) << pasted.toStdString();
        EXPECT_EQ(field->cursorPosition(), field->text().size()) << pasted.toStdString();
        // What is typed next goes on after the pasted text.
        QTest::keyClicks(field, QStringLiteral("!"));
        EXPECT_TRUE(field->text().endsWith(u'!')) << pasted.toStdString();
    }
}

TEST(SalesDialogs, AQuickNoteDoubleTappedIsAddedOnce)
{
    ensureThemed();
    NoteDialog dialog(QStringLiteral("Trà đào"), QStringLiteral("Nhiều đá"), LabelSet::cafe(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    settleLayout(dialog);
    bool tapped = false;
    doubleTapAt(findButton(&dialog, QStringLiteral("Ít ngọt")), {}, [&] { tapped = true; });
    ASSERT_TRUE(waitFor([&] { return tapped; }));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Nhiều đá, Ít ngọt"));
    // Another chip still adds its own note; one already written out is not written again.
    clickAt(findButton(&dialog, QStringLiteral("Ít đá")));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Nhiều đá, Ít ngọt, Ít đá"));
    clickAt(findButton(&dialog, QStringLiteral("Nhiều đá")));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Nhiều đá, Ít ngọt, Ít đá"));
}

TEST(SalesDialogs, NoteDialogReturnsTheTextAsTyped)
{
    ensureThemed();
    NoteDialog dialog(QStringLiteral("Cà phê sữa"), QStringLiteral("Ít đá"), LabelSet::cafe(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ghi chú: Cà phê sữa"));
    findButton(&dialog, QStringLiteral("Mang đi"))->click();
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("Ít đá, Mang đi"));
    whenModalOpens([](QDialog *d) {
        static_cast<NoteDialog *>(d)->field()->setText(QStringLiteral("  "));
        findButton(d, QStringLiteral("Lưu"))->click();
    });
    EXPECT_EQ(dialog.ask(), QStringLiteral("  "));
}

TEST(SalesDialogs, DiscountPercentRefusesAFractionAndStopsAbove100)
{
    ensureThemed();
    DiscountDialog dialog(0, 0, QString(), nullptr);
    EXPECT_TRUE(dialog.percentField()->text().isEmpty());
    // A typed fraction stays as typed and is refused: it never turns into another number.
    QTest::keyClicks(dialog.percentField(), QStringLiteral("7.5"));
    EXPECT_EQ(dialog.percentField()->text(), QStringLiteral("7.5"));
    dialog.submit();
    EXPECT_TRUE(dialog.errorLabel()->isVisibleTo(&dialog));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.percentField()->setText(QStringLiteral("150"));
    dialog.submit();
    EXPECT_TRUE(dialog.errorLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.errorLabel()->text(), QStringLiteral("Giảm % phải từ 0 đến 100"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Empty fields mean 0 and 0, which removes the discount.
    DiscountDialog emptied(10, 5000, QStringLiteral("Khai trương"), nullptr);
    EXPECT_EQ(emptied.percentField()->text(), QStringLiteral("10"));
    EXPECT_EQ(emptied.amountField()->text(), QStringLiteral("5.000"));
    whenModalOpens([](QDialog *d) {
        auto *discount = static_cast<DiscountDialog *>(d);
        discount->percentField()->clear();
        discount->amountField()->setText(QString());
        discount->submit();
    });
    const std::optional<DiscountInput> result = emptied.ask();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->percent, 0);
    EXPECT_EQ(result->fixed, 0);
    EXPECT_EQ(result->reason, QStringLiteral("Khai trương"));
}

TEST(SalesDialogs, DeliveryAppDialog)
{
    ensureThemed();
    EXPECT_EQ(DeliveryAppDialog::apps(),
        (QStringList {QStringLiteral("GrabFood"), QStringLiteral("ShopeeFood"), QStringLiteral("Gojek"),
            QStringLiteral("Be")}));
    {
        DeliveryAppDialog dialog(nullptr);
        whenModalOpens([](QDialog *d) {
            auto *delivery = static_cast<DeliveryAppDialog *>(d);
            delivery->field()->setText(QStringLiteral("   "));
            findButton(d, QStringLiteral("Tạo đơn"))->click();
            EXPECT_TRUE(d->isVisible()) << "blank text does nothing";
            findButton(d, QStringLiteral("Be"))->click();
        });
        EXPECT_EQ(dialog.ask(), QStringLiteral("Be"));
    }
    DeliveryAppDialog typed(nullptr);
    whenModalOpens([](QDialog *d) {
        static_cast<DeliveryAppDialog *>(d)->field()->setText(QStringLiteral(" Baemin "));
        findButton(d, QStringLiteral("Tạo đơn"))->click();
    });
    EXPECT_EQ(typed.ask(), QStringLiteral(" Baemin "));
}

struct PaymentCase
{
    const char *name;
    qint64 total;
    PaymentMethod method;
    QString cash;
    QString wallet;
    QString balance;
    bool canPay;
    std::optional<qint64> received;
    std::optional<QString> detail;
};

void PrintTo(const PaymentCase &c, std::ostream *out)
{
    *out << c.name;
}

class PaymentDialogCases : public ::testing::TestWithParam<PaymentCase>
{
};

TEST_P(PaymentDialogCases, BalanceAndResult)
{
    ensureThemed();
    const PaymentCase &c = GetParam();
    PaymentDialog dialog(c.total, nullptr, nullptr);
    dialog.walletField()->setText(c.wallet);
    dialog.cashField()->setText(c.cash);
    dialog.choose(c.method);
    if (c.method == PaymentMethod::cash) {
        EXPECT_EQ(dialog.balanceLabel()->text(), c.balance);
    }
    EXPECT_EQ(dialog.confirmButton()->isEnabled(), c.canPay);
    const PaymentInput input = dialog.input();
    EXPECT_EQ(input.method, c.method);
    EXPECT_EQ(input.cashReceivedVnd, c.received);
    EXPECT_EQ(input.detail, c.detail);
}

INSTANTIATE_TEST_SUITE_P(Sales, PaymentDialogCases,
    ::testing::Values(
        PaymentCase {"empty cash is exact", 65000, PaymentMethod::cash, QString(), QString(),
            QStringLiteral("Tiền thối: ") + money(0), true, 65000, std::nullopt},
        PaymentCase {"a word is no cash", 65000, PaymentMethod::cash, QStringLiteral("abc"), QString(),
            QStringLiteral("Còn thiếu: ") + money(65000), false, 0, std::nullopt},
        PaymentCase {"short cash", 65000, PaymentMethod::cash, QStringLiteral("50000"), QString(),
            QStringLiteral("Còn thiếu: ") + money(15000), false, 50000, std::nullopt},
        PaymentCase {"change", 65000, PaymentMethod::cash, QStringLiteral("100000"), QString(),
            QStringLiteral("Tiền thối: ") + money(35000), true, 100000, std::nullopt},
        PaymentCase {"zero total", 0, PaymentMethod::cash, QStringLiteral("0"), QString(),
            QStringLiteral("Tiền thối: ") + money(0), true, 0, std::nullopt},
        PaymentCase {"wallet trimmed", 65000, PaymentMethod::ewallet, QStringLiteral("10"),
            QStringLiteral("  Momo "), QString(), true, std::nullopt, QStringLiteral("Momo")},
        PaymentCase {"wallet empty", 65000, PaymentMethod::ewallet, QString(), QString(), QString(),
            true, std::nullopt, QString()},
        PaymentCase {"card drops the wallet", 65000, PaymentMethod::card, QStringLiteral("10"),
            QStringLiteral("Momo"), QString(), true, std::nullopt, std::nullopt}),
    PrintedCaseName());

TEST(SalesDialogs, PaymentChipsAndQuickAmounts)
{
    ensureThemed();
    PaymentDialog dialog(65000, nullptr, nullptr);
    QStringList chips;
    for (PaymentMethod method : PaymentDialog::methodOrder())
        chips << dialog.methodChip(method)->text();
    EXPECT_EQ(chips,
        (QStringList {QStringLiteral("Tiền mặt"), QStringLiteral("Chuyển khoản"), QStringLiteral("Thẻ (POS)"),
            QStringLiteral("Ví điện tử"), QStringLiteral("Khác")}));
    EXPECT_EQ(dialog.method(), PaymentMethod::cash);
    EXPECT_TRUE(dialog.methodChip(PaymentMethod::cash)->isChecked());
    findButton(&dialog, Money(100000).format())->click();
    EXPECT_EQ(dialog.cashField()->text(), QStringLiteral("100.000"));
    EXPECT_EQ(dialog.balanceLabel()->text(), QStringLiteral("Tiền thối: ") + money(35000));
    findButton(&dialog, QStringLiteral("Đủ"))->click();
    EXPECT_EQ(dialog.cashField()->text(), QStringLiteral("65.000"));
    findButton(&dialog, Money(50000).format())->click();
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
}

// ---- The new-order chooser

TEST_F(SalesPageTest, ChooserOpensTablesAndReopensABusyOne)
{
    const qint64 table1 = addTable(QStringLiteral("Sân 1"));
    addTable(QStringLiteral("Sân 2"));
    auto store = orders();
    const qint64 busyOrder = onWorker([store, table1] {
        NewOrder order;
        order.tableId = table1;
        return store->createOrder(order);
    });
    auto page = open();
    ASSERT_TRUE(waitFor([&] { return page->openOrdersModel()->rowCount() == 1; }));
    EXPECT_TRUE(page->openOrdersModel()->index(0).data().toString().endsWith(QStringLiteral(" · Sân 1")));

    QStringList entries;
    pickInNextList(entries, 2);
    page->newOrder();
    EXPECT_EQ(entries,
        (QStringList {QStringLiteral("Mang đi"), QStringLiteral("Giao hàng qua app…"),
            QStringLiteral("Sân 1 (đang có đơn – mở lại)"), QStringLiteral("Sân 2")}));
    EXPECT_EQ(selected(), busyOrder);
    EXPECT_EQ(openOrders().size(), 1) << "nothing created";

    // Delivery: the app's name is asked; cancelling creates nothing.
    whenModalOpens([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        list->setCurrentRow(1);
        whenModalOpens([](QDialog *apps) { findButton(apps, QStringLiteral("Hủy"))->click(); });
        emit list->itemActivated(list->currentItem());
    });
    page->newOrder();
    EXPECT_EQ(openOrders().size(), 1);
    whenModalOpens([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        list->setCurrentRow(1);
        whenModalOpens([](QDialog *apps) { findButton(apps, QStringLiteral("GrabFood"))->click(); });
        emit list->itemActivated(list->currentItem());
    });
    page->newOrder();
    ASSERT_TRUE(waitFor([&] { return openOrders().size() == 2 && selected() != busyOrder; }));
    const CafeOrder delivery = storedOrder(*selected());
    EXPECT_EQ(delivery.channel, SalesChannel::delivery);
    EXPECT_EQ(delivery.deliveryApp, QStringLiteral("GrabFood"));
}

} // namespace
