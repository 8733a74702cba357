// The sales screen under a finger, through the program's real main window. Double taps on its
// dialogs and pickers: the second tap lands wherever the first one left the screen (on the
// picker it opened, or on the screen behind the dialog it closed), and must act on nothing
// there. The controls the cashier aims at stay where they are while the order changes, and what
// just changed (the chosen group, the line added) is in view.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/cart_pane.h"
#include "features/sales/new_order.h"
#include "features/sales/payment_dialog.h"
#include "data/repositories/settings_repository.h"
#include "ui/chip_row.h"
#include "features/sales/sales_page.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "shell/main_window.h"
#include "shell/shell_fixture.h"
#include "ui/modal_windows.h"
#include "ui/money_field.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TouchWindowTest : public testing::TestWithParam<QSize>
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, GetParam(), StaffRole::manager);
        ASSERT_NE(window, nullptr);
        const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
        AppDatabase &db = *shell.services().database();
        shell.onWorker([&db, menu] {
            const auto &p = db.products();
            for (const Product &product : p.select().get()) {
                if (product.name == QStringLiteral("Cà phê sữa")) {
                    menu->addOption(product.id, QStringLiteral("Size Nhỏ"), 0);
                    menu->addOption(product.id, QStringLiteral("Size L"), 5000);
                }
            }
        });
    }

    void TearDown() override
    {
        closeDialogsAndMenus();
        QCoreApplication::processEvents();
        window.reset();
    }

    SalesPage &openSales()
    {
        // Home lays its tiles out again when its data arrives: the tile is tapped once it shows
        // where a finger reaches it.
        QWidget *salesTile = nullptr;
        EXPECT_TRUE(waitFor([&] {
            salesTile = nullptr;
            for (QWidget *tile : window->findChildren<QWidget *>(QStringLiteral("homeTile")))
                if (tile->accessibleName() == QStringLiteral("Bán hàng") && tile->isVisible()
                    && reaches(tile, tile->rect().center()))
                    salesTile = tile;
            return salesTile != nullptr;
        }));
        if (salesTile)
            clickAt(salesTile);
        EXPECT_TRUE(waitFor([this] { return window->router().location() == paths::sales; }));
        auto *page = qobject_cast<SalesPage *>(window->router().currentScreen());
        if (!page)
            throw std::runtime_error("no sales screen");
        EXPECT_TRUE(waitFor([page] { return page->isSettled(); }));
        settleLayout(*window);
        return *page;
    }

    // One "Cà phê đen" in the cart, then "Thanh toán": `inDialog` looks at the payment dialog
    // while it is open, and the dialog is cancelled after it.
    void payForOneCard(const std::function<void(PaymentDialog &)> &inDialog)
    {
        SalesPage &page = openSales();
        QListView *grid = page.productGrid();
        clickAt(grid->viewport(), grid->visualRect(cardOf(page, QStringLiteral("Cà phê đen"))).center());
        ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 1; }));
        bool done = false;
        whenModalOpens([&](QDialog *dialog) {
            auto *payment = qobject_cast<PaymentDialog *>(dialog);
            ASSERT_NE(payment, nullptr);
            inDialog(*payment);
            done = true;
            payment->reject();
        });
        clickAt(page.cart()->payButton());
        ASSERT_TRUE(waitFor([&] { return done && !QApplication::activeModalWidget(); }));
    }

    // A long menu: cards lie behind a dialog wherever it stands over the products, so a tap
    // that went through it would land on one.
    void fillFirstGroup()
    {
        const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
        AppDatabase &db = *shell.services().database();
        shell.onWorker([&db, menu] {
            const auto &p = db.products();
            const qint64 group = p.select()
                                     .where(p.name.equals(QStringLiteral("Cà phê đen")))
                                     .getSingle()
                                     .categoryId;
            for (int n = 1; n <= 40; ++n)
                menu->addProduct(group, QStringLiteral("Món %1").arg(n), 10000 + 1000 * n);
        });
    }

    // From now on, a dialog or menu that opens was opened by a tap that should have done
    // nothing: its title is kept and it is closed, so the test goes on to say so.
    // `tappedIn` is the dialog the double tap was made in: it may still show while the job its
    // first tap started runs (a slow store), which is no stray.
    void watchForStrayDialogs(QPointer<QWidget> tappedIn)
    {
        auto *poll = new QTimer(window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, tappedIn] {
            QWidget *top = QApplication::activePopupWidget();
            if (!top)
                top = QApplication::activeModalWidget();
            if (!top || top == tappedIn)
                return;
            strayDialogs << (top->windowTitle().isEmpty() ? QString::fromUtf8(top->metaObject()->className())
                                                          : top->windowTitle());
            closeDialogsAndMenus();
        });
        poll->start();
    }

    QList<CafeOrder> orders()
    {
        AppDatabase &db = *shell.services().database();
        return shell.onWorker([&db] { return db.orders().select().get(); });
    }

    QList<OrderItem> itemsOf(qint64 order)
    {
        AppDatabase &db = *shell.services().database();
        return shell.onWorker([&db, order] {
            const auto &i = db.orderItems();
            return i.select().where(i.orderId.equals(order)).get();
        });
    }

    // Lets a tap that did get through do what it does: a job, a selection, a dialog.
    void letTapsLand()
    {
        for (int i = 0; i < 30; ++i)
            QTest::qWait(20);
    }

    // The row of `list` that starts with `text`.
    static QRect rowOf(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchStartsWith);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found.value(0));
        return found.isEmpty() ? QRect() : list->visualItemRect(found.first());
    }

    QModelIndex cardOf(SalesPage &page, const QString &name)
    {
        const QList<Product> &rows = page.productModel()->rows();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].name == name)
                return page.productModel()->index(row, 0);
        return {};
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
    QStringList strayDialogs;
};

TEST_P(TouchWindowTest, ATableDoubleTappedInTheChooserOpensItsOrderAndAddsNothing)
{
    fillFirstGroup();
    SalesPage &page = openSales();
    bool tapped = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *chooser = qobject_cast<NewOrderChooser *>(dialog);
        ASSERT_NE(chooser, nullptr);
        settleLayout(*chooser);
        QListWidget *list = chooser->list();
        doubleTapAt(list->viewport(), rowOf(list, QStringLiteral("Bàn 5")).center(), [&, tappedIn = QPointer<QWidget>(chooser)] {
            tapped = true;
            watchForStrayDialogs(tappedIn);
        });
    });
    clickAt(page.newOrderButton());
    ASSERT_TRUE(waitFor([&] { return tapped; }));
    letTapsLand();
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.cart()->isSettled(); }));

    EXPECT_TRUE(strayDialogs.isEmpty()) << strayDialogs.join(QStringLiteral(", ")).toStdString();
    const QList<CafeOrder> all = orders();
    ASSERT_EQ(all.size(), 1) << "the second tap opened another order";
    ASSERT_TRUE(all.first().tableId.has_value());
    EXPECT_EQ(shell.services().selectedOrder().value(), all.first().id);
    EXPECT_TRUE(itemsOf(all.first().id).isEmpty()) << "the second tap added a product";
}

TEST_P(TouchWindowTest, ADeliveryAppChipDoubleTappedOpensOneEmptyOrder)
{
    fillFirstGroup();
    SalesPage &page = openSales();
    bool tapped = false;
    whenModalOpens([&](QDialog *chooser) {
        settleLayout(*chooser);
        QListWidget *list = static_cast<NewOrderChooser *>(chooser)->list();
        whenModalOpens(QStringLiteral("deliveryAppDialog"), [&](QDialog *apps) {
            settleLayout(*apps);
            doubleTapAt(findButton(apps, QStringLiteral("GrabFood")), {}, [&, tappedIn = QPointer<QWidget>(apps)] {
                tapped = true;
                watchForStrayDialogs(tappedIn);
            });
        });
        clickAt(list->viewport(), rowOf(list, QStringLiteral("Giao hàng qua app")).center());
    });
    clickAt(page.newOrderButton());
    ASSERT_TRUE(waitFor([&] { return tapped; }));
    letTapsLand();
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.cart()->isSettled(); }));

    EXPECT_TRUE(strayDialogs.isEmpty()) << strayDialogs.join(QStringLiteral(", ")).toStdString();
    const QList<CafeOrder> all = orders();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().deliveryApp.value_or(QString()), QStringLiteral("GrabFood"));
    EXPECT_TRUE(itemsOf(all.first().id).isEmpty()) << "the second tap added a product";
}

TEST_P(TouchWindowTest, CardsDoubleTappedCountTwiceUnlessTheFirstTapOpenedAPicker)
{
    SalesPage &page = openSales();
    QListView *grid = page.productGrid();

    // A card without options: the second tap is a second unit.
    const QModelIndex black = cardOf(page, QStringLiteral("Cà phê đen"));
    ASSERT_TRUE(black.isValid());
    bool tapped = false;
    doubleTapAt(grid->viewport(), grid->visualRect(black).center(), [&] { tapped = true; });
    ASSERT_TRUE(waitFor([&] { return tapped; }));
    ASSERT_TRUE(waitFor([&] {
        return page.cart()->isSettled() && page.cart()->model()->rowCount() == 1
            && page.cart()->model()->rows().first().quantity == 2;
    })) << "a quick second tap on a plain card is a second unit";

    // A card with options: the first tap opens the picker, the second lands on it and chooses
    // nothing; the picker waits for a tap of its own.
    const QModelIndex milk = cardOf(page, QStringLiteral("Cà phê sữa"));
    ASSERT_TRUE(milk.isValid());
    QStringList seen;
    tapped = false;
    doubleTapAt(grid->viewport(), grid->visualRect(milk).center(), [&] {
        tapped = true;
        auto *picker = qobject_cast<OptionPickerDialog *>(QApplication::activeModalWidget());
        seen << (picker ? QStringLiteral("picker open") : QStringLiteral("picker gone"));
        if (!picker)
            return;
        QTest::qWait(100);
        QListWidget *list = picker->findChild<QListWidget *>();
        clickAt(list->viewport(), rowOf(list, QStringLiteral("Size L")).center());
    });
    ASSERT_TRUE(waitFor([&] { return tapped && !QApplication::activeModalWidget(); }));
    letTapsLand();
    EXPECT_EQ(seen, QStringList {QStringLiteral("picker open")})
        << "the second tap chose a row of the picker";
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 2; }));
    const OrderItem added = page.cart()->model()->rows().at(1);
    EXPECT_EQ(added.quantity, 1);
    EXPECT_TRUE(added.optionSnapshot.has_value() && added.optionSnapshot->startsWith(QStringLiteral("Size L")))
        << added.optionSnapshot.value_or(QStringLiteral("no option")).toStdString();
}

TEST_P(TouchWindowTest, SaveDoubleTappedInTheNoteDialogSavesOnceAndTouchesNothingBehind)
{
    fillFirstGroup();
    SalesPage &page = openSales();
    QListView *grid = page.productGrid();
    grid->scrollTo(cardOf(page, QStringLiteral("Cà phê đen")));
    clickAt(grid->viewport(), grid->visualRect(cardOf(page, QStringLiteral("Cà phê đen"))).center());
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 1; }));
    settleLayout(*window);
    const qint64 order = *shell.services().selectedOrder().value();

    bool tapped = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *note = qobject_cast<NoteDialog *>(dialog);
        ASSERT_NE(note, nullptr);
        settleLayout(*note);
        typeText(note->findChild<QLineEdit *>(), QStringLiteral("Ít đá"));
        doubleTapAt(findButton(note, QStringLiteral("Lưu")), {}, [&, tappedIn = QPointer<QWidget>(note)] {
            tapped = true;
            watchForStrayDialogs(tappedIn);
        });
    });
    CartLinesView *lines = page.cart()->lines();
    const QRect line = lines->visualRect(lines->model()->index(0, 0));
    clickAt(lines->viewport(), CartLineDelegate::controlRect(line, CartLineDelegate::Control::note).center());
    ASSERT_TRUE(waitFor([&] { return tapped; }));
    letTapsLand();
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.cart()->isSettled(); }));

    EXPECT_TRUE(strayDialogs.isEmpty()) << "the second tap opened " << strayDialogs.join(QStringLiteral(", ")).toStdString();
    const QList<OrderItem> items = itemsOf(order);
    ASSERT_EQ(items.size(), 1) << "the second tap added a product";
    EXPECT_EQ(items.first().quantity, 1);
    EXPECT_EQ(items.first().note.value_or(QString()), QStringLiteral("Ít đá"));
    EXPECT_EQ(orders().size(), 1);
    EXPECT_EQ(shell.services().selectedOrder().value(), order);
}

// "Đơn mới" opens its chooser centred over what the screen shows of the window, the same each
// time: tapped once, tapped twice quickly, and once a table is busy (its row says so).
TEST_P(TouchWindowTest, TheNewOrderChooserOpensInTheSamePlaceEachTime)
{
    SalesPage &page = openSales();
    QList<QRect> places;
    const auto openAndNote = [&](bool doubleTap, const QString &row) {
        bool done = false;
        bool second = !doubleTap;
        whenModalOpens([&](QDialog *dialog) {
            auto *chooser = qobject_cast<NewOrderChooser *>(dialog);
            ASSERT_NE(chooser, nullptr);
            // A row is chosen after the double tap, as a person does.
            ASSERT_TRUE(waitFor([&] { return second; }));
            settleLayout(*chooser);
            places << chooser->frameGeometry();
            const QPoint centre = chooser->frameGeometry().center();
            // The middle of what the screen shows of the window.
            const QPoint middle = window->frameGeometry()
                                      .intersected(window->screen()->availableGeometry())
                                      .center();
            EXPECT_LE((centre - middle).manhattanLength(), 2)
                << "the chooser stands off the window's middle at " << centre.x() << ","
                << centre.y();
            QListWidget *list = chooser->list();
            clickAt(list->viewport(), rowOf(list, row).center());
            done = true;
        });
        if (doubleTap) {
            doubleTapAt(page.newOrderButton(), {}, [&] { second = true; });
            ASSERT_TRUE(waitFor([&] { return second; }));
        } else {
            clickAt(page.newOrderButton());
        }
        ASSERT_TRUE(waitFor([&] { return done && !QApplication::activeModalWidget(); }));
        ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.cart()->isSettled(); }));
    };
    openAndNote(false, QStringLiteral("Bàn 2"));
    openAndNote(true, QStringLiteral("Bàn 3"));
    openAndNote(false, QStringLiteral("Mang đi"));
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[1], places[0]) << "a double tap opened it elsewhere";
    EXPECT_EQ(places[2], places[0]) << "with a busy table it opened elsewhere";
    EXPECT_EQ(orders().size(), 3);
}

// Where `widget` stands in its window, and how large it is.
QRect placeOf(const QWidget *widget)
{
    return QRect(inWindow(widget, QPoint()), widget->size());
}

TEST_P(TouchWindowTest, TheCartsButtonsKeepTheirPlaceWhileTheOrderChanges)
{
    const std::shared_ptr<SettingsRepository> settings = shell.services().stores()->settings();
    PrinterSettings printer;
    printer.mode = PrintMode::lan;
    printer.host = QStringLiteral("127.0.0.1");
    shell.onWorker([settings, printer] {
        settings->savePrinterSettings(printer, PrinterRole::cashier);
        settings->savePrinterSettings(printer, PrinterRole::kitchen);
    });
    SalesPage &page = openSales();
    CartPane *cart = page.cart();
    QListView *grid = page.productGrid();
    clickAt(grid->viewport(), grid->visualRect(cardOf(page, QStringLiteral("Cà phê đen"))).center());
    ASSERT_TRUE(waitFor([&] { return cart->isSettled() && cart->model()->rowCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return cart->kitchenButton()->isVisible(); }));
    settleLayout(*window);
    const qint64 order = *shell.services().selectedOrder().value();
    const QList<QWidget *> buttons {cart->discountButton(), cart->voidButton(), cart->printButton(),
        cart->kitchenButton(), cart->payButton()};
    QList<QRect> places;
    for (QWidget *button : buttons)
        places << placeOf(button);
    // Where the "+" of a line stands across the window (its left edge and width): the same on
    // every line, whatever their number.
    CartLinesView *lines = cart->lines();
    const auto plusAcross = [&] {
        const QModelIndex last = lines->model()->index(lines->model()->rowCount() - 1, 0);
        const QRect plus = CartLineDelegate::controlRect(
            lines->visualRect(last), CartLineDelegate::Control::increase);
        return std::pair(inWindow(lines->viewport(), plus.topLeft()).x(), plus.width());
    };
    const std::pair<int, int> plusPlace = plusAcross();
    const auto expectInPlace = [&](const char *when) {
        settleLayout(*window);
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(buttons[i]->isVisible()) << when << ": " << qobject_cast<QPushButton *>(buttons[i])->text().toStdString();
            EXPECT_EQ(placeOf(buttons[i]), places[i])
                << when << ": " << qobject_cast<QPushButton *>(buttons[i])->text().toStdString() << " moved";
        }
        if (lines->model()->rowCount() > 0) {
            EXPECT_EQ(plusAcross(), plusPlace) << when << ": the lines' \"+\" moved sideways";
        }
    };

    // Lines come in one by one, past what the list shows, one of them with a long note.
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
    AppDatabase &db = *shell.services().database();
    const QList<Product> products = shell.onWorker([&db, menu] {
        const qint64 group = menu->addCategory(QStringLiteral("Món thêm"));
        for (int n = 1; n <= 14; ++n)
            menu->addProduct(group, QStringLiteral("Món thêm %1").arg(n), 10000 * n);
        const auto &p = db.products();
        return p.select().where(p.categoryId.equals(group)).get();
    });
    ASSERT_EQ(products.size(), 14);
    for (int n = 0; n < products.size(); ++n) {
        const Product product = products.at(n);
        shell.onWorker([orders, order, product] { orders->addItem(order, product, std::nullopt); });
        ASSERT_TRUE(
            waitFor([&] { return cart->isSettled() && cart->model()->rowCount() == n + 2; }));
        expectInPlace("a line added");
        if (n != 3)
            continue;
        const qint64 line = cart->model()->rows().last().id;
        shell.onWorker([orders, line] {
            orders->setItemNote(line,
                QStringLiteral("Ít đá, ít ngọt, thêm sữa, mang ra sau món chính, không ống hút"));
        });
        ASSERT_TRUE(waitFor([&] { return cart->model()->rows().last().note.has_value(); }));
        expectInPlace("a long note");
    }
    ASSERT_TRUE(lines->verticalScrollBar()->isVisible())
        << "the lines never passed what the list shows";
    // The kitchen had the lines; the order is emptied and the kitchen told of it.
    shell.onWorker([orders, order] {
        orders->markKitchenSent(order, KitchenSent::of(orders->kitchenDelta(order)));
    });
    const QList<OrderItem> added = cart->model()->rows();
    for (const OrderItem &line : added)
        shell.onWorker([orders, id = line.id] { orders->removeItem(id); });
    ASSERT_TRUE(waitFor([&] { return cart->isSettled() && cart->model()->rowCount() == 0; }));
    expectInPlace("the order emptied");
    shell.onWorker([orders, order] {
        orders->markKitchenSent(order, KitchenSent::of(orders->kitchenDelta(order)));
    });
    ASSERT_TRUE(waitFor([&] { return !cart->kitchenButton()->isEnabled(); }));
    expectInPlace("the kitchen told of the cancellations");
    EXPECT_FALSE(cart->printButton()->isEnabled());
    EXPECT_FALSE(cart->payButton()->isEnabled());
}

TEST_P(TouchWindowTest, ThePaymentDialogKeepsItsSizeAndButtonsWhateverTheMethod)
{
    QStringList moved;
    payForOneCard([&](PaymentDialog &payment) {
        settleLayout(payment);
        const QRect frame = payment.geometry();
        const QPoint confirm = payment.confirmButton()->mapToGlobal(QPoint());
        for (const PaymentMethod method : {PaymentMethod::transfer, PaymentMethod::ewallet,
                 PaymentMethod::card, PaymentMethod::cash, PaymentMethod::ewallet, PaymentMethod::other}) {
            clickAt(payment.methodChip(method));
            settleLayout(payment);
            if (payment.geometry() != frame || payment.confirmButton()->mapToGlobal(QPoint()) != confirm)
                moved << payment.methodChip(method)->text();
        }
    });
    EXPECT_TRUE(moved.isEmpty()) << "the dialog changed its size or moved its button for "
                                 << moved.join(QStringLiteral(", ")).toStdString();
}

TEST_P(TouchWindowTest, ThePaymentTotalStaysInSightBesideARefusal)
{
    QStringList hidden;
    payForOneCard([&](PaymentDialog &payment) {
        QWidget *total = payment.findChild<QWidget *>(QStringLiteral("paymentTotal"));
        auto *refusal = payment.findChild<QLabel *>(QStringLiteral("paymentError"));
        auto *body = payment.findChild<QScrollArea *>();
        ASSERT_TRUE(total && refusal && body);
        for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::transfer}) {
            // The person scrolls back to the methods to choose another.
            body->ensureWidgetVisible(payment.methodChip(method));
            QCoreApplication::processEvents();
            clickAt(payment.methodChip(method));
            // The store's refusal, as long as the one after a lost link, shown under what was
            // entered and scrolled into view there.
            refusal->setText(QStringLiteral("Mất kết nối khi đang thanh toán, máy sẽ hỏi lại máy chủ xem đơn "
                                            "đã được thanh toán chưa khi nối lại. Đơn #19 chưa được thanh "
                                            "toán, có thể thanh toán lại."));
            refusal->show();
            settleLayout(payment);
            body->ensureWidgetVisible(refusal);
            QCoreApplication::processEvents();
            if (total->visibleRegion().boundingRect().size() != total->size())
                hidden << payment.methodChip(method)->text();
        }
    });
    EXPECT_TRUE(hidden.isEmpty()) << "the total is out of sight beside a refusal for "
                                  << hidden.join(QStringLiteral(", ")).toStdString();
}

// Enter on an amount that reads two ways presses nothing (the payment is refused) and says why
// at once, not only once the person leaves the field.
TEST_P(TouchWindowTest, EnterOnAnUnclearCashAmountSaysWhyAtOnce)
{
    bool explained = false;
    bool stayed = false;
    payForOneCard([&](PaymentDialog &payment) {
        QLineEdit *cash = payment.cashField()->lineEdit();
        cash->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(cash, QStringLiteral("7.5"));
        QTest::keyClick(cash, Qt::Key_Return);
        QCoreApplication::processEvents();
        explained = payment.cashField()->noteLabel()->isVisible();
        stayed = payment.isVisible() && cash->hasFocus();
    });
    EXPECT_TRUE(explained) << "no sentence under the cash field after Enter";
    EXPECT_TRUE(stayed);
}

TEST_P(TouchWindowTest, TheChosenGroupAndTheLineJustAddedAreInView)
{
    const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
    qint64 last = 0;
    shell.onWorker([menu, &last] {
        for (const QString &name : {QStringLiteral("Sinh tố"), QStringLiteral("Nước ép trái cây"),
                 QStringLiteral("Bánh ngọt"), QStringLiteral("Đồ ăn sáng"), QStringLiteral("Topping"),
                 QStringLiteral("Sữa chua"), QStringLiteral("Trà sữa đặc biệt"), QStringLiteral("Đá xay"),
                 QStringLiteral("Món theo mùa")})
            last = menu->addCategory(name);
        for (int n = 1; n <= 14; ++n)
            menu->addProduct(last, QStringLiteral("Món mùa %1").arg(n), 20000 + 1000 * n);
    });
    SalesPage &page = openSales();
    ChipRow *row = page.categoryRow();
    const auto chosenChip = [&]() -> QAbstractButton * {
        for (QAbstractButton *chip : page.categoryChips())
            if (chip->isChecked())
                return chip;
        return nullptr;
    };
    const auto wholeInView = [](const QWidget *chip) {
        return chip->visibleRegion().boundingRect().size() == chip->size()
            && reaches(chip, chip->rect().center());
    };

    // A group far along the row, reached with the row's arrow: it shows whole once chosen.
    QAbstractButton *seasonal = findButton(&page, QStringLiteral("Món theo mùa"));
    ASSERT_NE(seasonal, nullptr);
    for (int step = 0; step < 40 && !wholeInView(seasonal); ++step)
        clickAt(row->forwardArrow());
    clickAt(seasonal);
    ASSERT_TRUE(waitFor([&] { return page.shownCategory() == last && page.isSettled(); }));
    settleLayout(*window);
    ASSERT_EQ(chosenChip(), seasonal);
    EXPECT_TRUE(wholeInView(seasonal));

    // Scrolled away to the first groups and left alone, the row comes back to the chosen one.
    for (int step = 0; step < 40 && row->hasMoreBefore(); ++step)
        clickAt(row->backArrow());
    if (!wholeInView(seasonal)) {
        EXPECT_TRUE(waitFor([&] { return wholeInView(seasonal); }))
            << "the chosen group stays out of view";
    }

    // The groups read anew (one renamed elsewhere): the chosen chip is in view again.
    for (int step = 0; step < 40 && row->hasMoreBefore(); ++step)
        clickAt(row->backArrow());
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db, menu] {
        const auto &c = db.categories();
        const qint64 cakes = c.select().where(c.name.equals(QStringLiteral("Bánh ngọt"))).getSingle().id;
        menu->renameCategory(cakes, QStringLiteral("Bánh mì"));
    });
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && findButton(&page, QStringLiteral("Bánh mì")); }));
    settleLayout(*window);
    ASSERT_NE(chosenChip(), nullptr);
    EXPECT_TRUE(wholeInView(chosenChip())) << "the chips made anew leave the chosen one out of view";

    // Lines tapped in one after another: each one added shows in the cart.
    QListView *grid = page.productGrid();
    CartLinesView *lines = page.cart()->lines();
    for (int n = 0; n < page.productModel()->rowCount(); ++n) {
        const QModelIndex card = page.productModel()->index(n, 0);
        grid->scrollTo(card);
        clickAt(grid->viewport(), grid->visualRect(card).center());
        ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == n + 1; }));
        settleLayout(*window);
        const QRect shown = lines->visualRect(lines->model()->index(n, 0));
        EXPECT_TRUE(lines->viewport()->rect().contains(shown))
            << "line " << n << " is out of view at " << shown.y() << " of " << lines->viewport()->height();
    }
    // A "+" on the first line, scrolled away: the line changed comes into view.
    const qint64 first = page.cart()->model()->rows().first().id;
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    shell.onWorker([orders, first] { orders->changeItemQuantity(first, 1); });
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rows().first().quantity == 2; }));
    settleLayout(*window);
    EXPECT_TRUE(lines->viewport()->rect().contains(lines->visualRect(lines->model()->index(0, 0))))
        << "the line changed is out of view";
}

INSTANTIATE_TEST_SUITE_P(TillSizes, TouchWindowTest,
    testing::Values(QSize(1024, 600), QSize(1920, 1080)),
    [](const testing::TestParamInfo<QSize> &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
