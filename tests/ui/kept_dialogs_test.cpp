/*
 * Runs dialogs through a refused save, once for each row of a case table. The test first registers
 * a handler for the modal dialog, then calls the row's open function. The handler runs while the
 * dialog is up: it calls the row's fill function, presses Return, compares the field with what it
 * held before, and closes the dialog. So fill runs nested inside the flow that open started, and
 * the two share only the fixture, which carries the order, the product and the flag telling that
 * the checks ran to their end. The handler has to be registered before open, because by the time
 * open returns the dialog is already gone.
 */
#include "data/repositories/money_repository.h"
#include "data/repositories/shift_repository.h"
#include "features/inventory/ingredient_dialogs.h"
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_page.h"
#include "features/inventory/stock_dialogs.h"
#include "features/inventory/recipe_dialog.h"
#include "features/inventory/stock_history_tab.h"
#include "features/menu/menu_dialogs.h"
#include "features/menu/menu_page.h"
#include "features/money/money_categories_page.h"
#include "features/money/money_entry_detail.h"
#include "features/money/money_entry_dialog.h"
#include "features/money/money_page.h"
#include "features/settings/limited_text_field.h"
#include "features/shift/shift_close_dialog.h"
#include "features/shift/shift_page.h"
#include "features/history/order_detail_dialog.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/cart_pane.h"
#include "features/sales/new_order.h"
#include "domain/money.h"
#include "features/sales/payment_dialog.h"
#include "features/sales/sales_page.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/session_controller.h"
#include "menu/menu_ui_fixture.h"
#include "ui/app_dialog.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"
#include "ui/screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

// Every dialog that saves through a store stays open when the store refuses: what was typed is
// kept and the store's sentence shows in the dialog. Each case opens its dialog the way its
// screen does, types what the store will refuse, presses Enter, then closes it with Escape.

namespace {

// Declared ahead because the callbacks of KeptCase take the fixture by reference, while the
// fixture is itself parameterized on KeptCase.
class KeptDialogs;

// One row of the table. Pages and parent widgets are locals of `open`, so it must not return while
// the dialog still needs them; `fill` must leave the dialog open, with one thing in the input or
// in the store that the save will be refused for.
struct KeptCase
{
    // Becomes the last part of the test's name and part of the screenshot's file name, so it has
    // to be unique in the table and made of letters, digits and underscores only, as GoogleTest
    // demands.
    const char *name;
    // Opens the dialog from its screen and returns once the dialog closed.
    std::function<void(KeptDialogs &)> open;
    // Fills the open dialog; returns the field whose text must survive the refusal.
    std::function<QLineEdit *(KeptDialogs &, QDialog *)> fill;
    // Looked for as a part of a visible text, so a row may give just a piece of the sentence: "
    // này đã có." matches any text that contains it, whatever stands before.
    QString refusal;
    // The object name of the dialog checked, when it opens over another modal one.
    QString dialog = {};
};

// The fixture doubles as the toolbox of the table's lambdas. They are not members, so the using
// lines below make the inherited helpers public for them.
class KeptDialogs : public MenuUiFixture, public testing::WithParamInterface<KeptCase>
{
public:
    using MenuUiFixture::addCategory;
    using MenuUiFixture::addIngredient;
    using MenuUiFixture::addProduct;
    using MenuUiFixture::ingredient;
    using MenuUiFixture::inventory;
    using MenuUiFixture::menu;
    using MenuUiFixture::movements;
    using MenuUiFixture::onWorker;
    using MenuUiFixture::receive;
    using MenuUiFixture::services;
    using MenuUiFixture::show;
    using MenuUiFixture::signInAs;

    // Gives the lambdas the router that the pages are constructed with.
    Router &screens() { return router; }
    // Set once the dialog of the case was checked and closed.
    bool checked = false;

    // For the dialogs that open after a read: waits until the case's dialog was dealt with.
    void waitForTheDialog() { waitFor([this] { return checked; }); }
    // The rows copy this pointer into a local and capture it by value, so work handed to onWorker
    // holds its own reference to the repository.
    std::shared_ptr<MoneyRepository> money() { return services().stores()->money(); }
    std::shared_ptr<OrderRepository> orders() { return services().stores()->orders(); }

    // The order the case made, and what it sold.
    qint64 orderId = 0;
    // Filled by openAnOrder, including the id that addProduct returned.
    Product product;

    // An open order of one `price` product, kept in orderId.
    void openAnOrder(qint64 price)
    {
        // The order of steps follows the ids: the category's id is needed for the product, and the
        // finished product for the order's item. With a price of 25'000 the order holds one item
        // of 25'000.
        product.categoryId = addCategory(QStringLiteral("Cà phê"));
        product.name = QStringLiteral("Đen đá");
        product.priceVnd = price;
        product.id = addProduct(product.categoryId, product.name, price);
        auto store = orders();
        // The worker's lambda gets its own copy, so it does not read the fixture's member from
        // another thread.
        const Product sold = product;
        orderId = onWorker([store, sold] {
            const qint64 id = store->createOrder();
            store->addItem(id, sold, std::nullopt);
            return id;
        });
    }

    // Shows the sales screen with the case's order selected, then runs `act` on its cart.
    void onCart(const std::function<void(CartPane &)> &act)
    {
        // The page and its cart end with this call, so `act` must be done with them before it
        // returns.
        SalesPage page(services(), screens());
        show(page);
        // A failed ASSERT leaves only this helper, not the test. `act` is then skipped, no dialog
        // opens, and the test's last wait fails as well because `checked` stays false.
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
        // Selected only once the page has settled; the next wait makes sure the cart holds the
        // order before `act` asks it to open a dialog on it.
        services().selectedOrder().set(orderId);
        ASSERT_TRUE(waitFor([&] { return page.cart()->order().has_value(); }));
        act(*page.cart());
    }

    // Shows `page` and waits for `ready`, then runs `act`, which opens the dialog.
    template<class Page>
    void onPage(Page &page, const std::function<bool()> &ready, const std::function<void()> &act)
    {
        show(page);
        // `ready` is polled until it holds, so it must cope with a page that is still loading. If
        // it never holds, `act` is skipped and no dialog opens.
        ASSERT_TRUE(waitFor(ready));
        act();
    }

    // Types `text` into `field` as a person would, in place of what it held.
    static QLineEdit *typeInto(QLineEdit *field, const QString &text)
    {
        // With everything selected, Delete empties the field. Without the selection it would
        // remove one character at most, and the new text would be mixed with the old. The field is
        // returned so that a fill function can end with this call.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, text);
        return field;
    }

    // Whether `dialog` shows `sentence` (within one of its texts).
    static bool shows(const QDialog *dialog, const QString &sentence)
    {
        const QStringList texts = visibleTexts(*dialog);
        return std::any_of(texts.begin(), texts.end(),
            [&sentence](const QString &text) { return text.contains(sentence); });
    }
};

// Has to stand above kCases: the rows copy it while the table is initialized, and objects in one
// source file are initialized in the order they are written.
const QString kNoRight = QStringLiteral("Bạn không có quyền thực hiện thao tác này.");

// Suits dialogs where the line edit wanted is the one findChild comes upon first. Where several
// fields matter, the rows cast to the dialog's own type and ask for the field by its accessor.
QLineEdit *firstField(QDialog *dialog)
{
    return dialog->findChild<QLineEdit *>();
}

// Built before main runs, so a row holds only functions and text; stores and widgets are first
// touched when the test calls `open`. The refusals are provoked in different ways: by the typed
// text itself, by a record stored beforehand, or by a change made behind the open dialog.
const KeptCase kCases[] = {
    {"menuTableTaken",
        [](KeptDialogs &t) {
            auto store = t.menu();
            // Stored ahead, so that typing the same name again makes a duplicate.
            t.onWorker([store] { return store->addTable(QStringLiteral("Bàn 1")); });
            MenuPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.tablesTab()->isLoaded(); },
                [&] { page.tablesTab()->addTable(); });
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("Bàn 1")); },
        QStringLiteral("Tên bàn đã tồn tại.")},
    {"menuCategoryTooLong",
        [](KeptDialogs &t) {
            MenuPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.menuTab()->isLoaded(); },
                [&] { page.menuTab()->addCategory(); });
        },
        [](KeptDialogs &, QDialog *d) {
            QLineEdit *field = firstField(d);
            // 101 characters, one more than the 100 that the refusal names. They are set in one go
            // instead of being typed.
            field->setText(QString(101, u'x'));
            return field;
        },
        QStringLiteral("Tên quá dài (tối đa 100 ký tự).")},
    {"menuProductWithoutTheRight",
        [](KeptDialogs &t) {
            t.addCategory(QStringLiteral("Cà phê"));
            MenuPage page(t.services(), t.screens());
            t.onPage(page,
                [&] {
                    // The list can still be null while the page loads, so it is tested before
                    // isLoaded is called on it.
                    return page.menuTab()->productList() && page.menuTab()->productList()->isLoaded();
                },
                [&] { page.menuTab()->productList()->addProduct(); });
        },
        [](KeptDialogs &t, QDialog *d) {
            auto *product = qobject_cast<ProductDialog *>(d);
            KeptDialogs::typeInto(product->priceField()->lineEdit(), QStringLiteral("29000"));
            // The till changed hands while the dialog was open.
            t.signInAs(StaffRole::cashier);
            // Price and name are both filled in, which leaves the changed role as the reason to
            // refuse. The name is returned, so Return is pressed there and its text is the one
            // compared.
            return KeptDialogs::typeInto(product->nameField()->edit(), QStringLiteral("Bạc xỉu"));
        },
        kNoRight},
    {"ingredientTaken",
        [](KeptDialogs &t) {
            t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            InventoryPage page(t.services(), t.screens());
            // One ingredient was added above, so one row means that the list has been read.
            t.onPage(page, [&] { return page.model()->rowCount() == 1; }, [&] { page.newIngredient(); });
        },
        [](KeptDialogs &, QDialog *d) {
            auto *dialog = qobject_cast<IngredientDialog *>(d);
            KeptDialogs::typeInto(dialog->unitField()->edit(), QStringLiteral("ml"));
            // Differs from the stored name only in its capital letter, and is still expected to
            // count as taken. The unit is filled first so that the name is what gets refused.
            return KeptDialogs::typeInto(dialog->nameField()->edit(), QStringLiteral("sữa tươi"));
        },
        QStringLiteral(" này đã có.")},
    {"stockReceiptWithoutTheRight",
        [](KeptDialogs &t) {
            const qint64 milk = t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            InventoryPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.model()->rowCount() == 1; },
                [&] { page.openReceive(t.ingredient(milk), false); });
        },
        [](KeptDialogs &t, QDialog *d) {
            auto *receipt = qobject_cast<ReceiveDialog *>(d);
            KeptDialogs::typeInto(receipt->valueField()->lineEdit(), QStringLiteral("240000"));
            QLineEdit *qty = KeptDialogs::typeInto(receipt->qtyField()->lineEdit(), QStringLiteral("12"));
            // Changed after the dialog opened and before Return, so the refusal has to come from
            // the save and not from opening the dialog.
            t.signInAs(StaffRole::cashier);
            return qty;
        },
        kNoRight},
    {"writeOffWithoutAReason",
        [](KeptDialogs &t) {
            const qint64 milk = t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            t.receive(milk, 1000, 40'000); // within the stock, so only the reason is missing
            InventoryPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.model()->rowCount() == 1; },
                [&] { page.openWriteOff(t.ingredient(milk)); });
        },
        [](KeptDialogs &, QDialog *d) {
            // 3 is well within the 1000 received, and no reason is typed anywhere.
            return KeptDialogs::typeInto(
                qobject_cast<WriteOffDialog *>(d)->qtyField()->lineEdit(), QStringLiteral("3"));
        },
        QStringLiteral("Cần nhập lý do.")},
    {"stockReversalWithoutAReason",
        [](KeptDialogs &t) {
            const qint64 milk = t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            // Gives movements() an entry to reverse. The fill then types only blanks: they have to
            // count as no reason, and yet still be in the field after the refusal.
            t.receive(milk, 1000, 40'000);
            InventoryPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.model()->rowCount() == 1; },
                [&] { page.historyTab()->reverse(t.movements().first()); });
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("  ")); },
        QStringLiteral("Cần nhập lý do đảo phiếu.")},
    {"recipeWithoutTheRight",
        [](KeptDialogs &t) {
            const qint64 beans = t.addIngredient(QStringLiteral("Cà phê hạt"));
            const qint64 coffee = t.addProduct(t.addCategory(QStringLiteral("Cà phê")),
                QStringLiteral("Đen đá"), 25'000);
            auto store = t.inventory();
            // One line with a quantity of 18, so that the dialog has a qtyField(0) in which to
            // type 20.
            t.onWorker([store, coffee, beans] { store->setRecipe(coffee, {{beans, 18}}); });
            // Parent of the dialog. showRecipeDialog can return before the dialog is up, so the
            // wait at the end also keeps this local alive until the dialog was dealt with.
            QWidget screen;
            t.show(screen);
            showRecipeDialog(&screen, t.services(), QStringLiteral("Công thức: Đen đá"),
                RecipeTarget {coffee, std::nullopt, 25'000});
            // The dialog opens once its lines were read.
            t.waitForTheDialog();
        },
        [](KeptDialogs &t, QDialog *d) {
            auto *recipe = qobject_cast<RecipeDialog *>(d);
            QLineEdit *qty = KeptDialogs::typeInto(recipe->qtyField(0)->lineEdit(), QStringLiteral("20"));
            t.signInAs(StaffRole::cashier);
            return qty;
        },
        kNoRight},
    {"moneyCategoryTaken",
        [](KeptDialogs &t) {
            auto store = t.money();
            // Same kind as the one typed later, and the same name but for its capitals, which must
            // not make it a new category.
            t.onWorker([store] { return store->addCategory(QStringLiteral("Quảng cáo Tết"), MoneyKind::expense); });
            MoneyCategoriesPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.isLoaded(); }, [&] { page.add(MoneyKind::expense); });
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("quảng cáo tết")); },
        QStringLiteral("Danh mục này đã có.")},
    {"moneyEntryWithoutTheRight",
        [](KeptDialogs &t) {
            MoneyPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.isSettled(); }, [&] { page.create(MoneyKind::expense); });
            // The categories are read before the dialog opens.
            t.waitForTheDialog();
        },
        [](KeptDialogs &t, QDialog *d) {
            auto *entry = qobject_cast<MoneyEntryDialog *>(d);
            // Midnight passed while the dialog was open: its day is now in the future.
            entry->setDate(t.services().clock()().date().addDays(1));
            // The role stays as it was in this row: the amount is filled in, and the date set
            // above, one day past the services' own clock, is what gets refused. Using that clock
            // keeps the day in the future whatever the machine's date is.
            return KeptDialogs::typeInto(entry->amountField()->lineEdit(), QStringLiteral("150000"));
        },
        QStringLiteral("Không được lập phiếu cho ngày tương lai.")},
    {"moneyVoidWithoutAReason",
        [](KeptDialogs &t) {
            auto store = t.money();
            const QDate today = t.services().clock()().date();
            // Makes a valid entry to void. Calling first() relies on the store already having at
            // least one expense category.
            const qint64 id = t.onWorker([store, today] {
                return store->addEntry({.kind = MoneyKind::expense,
                    .amountVnd = 50'000,
                    .categoryId = store->categories(MoneyKind::expense).first().id,
                    .source = MoneySource::cash,
                    .date = today});
            });
            MoneyEntryDetail detail(nullptr, t.services().jobs(), store, t.services().clock(),
                t.onWorker([store, id] { return store->getEntry(id); }), QString());
            // show() returns at once, unlike exec(), so the code can go on to wait for the entry
            // and click the button. The row names promptTextDialog so that the checks are made on
            // the prompt and not on this dialog.
            detail.show();
            ASSERT_TRUE(waitFor([&] { return detail.isLoaded(); }));
            findButton(&detail, QStringLiteral("Hủy phiếu"))->click();
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("   ")); },
        QStringLiteral("Cần nhập lý do hủy."), QStringLiteral("promptTextDialog")},
    {"shiftCloseHandingOverMoreThanCounted",
        [](KeptDialogs &t) {
            auto store = t.services().stores()->shifts();
            t.onWorker([store] { return store->open(500'000); });
            ShiftPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.isSettled() && page.report(); }, [&] { page.closeShift(); });
        },
        [](KeptDialogs &, QDialog *d) {
            auto *closing = qobject_cast<ShiftCloseDialog *>(d);
            // 600000 handed over against 500000 counted is 100000 too much. The counted amount is
            // typed last and returned, so that is the field whose text is compared.
            KeptDialogs::typeInto(closing->handoverField()->lineEdit(), QStringLiteral("600000"));
            return KeptDialogs::typeInto(closing->countedField()->lineEdit(), QStringLiteral("500000"));
        },
        QStringLiteral("Số tiền bàn giao không được lớn hơn tiền mặt đếm được.")},
    {"paidOrderVoidWithoutAReason",
        [](KeptDialogs &t) {
            t.openAnOrder(25'000);
            auto store = t.orders();
            // Pays the whole 25'000, so the order is already paid when its detail dialog reads it.
            t.onWorker([store, id = t.orderId] { store->pay(id, 25'000, PaymentMethod::cash); });
            OrderDetailDialog detail(nullptr, t.services(), t.orderId, QStringLiteral("Mang đi"));
            detail.show();
            // The button can be missing until the order was read, so both conditions are awaited
            // before the click.
            ASSERT_TRUE(waitFor([&] { return !detail.isLoading() && detail.voidButton(); }));
            detail.voidButton()->click();
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("   ")); },
        QStringLiteral("Cần nhập lý do hủy."), QStringLiteral("promptTextDialog")},
    {"discountOnAnOrderPaidElsewhere",
        [](KeptDialogs &t) {
            t.openAnOrder(25'000);
            t.onCart([](CartPane &cart) { cart.discount(); });
        },
        [](KeptDialogs &t, QDialog *d) {
            QLineEdit *percent = KeptDialogs::typeInto(
                qobject_cast<DiscountDialog *>(d)->percentField(), QStringLiteral("10"));
            // Another till took the payment while the dialog was open.
            auto store = t.orders();
            // Paid in full straight through the store, behind the dialog's back. The 10 percent
            // was typed before, so it is the order's state that gets refused and not the number.
            t.onWorker(
                [store, id = t.orderId] { store->pay(id, 25'000, PaymentMethod::transfer); });
            return percent;
        },
        QStringLiteral("Đơn không còn ở trạng thái mở.")},
    {"paymentShortOfAGrownTotal",
        [](KeptDialogs &t) {
            t.openAnOrder(25'000);
            t.onCart([](CartPane &cart) { cart.pay(); });
        },
        [](KeptDialogs &t, QDialog *d) {
            // 30000 covers the 25'000 the dialog opened with, but is 20'000 short of the 50'000
            // the order is raised to below.
            QLineEdit *cash = KeptDialogs::typeInto(
                qobject_cast<PaymentDialog *>(d)->cashField()->lineEdit(), QStringLiteral("30000"));
            // Another till added a second one meanwhile, not yet heard of here: the total the
            // dialog shows is no longer the order's.
            const std::shared_ptr<AppDatabase> db = t.services().database();
            // Written as a plain SQL statement instead of through addItem, so the repository takes
            // no part in the change. Subtotal and total are raised together to keep the row
            // consistent.
            t.onWorker([db, id = t.orderId] {
                db->customStatement(
                    QStringLiteral("UPDATE orders SET subtotal_vnd = 50000, total_vnd = 50000 WHERE id = ?"),
                    {id});
            });
            return cash;
        },
        QStringLiteral("Tổng cộng của đơn vừa đổi thành ") + money(50'000)
            + QStringLiteral(", hãy xem lại rồi xác nhận thanh toán.")},
    {"deliveryOrderAfterTheTillLocked",
        [](KeptDialogs &t) {
            QWidget screen;
            t.show(screen);
            // "Giao hàng qua app…" in the chooser that comes first.
            whenModalOpens([](QDialog *chooser) {
                // Rows count from zero, so this is the chooser's second entry. Accepting the
                // chooser lets createNewOrder go on to the dialog that is checked.
                qobject_cast<NewOrderChooser *>(chooser)->list()->setCurrentRow(1);
                chooser->accept();
            });
            // Two handlers are waiting at this point: the one above for the chooser, and the
            // test's own, which is bound to deliveryAppDialog so that it does not take the chooser
            // for the dialog to check.
            createNewOrder(&screen, t.services(), {}, {});
        },
        [](KeptDialogs &t, QDialog *d) {
            QLineEdit *app = KeptDialogs::typeInto(
                qobject_cast<DeliveryAppDialog *>(d)->field()->edit(), QStringLiteral("Baemin"));
            // Locked after the name was typed, so the save runs with nobody signed in.
            t.services().session().lock();
            return app;
        },
        QStringLiteral("Vui lòng đăng nhập."), QStringLiteral("deliveryAppDialog")},
};

} // namespace

// Checks one row: the refusal appears, the dialog stays, the field keeps its text, and Escape
// still closes the dialog afterwards.
TEST_P(KeptDialogs, StayOpenWithWhatWasTypedAndShowTheRefusal)
{
    const KeptCase &c = GetParam();
    whenModalOpens(c.dialog, [&](QDialog *dialog) {
        QLineEdit *field = c.fill(*this, dialog);
        ASSERT_NE(field, nullptr);
        // Read back from the field instead of taken from the row, since a field may show the typed
        // text in a form of its own. It has to be read before Return, or a field changed by the
        // save would be compared with itself.
        const QString typed = field->text();
        QTest::keyClick(field, Qt::Key_Return);
        // Polled, because the store's answer may arrive after the key press has returned. On
        // failure the dialog's visible texts are printed, joined by bars.
        EXPECT_TRUE(waitFor([&] { return shows(dialog, c.refusal); }))
            << visibleTexts(*dialog).join(u'|').toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), typed);
        // To look at the dialog with its refusal.
        if (qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")) {
            // Only saves a picture, named after the row, such as kept-menuTableTaken.png; no check
            // depends on it.
            settleLayout(*dialog);
            saveScreenshot(dialog,
                screenshotFolder({}) + QStringLiteral("/kept-") + QString::fromLatin1(c.name)
                    + QStringLiteral(".png"));
        }
        // Escape still closes it once the refusal came back; a dialog that collects a record
        // first asks whether what was typed is to be thrown away.
        auto *asking = qobject_cast<AppDialog *>(dialog);
        // The cast gives null for a dialog that is not an AppDialog. The second handler is
        // registered only when there is unsaved input, as otherwise it would be left waiting for a
        // question that is not asked, and it must be in place before Escape brings the question
        // up.
        if (asking && asking->holdsUnsavedInput()) {
            whenModalOpens(QStringLiteral("confirmDialog"), [](QDialog *question) {
                findButton(question, QStringLiteral("Bỏ thay đổi"))->click();
            });
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        // Reached with the dialog still open only when the check above failed; it is then closed
        // by force so that `open` can return and the other rows still run.
        if (dialog->isVisible())
            dialog->reject();
        // Set last, because waitForTheDialog and the test's final wait take it as the sign that
        // the dialog is closed and its page may go.
        checked = true;
    });
    c.open(*this);
    // Catches a row whose dialog did not open. The handler's checks would then not have run at
    // all, and without this line the test would pass.
    EXPECT_TRUE(waitFor([&] { return checked; }));
}

// Names each run after its row instead of a number, as in
// Dialogs/KeptDialogs.StayOpenWithWhatWasTypedAndShowTheRefusal/menuTableTaken, so a single row
// can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Dialogs, KeptDialogs, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });
