/*
 * Drives the menu page, its two tabs and its dialogs through real widgets, then checks the models,
 * the labels and in places the stored rows. Each test seeds what it needs, builds a page or
 * dialog, and waits for it to load before touching it. Answers to prompts and questions are armed
 * first, because the call that opens the dialog is the one that consumes them. Changes reach the
 * models later, so a test waits for the new row count or titles before reading rows.
 */
#include "data/db/app_database.h"
#include "features/menu/menu_dialogs.h"
#include "features/menu/menu_page.h"
#include "features/settings/limited_text_field.h"
#include "menu/menu_ui_fixture.h"
#include "ui/money_field.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Adds one load check to the shared fixture, which supplies the services, the router, the seeding
// helpers and the armed dialog answers.
class MenuPageTest : public MenuUiFixture
{
protected:
    // True once both tabs have loaded and the product list, if there is one, has too. A null list
    // counts as loaded, since with no category there is nothing to list. Tests that need the list
    // therefore also ask for a non-null productList().
    static bool loaded(MenuPage &page)
    {
        return page.menuTab()->isLoaded() && page.tablesTab()->isLoaded()
            && (!page.menuTab()->productList() || page.menuTab()->productList()->isLoaded());
    }
};

} // namespace

TEST_F(MenuPageTest, CategoriesSelectionFallsBackToTheFirst)
{
    MenuPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return loaded(page); }));
    EXPECT_EQ(page.tabs()->tabText(0), u"Món"_s);
    EXPECT_EQ(page.tabs()->tabText(1), u"Bàn"_s);
    EXPECT_EQ(page.importButton()->toolTip(), u"Nạp thực đơn từ Excel"_s);
    MenuTab *tab = page.menuTab();
    EXPECT_TRUE(tab->noCategoryLabel()->isVisible());
    EXPECT_EQ(tab->noCategoryLabel()->text(), u"Hãy thêm một nhóm món."_s);
    // No category means no selection, so the list is not created at all; it is null rather than
    // empty.
    EXPECT_EQ(tab->productList(), nullptr);

    // The prompt has to be armed before addCategory() opens it. The surrounding spaces are there
    // to show that the name is trimmed: "  Cà phê " arrives in the model as "Cà phê".
    answerPrompt(u"  Cà phê "_s);
    tab->addCategory();
    answerPrompt(u"Trà"_s);
    tab->addCategory();
    // One wait covers both additions; the rows are read only after it.
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 2; }));
    EXPECT_EQ(titles(tab->model()), (QStringList {u"Cà phê"_s, u"Trà"_s}));
    const qint64 coffee = tab->model()->rows()[0].id;
    const qint64 tea = tab->model()->rows()[1].id;
    // Adding a second category does not move the selection off the first.
    EXPECT_EQ(tab->selectedId(), coffee);
    // The product list appears only after a category is selected and then loads by itself, so
    // existence and loading are both waited for.
    ASSERT_TRUE(waitFor([&] { return tab->productList() && tab->productList()->isLoaded(); }));
    EXPECT_EQ(tab->productList()->emptyLabel()->text(), u"Nhóm này chưa có món."_s);
    EXPECT_TRUE(tab->productList()->emptyLabel()->isVisible());

    // A click on a row selects it; the remove button asks first.
    QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {},
        tab->list()->visualRect(tab->model()->index(1, 0)).topLeft() + QPoint(20, 20));
    // Checked without a wait: the click changes the selection, and the product list's category
    // with it, before it returns.
    EXPECT_EQ(tab->selectedId(), tea);
    EXPECT_EQ(tab->productList()->categoryId(), tea);
    pressInNextDialog(u"Xóa"_s);
    // Row 1, button 1 is the remove button of "Trà", the category selected just above.
    clickRowButton(tab->list(), 1, 1);
    EXPECT_TRUE(seen.contains(u"Xóa nhóm \"Trà\" và các món trong nhóm? (Lịch sử đơn vẫn được giữ.)"_s));
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 1; }));
    // The selected row itself was removed, so the selection falls back to the first one left.
    EXPECT_EQ(tab->selectedId(), coffee);

    // Rename by keyboard (F2); an empty name is the store's refusal, shown under the field of
    // the prompt, which keeps what was typed.
    tab->list()->setFocus();
    // The key shortcuts act on the current row, so it is set explicitly; F2 here and Delete
    // further down both rely on it.
    tab->list()->setCurrentIndex(tab->model()->index(0, 0));
    refusePrompt(u"   "_s);
    QTest::keyClick(tab->list(), Qt::Key_F2);
    EXPECT_EQ(refusal, u"Tên không được để trống."_s);
    EXPECT_EQ(kept, u"   "_s);
    // One character over the limit of 100, so this is the shortest name refused for its length.
    refusePrompt(QString(101, u'x'));
    tab->renameCategory(coffee);
    EXPECT_EQ(refusal, u"Tên quá dài (tối đa 100 ký tự)."_s);
    EXPECT_EQ(kept, QString(101, u'x'));
    // Neither refused rename reached the model.
    EXPECT_EQ(titles(tab->model()), QStringList {u"Cà phê"_s});

    // Removing the last category leaves the hint.
    pressInNextDialog(u"Xóa"_s);
    QTest::keyClick(tab->list(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 0; }));
    // With no row to fall back to, the selection is empty, not a stale id.
    EXPECT_FALSE(tab->selectedId());
    EXPECT_TRUE(tab->noCategoryLabel()->isVisible());
}

TEST_F(MenuPageTest, ProductDialogChecksNameThenPrice)
{
    LabelSet labels = LabelSet::cafe();
    QWidget parent;
    ProductDialog adding(&parent, std::nullopt, labels);
    EXPECT_EQ(adding.windowTitle(), u"Thêm món"_s);
    // Name and price are both unusable here. The message is about the name, so the checks run in
    // that order and stop at the first failure.
    adding.nameField()->setText(u"   "_s);
    adding.submit();
    EXPECT_EQ(adding.errorLabel()->text(), u"Tên món không được để trống"_s);
    adding.nameField()->setText(u" Bạc xỉu "_s);
    adding.submit();
    EXPECT_EQ(adding.errorLabel()->text(), u"Nhập giá hợp lệ"_s);
    // 0 is QDialog::Rejected, also the value before any answer: two refused submits have not
    // accepted the dialog.
    EXPECT_EQ(adding.result(), 0);
    // Zero is a valid price, whereas the empty field was refused just before.
    adding.priceField()->setText(u"0"_s);
    adding.submit();
    EXPECT_EQ(adding.result(), QDialog::Accepted);
    // input() gives the trimmed name and the price as a number.
    EXPECT_EQ(adding.input().name, u"Bạc xỉu"_s);
    EXPECT_EQ(adding.input().priceVnd, 0);

    Product product {};
    product.id = 7;
    product.name = u"Nâu"_s;
    product.priceVnd = 29000;
    // Passing a product instead of nullopt turns the same dialog into an editor: the title changes
    // and the fields are filled, 29000 showing as "29.000".
    ProductDialog editing(&parent, product, labels);
    EXPECT_EQ(editing.windowTitle(), u"Sửa món"_s);
    EXPECT_EQ(editing.nameField()->text(), u"Nâu"_s);
    EXPECT_EQ(editing.priceField()->text(), u"29.000"_s);
}

TEST_F(MenuPageTest, ProductsAreAddedEditedAndRemoved)
{
    const qint64 coffee = addCategory(u"Cà phê"_s);
    addProduct(coffee, u"Đen đá"_s, 20000);
    MenuPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return loaded(page) && page.menuTab()->productList(); }));
    ProductList *list = page.menuTab()->productList();
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 1; }));
    // A no-break space, U+00A0, stands between amount and currency sign; an ordinary space would
    // fail the comparison.
    EXPECT_EQ(list->model()->rows()[0].subtitle, u"20.000\u00A0₫"_s);
    EXPECT_EQ(list->addProductButton()->accessibleName(), u"Thêm món"_s);
    // The owner holds manageInventory: recipe, options, edit, remove.
    QStringList tips;
    for (const RowButton &b : menuDelegateOf(list->list())->buttons())
        tips.append(b.tooltip);
    // The order matters as well as the texts, since the clicks below address the buttons by
    // position: 2 edits, 3 removes.
    EXPECT_EQ(tips, (QStringList {u"Công thức (định lượng nguyên liệu)"_s, u"Tùy chọn (size, topping)"_s,
                        u"Sửa món"_s, u"Xóa món"_s}));

    whenModalOpens([](QDialog *dialog) {
        auto *d = qobject_cast<ProductDialog *>(dialog);
        d->nameField()->setText(u"Bạc xỉu"_s);
        // Typed key by key into the inner line edit, so the digits and the Return take the same
        // path as a person's input.
        QTest::keyClicks(d->priceField()->lineEdit(), u"29000"_s);
        QTest::keyClick(d->priceField()->lineEdit(), Qt::Key_Return);
    });
    list->addProduct();
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 2; }));
    EXPECT_EQ(list->model()->rows()[1].subtitle, u"29.000\u00A0₫"_s);

    // Edit with the mouse: the third button of the row.
    whenModalOpens([](QDialog *dialog) {
        auto *d = qobject_cast<ProductDialog *>(dialog);
        // Only the name is changed; the price keeps what the dialog was filled with.
        d->nameField()->setText(u"Đen đá lớn"_s);
        findButton(d, u"Lưu"_s)->click();
    });
    clickRowButton(list->list(), 0, 2);
    EXPECT_TRUE(waitFor([&] { return list->model()->rows()[0].title == u"Đen đá lớn"_s; }));

    pressInNextDialog(u"Xóa"_s);
    clickRowButton(list->list(), 0, 3);
    EXPECT_TRUE(seen.contains(u"Xóa món \"Đen đá lớn\"?"_s));
    // Waits for the exact titles, so removing the wrong row would fail too.
    EXPECT_TRUE(waitFor([&] { return titles(list->model()) == QStringList {u"Bạc xỉu"_s}; }));
}

TEST_F(MenuPageTest, OptionsAddWithSignAndRemoveAtOnce)
{
    const qint64 coffee = addCategory(u"Cà phê"_s);
    const qint64 latte = addProduct(coffee, u"Latte"_s, 45000);
    Product product {};
    product.id = latte;
    product.name = u"Latte"_s;
    product.priceVnd = 45000;
    QWidget parent;
    parent.resize(800, 600);
    // The last argument decides whether rows get a recipe button. With true the remove button is
    // at position 1; with false it is the only one.
    OptionsDialog dialog(&parent, services(), menu(), product, services().labels(), true);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isLoaded(); }));
    EXPECT_EQ(dialog.windowTitle(), u"Tùy chọn: Latte"_s);
    EXPECT_EQ(dialog.emptyLabel()->text(), u"Chưa có tùy chọn."_s);
    EXPECT_TRUE(dialog.emptyLabel()->isVisible());

    // An empty name does nothing and keeps the amount.
    QTest::keyClicks(dialog.amountField()->lineEdit(), u"5000"_s);
    dialog.add();
    EXPECT_EQ(dialog.amountField()->text(), u"5.000"_s);

    dialog.nameField()->setText(u"Ít đá"_s);
    // An empty amount counts as zero for an option, shown as "+0", unlike a product's price, where
    // an empty field is refused.
    dialog.amountField()->setText(QString());
    QTest::keyClick(dialog.nameField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialog.model()->rowCount() == 1; }));
    EXPECT_EQ(dialog.model()->rows()[0].subtitle, u"+0\u00A0₫"_s);
    EXPECT_TRUE(dialog.nameField()->text().isEmpty());

    // The chip carries the sign, so the amount is typed without one: 5000 becomes a delta of
    // -5000.
    dialog.minusChip()->click();
    dialog.nameField()->setText(u"Không sữa"_s);
    QTest::keyClicks(dialog.amountField()->lineEdit(), u"5000"_s);
    dialog.addOptionButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog.model()->rowCount() == 2; }));
    EXPECT_EQ(dialog.model()->rows()[1].subtitle, u"-5.000\u00A0₫"_s);
    // Read back through optionsOf() to check the stored sign, not just the formatted text.
    EXPECT_EQ(optionsOf(latte).last().priceDeltaVnd, -5000);
    EXPECT_FALSE(dialog.minusChip()->isChecked()); // the next option starts as an addition
    EXPECT_TRUE(dialog.amountField()->text().isEmpty());

    // Remove: the second button (after the recipe), without a question.
    clickRowButton(dialog.list(), 0, 1);
    ASSERT_TRUE(waitFor([&] { return dialog.model()->rowCount() == 1; }));
    EXPECT_EQ(optionsOf(latte).size(), 1);
}

TEST_F(MenuPageTest, WithoutManageInventoryThereAreNoRecipeButtons)
{
    const qint64 coffee = addCategory(u"Cà phê"_s);
    addProduct(coffee, u"Latte"_s, 45000);
    // Signing in comes after the seeding, because the store refuses a cashier's changes to the
    // menu, as the end of this test shows.
    signInAs(StaffRole::cashier);
    MenuPage page(services(), router);
    ASSERT_TRUE(waitFor([&] { return loaded(page) && page.menuTab()->productList(); }));
    // The owner's four buttons less the recipe one.
    EXPECT_EQ(menuDelegateOf(page.menuTab()->productList()->list())->buttons().size(), 3);
    // Filled by hand: only the row buttons are counted, so this dialog is neither shown nor waited
    // for.
    Product product {};
    product.id = 1;
    product.name = u"Latte"_s;
    QWidget parent;
    OptionsDialog dialog(&parent, services(), menu(), product, services().labels(), false);
    EXPECT_EQ(menuDelegateOf(dialog.list())->buttons().size(), 1);
    // The store refuses the cashier's change; the prompt shows the sentence.
    show(page);
    refusePrompt(u"Bánh"_s);
    page.menuTab()->addCategory();
    EXPECT_EQ(refusal, u"Bạn không có quyền thực hiện thao tác này."_s);
}

TEST_F(MenuPageTest, TablesAddDuplicateRemoveAndBringBack)
{
    MenuPage page(services(), router);
    show(page);
    page.tabs()->setCurrentIndex(1);
    TablesTab *tab = page.tablesTab();
    ASSERT_TRUE(waitFor([&] { return tab->isLoaded(); }));
    EXPECT_EQ(tab->emptyLabel()->text(), u"Chưa có bàn. Có thể bán mang đi không cần bàn."_s);

    answerPrompt(u" Bàn 1 "_s);
    tab->addTable();
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 1; }));
    const qint64 id = tab->model()->rows()[0].id;
    // The first name was trimmed when stored, so " Bàn 1 " and "Bàn 1" count as the same table and
    // the second is refused.
    refusePrompt(u"Bàn 1"_s);
    tab->addTable();
    EXPECT_EQ(refusal, u"Tên bàn đã tồn tại."_s);
    EXPECT_EQ(tab->model()->rowCount(), 1);

    pressInNextDialog(u"Xóa"_s);
    clickRowButton(tab->list(), 0, 1);
    EXPECT_TRUE(seen.contains(u"Xóa \"Bàn 1\"?"_s));
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 0; }));
    answerPrompt(u"Bàn 1"_s);
    tab->addTable();
    ASSERT_TRUE(waitFor([&] { return tab->model()->rowCount() == 1; }));
    // The same id as before the removal: adding a removed name brings the old table back instead
    // of creating a new one.
    EXPECT_EQ(tab->model()->rows()[0].id, id);

    answerPrompt(u"Sân vườn"_s);
    clickRowButton(tab->list(), 0, 0);
    EXPECT_TRUE(waitFor([&] { return titles(tab->model()) == QStringList {u"Sân vườn"_s}; }));
}

namespace {

// Answers the next question with Enter, as it opens, and keeps its text.
void answerWithEnter(QString *asked)
{
    // The pointer is captured by value and written when the dialog opens, so the string must
    // outlive that moment.
    whenModalOpens([asked](QDialog *dialog) {
        // Enter goes to whatever has the focus, so the key waits until the focus is inside the
        // dialog.
        waitFor([dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); });
        if (const auto *label = dialog->findChild<QLabel *>())
            *asked = label->text();
        // Sent to the window rather than to a chosen button, so the dialog's own focus and default
        // button decide what Enter means.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
}

} // namespace

// Every question of the menu whose yes removes something, answered with Enter: nothing goes.
TEST_F(MenuPageTest, EnterOnADeleteQuestionKeepsTheRow)
{
    const qint64 coffee = addCategory(u"Cà phê"_s);
    addProduct(coffee, u"Trà gừng"_s, 25000);
    {
        auto store = menu();
        onWorker([store] { return store->addTable(u"Bàn 1"_s); });
    }
    MenuPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return loaded(page) && page.menuTab()->productList(); }));
    MenuTab *categories = page.menuTab();
    ProductList *products = categories->productList();
    ASSERT_TRUE(waitFor([&] { return products->model()->rowCount() == 1; }));

    // Shared by the three questions; each answer overwrites it, so a question that never opened
    // would leave the previous text and fail the comparison.
    QString asked;
    answerWithEnter(&asked);
    clickRowButton(products->list(), 0, 3);
    EXPECT_EQ(asked, u"Xóa món \"Trà gừng\"?"_s);

    answerWithEnter(&asked);
    categories->list()->setFocus();
    categories->list()->setCurrentIndex(categories->model()->index(0, 0));
    QTest::keyClick(categories->list(), Qt::Key_Delete);
    EXPECT_TRUE(asked.startsWith(u"Xóa nhóm \"Cà phê\""_s)) << asked.toStdString();

    page.tabs()->setCurrentIndex(1);
    TablesTab *tables = page.tablesTab();
    ASSERT_TRUE(waitFor([&] { return tables->model()->rowCount() == 1; }));
    answerWithEnter(&asked);
    clickRowButton(tables->list(), 0, 1);
    EXPECT_EQ(asked, u"Xóa \"Bàn 1\"?"_s);

    // Whatever the answers posted has run once the worker answers this.
    AppDatabase &db = *services().database();
    // Counts active rows in the database itself, because a model could still show a row whose
    // removal was already posted. One category, one product and one table give {1, 1, 1}.
    const QList<int> active = onWorker([&db] {
        const auto &c = db.categories();
        const auto &p = db.products();
        const auto &t = db.diningTables();
        return QList<int> {int(c.select().where(c.isActive.equals(true)).get().size()),
            int(p.select().where(p.isActive.equals(true)).get().size()),
            int(t.select().where(t.isActive.equals(true)).get().size())};
    });
    EXPECT_EQ(active, (QList<int> {1, 1, 1})) << "categories, products, tables still active";
}

// A refusal answers what was in the field when it was checked: once the person changes the
// field it goes, and the next Enter checks again.
TEST_F(MenuPageTest, ARefusalGoesOnceItsFieldChanges)
{
    LabelSet labels = LabelSet::cafe();
    QWidget parent;
    ProductDialog dialog(&parent, std::nullopt, labels);
    dialog.nameField()->setText(u"Bạc xỉu"_s);
    dialog.show();
    dialog.activateWindow();
    // Keys sent to the window reach the price field only while the window is active and the field
    // has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *price = dialog.priceField()->lineEdit();
    price->setFocus(Qt::TabFocusReason);
    // The name is already valid, so the check gets as far as the empty price.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_EQ(dialog.errorLabel()->text(), u"Nhập giá hợp lệ"_s);
    // Typing alone must hide the message; nothing is submitted between the keys and the check.
    QTest::keyClicks(price, u"25"_s);
    EXPECT_FALSE(dialog.errorLabel()->isVisible()) << "the refusal stayed after the price changed";
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
