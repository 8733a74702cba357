// The sales screen worked by keyboard only, as a grocery owner works the till: the program's
// real main window at a till's size, the screen opened from its home tile with Enter, then only
// Tab, Shift+Tab, the arrows, Space and Enter. The Tab order must read the screen as the eye
// does (open orders, category chips, products, cart), every action of a cart line must be a Tab
// stop a key presses, and each must show where the keyboard is.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "ui/tab_order.h"
#include "ui/page_scaffold.h"
#include "data/repositories/order_repository.h"
#include "features/auth/lock_button.h"
#include "features/sales/cart_pane.h"
#include "features/sales/payment_dialog.h"
#include "ui/money_field.h"
#include "features/sales/sales_page.h"
#include "keyboard_support.h"
#include "shell/shell_fixture.h"
#include "widget_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Control = CartLineDelegate::Control;

QString actionName(Control control)
{
    switch (control) {
    case Control::note:
        return QStringLiteral("note");
    case Control::decrease:
        return QStringLiteral("−");
    case Control::increase:
        return QStringLiteral("+");
    case Control::remove:
        return QStringLiteral("delete");
    }
    return {};
}

class SalesKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<KorvaneApp>(shell.services());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->resize(1024, 600);
        shell.startReady();
        shell.signedInAs(StaffRole::cashier);
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::home; }));

        // An open order of two lines from the menu a new shop starts with, selected.
        const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
        AppDatabase &db = *shell.services().database();
        const qint64 order = shell.onWorker([&db, orders] {
            const qint64 id = orders->createOrder();
            const auto &p = db.products();
            const QList<Product> products = p.select().get();
            orders->addItem(id, products.at(0), std::nullopt);
            orders->addItem(id, products.at(1), std::nullopt);
            return id;
        });
        shell.services().selectedOrder().set(order);
    }

    void TearDown() override
    {
        while (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            QCoreApplication::processEvents();
        }
        window.reset();
    }

    // Opens the sales screen with Enter on its home tile, where the focus stands as home opens.
    SalesPage &openSales()
    {
        window->router().push(paths::sales);
        EXPECT_TRUE(waitFor([this] { return window->router().location() == paths::sales; }));
        auto *page = qobject_cast<SalesPage *>(window->router().currentScreen());
        if (!page)
            throw std::runtime_error("no sales screen");
        EXPECT_TRUE(waitFor([page] {
            return page->isSettled() && page->cart()->model()->rowCount() == 2
                && page->productModel()->rowCount() > 0;
        }));
        settleLayout(*window);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        page->newOrderButton()->setFocus(Qt::TabFocusReason);
        return *page;
    }

    // Where the focus is, as a person would name it.
    static QString focusOf(SalesPage &page)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nothing");
        if (focus == page.openOrdersView())
            return QStringLiteral("open orders");
        if (focus == page.productGrid())
            return QStringLiteral("products");
        if (focus == page.cart()->lines()) {
            const auto action = page.cart()->lines()->focusedAction();
            if (!action)
                return QStringLiteral("cart lines");
            int row = 0;
            while (page.cart()->model()->rows().at(row).id != action->first)
                ++row;
            return QStringLiteral("line %1 %2").arg(row + 1).arg(actionName(action->second));
        }
        if (page.categoryChips().contains(qobject_cast<QAbstractButton *>(focus)))
            return QStringLiteral("chip ") + static_cast<QAbstractButton *>(focus)->text();
        if (auto *button = qobject_cast<QAbstractButton *>(focus); button && !button->text().isEmpty())
            return button->text();
        return QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName();
    }

    // Presses Tab (or Shift+Tab) until the focus is on `last`, naming each stop; at most 80.
    static QStringList tabChain(SalesPage &page, const QString &last, bool backwards = false)
    {
        QStringList chain {focusOf(page)};
        for (int step = 0; step < 80 && chain.last() != last; ++step) {
            pressKey(backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
            chain << focusOf(page);
        }
        return chain;
    }

    // The window active again once a dialog closed, as a window manager makes it.
    void giveBackActivation()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    qint64 quantityOfLine(SalesPage &page, int row)
    {
        return page.cart()->model()->rows().value(row).quantity;
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
};

QStringList expectedChain(SalesPage &page)
{
    QStringList chain {QStringLiteral("Đơn mới"), QStringLiteral("open orders")};
    for (QAbstractButton *chip : page.categoryChips())
        chain << QStringLiteral("chip ") + chip->text();
    chain << QStringLiteral("products");
    for (int line = 1; line <= 2; ++line)
        for (Control control : {Control::note, Control::decrease, Control::increase, Control::remove})
            chain << QStringLiteral("line %1 %2").arg(line).arg(actionName(control));
    chain << QStringLiteral("Giảm giá") << QStringLiteral("Hủy đơn") << QStringLiteral("Thanh toán");
    return chain;
}

TEST_F(SalesKeyboardTest, TabReadsTheScreenInOrderAndReachesEveryActionOfEveryCartLine)
{
    SalesPage &page = openSales();
    ASSERT_GE(page.categoryChips().size(), 2);
    keepPicture(window.get(), QStringLiteral("sales-keyboard-opened"));

    // Qt leaves the unchecked chips of an exclusive group out of Tab going forwards (the arrows
    // move between them): the chips are compared apart from the rest of the order.
    const auto withoutChips = [](QStringList chain) {
        chain.removeIf([](const QString &stop) { return stop.startsWith(QStringLiteral("chip ")); });
        return chain;
    };
    const auto chipsStandBetweenOrdersAndProducts = [](const QStringList &chain) {
        const qsizetype orders = chain.indexOf(QStringLiteral("open orders"));
        const qsizetype products = chain.indexOf(QStringLiteral("products"));
        const qsizetype chip = chain.indexOf(QStringLiteral("chip Cà phê"));
        return orders >= 0 && products >= 0 && chip > std::min(orders, products)
            && chip < std::max(orders, products);
    };
    const QStringList expected = expectedChain(page);
    const QStringList forwards = tabChain(page, QStringLiteral("Thanh toán"));
    EXPECT_EQ(withoutChips(forwards), withoutChips(expected));
    EXPECT_TRUE(chipsStandBetweenOrdersAndProducts(forwards)) << forwards.join(u'|').toStdString();
    keepPicture(window.get(), QStringLiteral("sales-keyboard-on-pay"));

    // Shift+Tab walks the same way back.
    QStringList back = expected;
    std::reverse(back.begin(), back.end());
    const QStringList backwards = tabChain(page, QStringLiteral("Đơn mới"), /*backwards=*/true);
    EXPECT_EQ(withoutChips(backwards), withoutChips(back));
    EXPECT_TRUE(chipsStandBetweenOrdersAndProducts(backwards)) << backwards.join(u'|').toStdString();
}

// The padlock ends the cashier's session at a press: Shift+Tab from the screen's first control
// is no way onto it, and an Enter where that Shift+Tab lands keeps the cashier signed in.
TEST_F(SalesKeyboardTest, ShiftTabFromNewOrderIsNotThePadlockAndEnterThereLocksNothing)
{
    SalesPage &page = openSales();
    ASSERT_EQ(focusOf(page), QStringLiteral("Đơn mới"));
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *landed = QApplication::focusWidget();
    EXPECT_FALSE(qobject_cast<LockButton *>(landed)) << "Shift+Tab from \"Đơn mới\" is the padlock";
    EXPECT_TRUE(landed && page.isAncestorOf(landed)) << focusOf(page).toStdString();
    EXPECT_NE(focusOf(page), QStringLiteral("Đơn mới"));
    // Enter where it landed (a press and its release): whatever that opens, the cashier stays
    // signed in.
    bool signedIn = false;
    holdKey(Qt::Key_Return, 0, [&] {
        signedIn = shell.services().session().user().has_value();
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_TRUE(signedIn) << "Enter locked the screen";
    EXPECT_TRUE(shell.services().session().user().has_value()) << "Enter locked the screen";
}

TEST_F(SalesKeyboardTest, ACartLinesActionsArePressedByKeyboardAndTheFocusStaysOnTheLine)
{
    SalesPage &page = openSales();
    CartLinesView *lines = page.cart()->lines();
    tabChain(page, QStringLiteral("line 1 +"));
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 +"));

    // Space on "+", twice: the line grows by two and the focus stays on its "+".
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return quantityOfLine(page, 0) == 2; }));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return quantityOfLine(page, 0) == 3; }));
    EXPECT_EQ(focusOf(page), QStringLiteral("line 1 +"));

    // Left to "−" and Enter takes one off.
    pressKey(Qt::Key_Left);
    EXPECT_EQ(focusOf(page), QStringLiteral("line 1 −"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return quantityOfLine(page, 0) == 2; }));

    // Down keeps the action, on the next line; Right moves to its "+".
    pressKey(Qt::Key_Down);
    EXPECT_EQ(focusOf(page), QStringLiteral("line 2 −"));
    pressKey(Qt::Key_Right);
    EXPECT_EQ(focusOf(page), QStringLiteral("line 2 +"));
    pressKey(Qt::Key_Up);

    // Enter on the note opens the note of that line.
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 note"));
    bool noteOpened = false;
    whenModalOpens([&](QDialog *dialog) {
        noteOpened = dialog->findChild<QLineEdit *>() != nullptr;
        dialog->reject();
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return noteOpened && !QApplication::activeModalWidget(); }));

    // Delete by keyboard: the line goes and the focus lands on the line now first, on its
    // note, never on the next line's delete.
    const qint64 second = page.cart()->model()->rows().at(1).id;
    lines->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < 3; ++step)
        pressKey(Qt::Key_Right);
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 delete"));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 1; }));
    EXPECT_EQ(page.cart()->model()->rows().at(0).id, second);
    EXPECT_EQ(focusOf(page), QStringLiteral("line 1 note"));
}

// Delete on a cart line removes that line, as its bin does, whichever of the line's actions has
// the focus: pressed once, on the keypad, or held (one line for the whole hold).
TEST_F(SalesKeyboardTest, DeleteOnACartLineRemovesThatLine)
{
    SalesPage &page = openSales();
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    AppDatabase &db = *shell.services().database();
    const qint64 order = *shell.services().selectedOrder().value();
    shell.onWorker([&db, orders, order] {
        const QList<Product> products = db.products().select().get();
        orders->addItem(order, products.at(2), std::nullopt);
        orders->addItem(order, products.at(3), std::nullopt);
    });
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 4; }));
    const auto lineIds = [&] {
        QList<qint64> ids;
        for (const OrderItem &line : page.cart()->model()->rows())
            ids << line.id;
        return ids;
    };
    // Every removal the keys posted has run, and the cart shows it.
    const auto settled = [&] {
        shell.onWorker([] { return 0; });
        QCoreApplication::processEvents();
        shell.onWorker([] { return 0; });
        QCoreApplication::processEvents();
    };
    QList<qint64> left = lineIds();

    tabChain(page, QStringLiteral("line 1 +"));
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 +"));
    pressKey(Qt::Key_Delete);
    left.removeFirst();
    ASSERT_TRUE(waitFor([&] { return lineIds() == left; })) << "Delete removed no line";

    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Delete, Qt::KeypadModifier);
    left.removeFirst();
    ASSERT_TRUE(waitFor([&] { return lineIds() == left; })) << "the keypad's Delete removed no line";

    LeftOpen opened;
    opened.closeFromNowOn();
    holdKey(Qt::Key_Delete, 10);
    left.removeFirst();
    ASSERT_TRUE(waitFor([&] { return lineIds().size() <= left.size(); }));
    settled();
    EXPECT_EQ(lineIds(), left) << "a held Delete removed more than its line";
    EXPECT_EQ(opened.names().toStdString(), "") << "the held key opened these";
}

TEST_F(SalesKeyboardTest, TheFocusedCartActionIsDrawnWithARingAroundIt)
{
    SalesPage &page = openSales();
    CartLinesView *lines = page.cart()->lines();
    tabChain(page, QStringLiteral("line 1 −"));
    const QImage onDecrease = pictureOf(lines->viewport());
    pressKey(Qt::Key_Right);
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 +"));
    const QImage onIncrease = pictureOf(lines->viewport());
    keepPicture(window.get(), QStringLiteral("sales-keyboard-on-line-increase"));

    // Only the two actions' places change, each by a ring's worth of pixels.
    const QRect line = lines->visualRect(page.cart()->model()->index(0));
    const QRect decrease = CartLineDelegate::controlRect(line, Control::decrease);
    const QRect increase = CartLineDelegate::controlRect(line, Control::increase);
    const FocusChange all = changeBetween(onDecrease, onIncrease);
    EXPECT_TRUE((decrease | increase).adjusted(-1, -1, 1, 1).contains(all.spread)) << all.describe();
    for (const QRect &place : {decrease, increase}) {
        const FocusChange there
            = changeBetween(onDecrease.copy(place), onIncrease.copy(place));
        EXPECT_TRUE(there.isRing()) << there.describe();
    }
}

TEST_F(SalesKeyboardTest, ThePaymentDialogOpensOnTheCashFieldAndItsCheckedChipShowsTheFocus)
{
    SalesPage &page = openSales();
    tabChain(page, QStringLiteral("Thanh toán"));
    bool checked = false;
    whenModalOpens([&](QDialog *dialog) {
        settleLayout(*dialog);
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(qobject_cast<QLineEdit *>(focus) && dialog->isAncestorOf(focus))
            << "the dialog opens with the focus on "
            << (focus ? focus->metaObject()->className() : "nothing");
        QAbstractButton *cash = findButton(dialog, QStringLiteral("Tiền mặt"));
        EXPECT_TRUE(cash && cash->isChecked());
        if (cash) {
            const FocusChange change = focusChangeOf(cash);
            EXPECT_TRUE(change.isRing()) << change.describe();
        }
        checked = true;
        dialog->reject();
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return checked && !QApplication::activeModalWidget(); }));
}

// Forward Tab goes round every control of the payment dialog, the method chips among them (the
// chosen one stands for its row, whose arrows move the choice), as Shift+Tab goes round.
TEST_F(SalesKeyboardTest, ForwardTabReachesEveryControlOfThePaymentDialog)
{
    SalesPage &page = openSales();
    tabChain(page, QStringLiteral("Thanh toán"));
    QStringList forwards;
    QStringList backwards;
    const auto name = [](QWidget *w) {
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            return button->text();
        return QString::fromLatin1(w ? w->metaObject()->className() : "nothing");
    };
    // Presses Tab (or Shift+Tab) until the focus is back where it began, naming each stop.
    const auto round = [&](QDialog *dialog, bool back) {
        QStringList stops;
        QWidget *start = QApplication::focusWidget();
        for (int step = 0; step < 40; ++step) {
            pressKey(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *focus = QApplication::focusWidget();
            if (!dialog->isAncestorOf(focus) || focus == start)
                break;
            stops << name(focus);
        }
        stops.sort();
        return stops;
    };
    bool done = false;
    whenModalOpens([&](QDialog *dialog) {
        settleLayout(*dialog);
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        forwards = round(dialog, false);
        backwards = round(dialog, true);
        done = true;
        dialog->reject();
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return done && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(forwards.contains(QStringLiteral("Tiền mặt"))) << forwards.join(u'|').toStdString();
    EXPECT_EQ(forwards, backwards);
}

// After a chip changes the category, the card the keyboard lands on in the grid is in sight,
// the grid having been scrolled down in the category before.
TEST_F(SalesKeyboardTest, AfterAChipChangesTheCategoryTheFocusedCardIsInSight)
{
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db] {
        const QList<Category> categories = db.categories().select().get();
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i <= 24; ++i)
                db.products().insert(ProductsCompanion::insert({.categoryId = categories.at(c).id,
                    .name = QStringLiteral("Món %1-%2").arg(c + 1).arg(i),
                    .priceVnd = 20'000 + i * 1'000}));
    });
    SalesPage &page = openSales();
    ASSERT_GE(page.categoryChips().size(), 2);
    QListView *grid = page.productGrid();
    ASSERT_TRUE(waitFor([&] { return page.productModel()->rowCount() > 24; }));

    // Down to the last card of the first category, then back to its chip.
    grid->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 20; ++step)
        pressKey(Qt::Key_Down);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0) << "the grid must scroll for this test";
    for (int step = 0; step < 10 && !page.categoryChips().contains(
             qobject_cast<QAbstractButton *>(QApplication::focusWidget())); ++step)
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    auto *chip = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_TRUE(page.categoryChips().contains(chip));
    const std::optional<qint64> before = page.shownCategory();
    // The arrow goes to the next chip; Space there chooses it, if the arrow did not.
    pressKey(chip == page.categoryChips().last() ? Qt::Key_Left : Qt::Key_Right);
    if (page.shownCategory() == before)
        pressKey(Qt::Key_Space);
    ASSERT_NE(page.shownCategory(), before);
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.productModel()->rowCount() > 0; }));
    settleLayout(*window);

    for (int step = 0; step < 10 && QApplication::focusWidget() != grid; ++step)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    const QModelIndex card = grid->currentIndex();
    ASSERT_TRUE(card.isValid()) << "no card has the keyboard";
    const QRect shown = grid->visualRect(card);
    EXPECT_TRUE(grid->viewport()->rect().contains(shown))
        << "card " << card.row() << " at " << shown.y() << ".." << shown.bottom()
        << " of a grid " << grid->viewport()->height() << " high";
    const QPoint inWindow = grid->viewport()->mapTo(window.get(), shown.center());
    EXPECT_TRUE(window->rect().contains(inWindow)) << "the card lies outside the window";
}

// Enter held a little long on "Thanh toán": the press opens the payment, and the key's repeats,
// which then reach the dialog's empty cash field, record nothing; the dialog waits for the
// method and the cash.
TEST_F(SalesKeyboardTest, AHeldEnterOnThanhToanOpensThePaymentAndRecordsNothing)
{
    SalesPage &page = openSales();
    tabChain(page, QStringLiteral("Thanh toán"));
    const qint64 order = *shell.services().selectedOrder().value();
    bool open = false;
    QString cash = QStringLiteral("(no dialog)");
    // Whatever else the key opens closes at once, so that the test ends and says what it saw.
    LeftOpen others;
    others.closeAllBut([](const QWidget *window) { return qobject_cast<const PaymentDialog *>(window); });
    holdKey(Qt::Key_Return, 10, [&] {
        auto *dialog = qobject_cast<PaymentDialog *>(QApplication::activeModalWidget());
        open = dialog != nullptr;
        if (dialog) {
            cash = dialog->cashField()->lineEdit()->text();
            dialog->reject();
        }
    });
    // A payment the key may have pressed is stored by the time the worker answers.
    shell.onWorker([] { return 0; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(open) << "the payment dialog did not stay open";
    EXPECT_EQ(others.names().toStdString(), "") << "the held key opened these";
    EXPECT_EQ(cash.toStdString(), "") << "the cash field was filled";
    AppDatabase &db = *shell.services().database();
    const QList<CafeOrder> paid = shell.onWorker([&db, order] {
        const auto &o = db.orders();
        return o.select().where(o.id.equals(order) && o.status.equals(OrderStatus::paid)).get();
    });
    EXPECT_TRUE(paid.isEmpty())
        << "a held Enter recorded the order as paid, before the method or the cash was chosen";
}

// Enter held on a product card adds one unit, as one press does.
TEST_F(SalesKeyboardTest, AHeldEnterOnAProductCardAddsOneUnit)
{
    SalesPage &page = openSales();
    const QList<Product> &products = page.productModel()->rows();
    ASSERT_FALSE(products.isEmpty());
    // A product the menu sells without asking for an option.
    int card = -1;
    for (int row = 0; row < products.size() && card < 0; ++row) {
        if (products[row].id == page.cart()->model()->rows().value(0).productId)
            card = row;
    }
    ASSERT_GE(card, 0);
    const qint64 before = quantityOfLine(page, 0);
    page.productGrid()->setCurrentIndex(page.productModel()->index(card, 0));
    page.productGrid()->setFocus(Qt::TabFocusReason);
    // Whatever the key opens closes at once, so that the test ends and says what it saw.
    LeftOpen opened;
    opened.closeFromNowOn();
    holdKey(Qt::Key_Return, 10);
    // Every add the key posted has run by the time the worker answers, and the cart shows it.
    shell.onWorker([] { return 0; });
    const bool added = waitFor([&] { return quantityOfLine(page, 0) > before; });
    shell.onWorker([] { return 0; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(added) << "the held Enter added nothing";
    EXPECT_EQ(page.cart()->model()->rows().size(), 2);
    EXPECT_EQ(quantityOfLine(page, 0), before + 1)
        << "a held Enter added " << quantityOfLine(page, 0) - before << " units";
    EXPECT_EQ(opened.names().toStdString(), "") << "the held key opened these";
}

// Where the focus stands once the control that held it went away: on a control of the screen's
// body that Tab reaches (a person sees it ringed), never on a page that draws no ring, and never
// on the app bar, where a blind Enter leaves the screen or locks it.
testing::AssertionResult focusRestsInBody(QWidget *screen)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return testing::AssertionFailure() << "the focus is nowhere";
    QString name = QString::fromLatin1(focus->metaObject()->className());
    if (auto *button = qobject_cast<QAbstractButton *>(focus))
        name += u' ' + button->text();
    else if (auto *label = qobject_cast<QLabel *>(focus))
        name += u' ' + label->text();
    const auto *scaffold = screen->findChild<PageScaffold *>();
    if (!scaffold || !scaffold->body() || !scaffold->body()->isAncestorOf(focus))
        return testing::AssertionFailure() << "the focus left the screen's body for "
                                           << name.toStdString();
    if (!takesTabFocus(focus))
        return testing::AssertionFailure() << "the focus rests on " << name.toStdString()
                                           << ", which Tab never reaches and no ring shows";
    return testing::AssertionSuccess() << name.toStdString();
}

TEST_F(SalesKeyboardTest, WhenTheFocusedControlGoesTheFocusMovesOnInsideTheScreen)
{
    SalesPage &page = openSales();

    // Both lines deleted from the keyboard: with the last one, the lines give way to "Chưa có
    // món" and the focus goes on to the cart's next action.
    tabChain(page, QStringLiteral("line 1 delete"));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 1; }));
    for (int step = 0; step < 3; ++step)
        pressKey(Qt::Key_Right);
    ASSERT_EQ(focusOf(page), QStringLiteral("line 1 delete"));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 0; }));
    waitFor([&] { return focusOf(page) == QStringLiteral("Giảm giá"); });
    EXPECT_TRUE(focusRestsInBody(&page));
    EXPECT_EQ(focusOf(page), QStringLiteral("Giảm giá"));

    // The empty order voided with Enter: the cart gives way to its hint.
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusOf(page), QStringLiteral("Hủy đơn"));
    whenModalOpens([](QDialog *dialog) {
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        typeText(QApplication::focusWidget(), QStringLiteral("Khách đổi ý"));
        pressKey(Qt::Key_Return);
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !shell.services().selectedOrder().value(); }));
    giveBackActivation();
    waitFor([&] { return focusRestsInBody(&page); });
    EXPECT_TRUE(focusRestsInBody(&page));
    keepPicture(window.get(), QStringLiteral("sales-keyboard-after-void"));

    // An order paid with Enter all the way: the cart gives way to its hint again.
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    AppDatabase &db = *shell.services().database();
    const qint64 next = shell.onWorker([&db, orders] {
        const qint64 id = orders->createOrder();
        orders->addItem(id, db.products().select().get().at(0), std::nullopt);
        return id;
    });
    shell.services().selectedOrder().set(next);
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 1; }));
    tabChain(page, QStringLiteral("Thanh toán"));
    ASSERT_EQ(focusOf(page), QStringLiteral("Thanh toán"));
    bool paid = false;
    whenModalOpens([](QDialog *dialog) {
        // The cash field left empty: the customer hands the exact amount.
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        pressKey(Qt::Key_Return);
    });
    whenModalOpens(QStringLiteral("paidDialog"), [&paid](QDialog *dialog) {
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        paid = true;
        pressKey(Qt::Key_Return);
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return paid && !QApplication::activeModalWidget(); }));
    giveBackActivation();
    waitFor([&] { return focusRestsInBody(&page); });
    EXPECT_TRUE(focusRestsInBody(&page));
    keepPicture(window.get(), QStringLiteral("sales-keyboard-after-pay"));
}

// The button of `screen` showing `text`, when a person sees it.
QAbstractButton *shownButton(QWidget *screen, const QString &text)
{
    QAbstractButton *button = findButton(screen, text);
    return button && button->isVisible() ? button : nullptr;
}

TEST_F(SalesKeyboardTest, OpeningAndClosingAShiftByEnterKeepsTheFocusOnTheScreen)
{
    window->router().push(paths::shift);
    ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::shift; }));
    QWidget *screen = window->router().currentScreen();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(waitFor([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));

    // Enter in the opening cash: the opening card gives way to the shift's report.
    typeOnKeyboard(QStringLiteral("500000"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([screen] {
        return shownButton(screen, QStringLiteral("Chốt ca")) && !shownButton(screen, QStringLiteral("Mở ca"));
    }));
    waitFor([screen] { return focusRestsInBody(screen); });
    EXPECT_TRUE(focusRestsInBody(screen));
    keepPicture(window.get(), QStringLiteral("shift-keyboard-after-open"));

    // The focus never rests on the action that ends what was just done: a second Enter from a
    // person who saw nothing happen does not start closing the shift just opened.
    EXPECT_NE(QApplication::focusWidget(), shownButton(screen, QStringLiteral("Chốt ca")));
    // A question that opens is counted and declined; the watch ends with this block.
    {
        bool asked = false;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                asked = true;
                dialog->reject();
            }
        });
        answer.start();
        pressKey(Qt::Key_Return);
        waitFor([&asked] { return asked; }, 300);
        EXPECT_FALSE(asked) << "a second Enter started closing the shift";
    }
    ASSERT_TRUE(waitFor([] { return !QApplication::activeModalWidget(); }));
    giveBackActivation();
    EXPECT_TRUE(focusRestsInBody(screen));

    // It rests on the report itself, ringed.
    QWidget *report = screen->findChild<QWidget *>(QStringLiteral("shiftReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), report);
    const FocusChange change = focusChangeOf(report);
    EXPECT_TRUE(change.isRing()) << change.describe();

    // Closed from the keyboard: the report gives way to the opening card.
    QAbstractButton *close = shownButton(screen, QStringLiteral("Chốt ca"));
    ASSERT_NE(close, nullptr);
    close->setFocus(Qt::TabFocusReason);
    whenModalOpens([](QDialog *dialog) {
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        typeOnKeyboard(QStringLiteral("500000"));
        pressKey(Qt::Key_Return);
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([screen] {
        return !QApplication::activeModalWidget() && shownButton(screen, QStringLiteral("Mở ca"))
            && !shownButton(screen, QStringLiteral("Chốt ca"));
    }));
    giveBackActivation();
    waitFor([screen] { return focusRestsInBody(screen); });
    EXPECT_TRUE(focusRestsInBody(screen));
    keepPicture(window.get(), QStringLiteral("shift-keyboard-after-close"));
}

} // namespace
