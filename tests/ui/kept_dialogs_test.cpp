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
#include "menu/menu_ui_fixture.h"
#include "ui/money_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

// Every dialog that saves through a store stays open when the store refuses: what was typed is
// kept and the store's sentence shows in the dialog. Each case opens its dialog the way its
// screen does, types what the store will refuse, presses Enter, then closes it with Escape.

namespace {

class KeptDialogs;

struct KeptCase
{
    const char *name;
    // Opens the dialog from its screen and returns once the dialog closed.
    std::function<void(KeptDialogs &)> open;
    // Fills the open dialog; returns the field whose text must survive the refusal.
    std::function<QLineEdit *(KeptDialogs &, QDialog *)> fill;
    QString refusal;
};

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

    Router &screens() { return router; }
    // Set once the dialog of the case was checked and closed.
    bool checked = false;

    // For the dialogs that open after a read: waits until the case's dialog was dealt with.
    void waitForTheDialog() { waitFor([this] { return checked; }); }
    std::shared_ptr<MoneyRepository> money() { return services().stores()->money(); }

    // Shows `page` and waits for `ready`, then runs `act`, which opens the dialog.
    template<class Page>
    void onPage(Page &page, const std::function<bool()> &ready, const std::function<void()> &act)
    {
        show(page);
        ASSERT_TRUE(waitFor(ready));
        act();
    }

    // Types `text` into `field` as a person would, in place of what it held.
    static QLineEdit *typeInto(QLineEdit *field, const QString &text)
    {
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

const QString kNoRight = QStringLiteral("Bạn không có quyền thực hiện thao tác này.");

QLineEdit *firstField(QDialog *dialog)
{
    return dialog->findChild<QLineEdit *>();
}

const KeptCase kCases[] = {
    {"menuTableTaken",
        [](KeptDialogs &t) {
            auto store = t.menu();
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
                    return page.menuTab()->productList() && page.menuTab()->productList()->isLoaded();
                },
                [&] { page.menuTab()->productList()->addProduct(); });
        },
        [](KeptDialogs &t, QDialog *d) {
            auto *product = qobject_cast<ProductDialog *>(d);
            KeptDialogs::typeInto(product->priceField()->lineEdit(), QStringLiteral("29000"));
            // The till changed hands while the dialog was open.
            t.signInAs(StaffRole::cashier);
            return KeptDialogs::typeInto(product->nameField()->edit(), QStringLiteral("Bạc xỉu"));
        },
        kNoRight},
    {"ingredientTaken",
        [](KeptDialogs &t) {
            t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            InventoryPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.model()->rowCount() == 1; }, [&] { page.newIngredient(); });
        },
        [](KeptDialogs &, QDialog *d) {
            auto *dialog = qobject_cast<IngredientDialog *>(d);
            KeptDialogs::typeInto(dialog->unitField()->edit(), QStringLiteral("ml"));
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
            QLineEdit *qty = KeptDialogs::typeInto(
                qobject_cast<ReceiveDialog *>(d)->qtyField()->lineEdit(), QStringLiteral("12"));
            t.signInAs(StaffRole::cashier);
            return qty;
        },
        kNoRight},
    {"writeOffWithoutAReason",
        [](KeptDialogs &t) {
            const qint64 milk = t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
            InventoryPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.model()->rowCount() == 1; },
                [&] { page.openWriteOff(t.ingredient(milk)); });
        },
        [](KeptDialogs &, QDialog *d) {
            return KeptDialogs::typeInto(
                qobject_cast<WriteOffDialog *>(d)->qtyField()->lineEdit(), QStringLiteral("3"));
        },
        QStringLiteral("Cần nhập lý do.")},
    {"stockReversalWithoutAReason",
        [](KeptDialogs &t) {
            const qint64 milk = t.addIngredient(QStringLiteral("Sữa tươi"), QStringLiteral("ml"));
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
            t.onWorker([store, coffee, beans] { store->setRecipe(coffee, {{beans, 18}}); });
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
            return KeptDialogs::typeInto(entry->amountField()->lineEdit(), QStringLiteral("150000"));
        },
        QStringLiteral("Không được lập phiếu cho ngày tương lai.")},
    {"moneyVoidWithoutAReason",
        [](KeptDialogs &t) {
            auto store = t.money();
            const QDate today = t.services().clock()().date();
            const qint64 id = t.onWorker([store, today] {
                return store->addEntry({.kind = MoneyKind::expense,
                    .amountVnd = 50'000,
                    .categoryId = store->categories(MoneyKind::expense).first().id,
                    .source = MoneySource::cash,
                    .date = today});
            });
            MoneyEntryDetail detail(nullptr, t.services().jobs(), store, t.services().clock(),
                t.onWorker([store, id] { return store->getEntry(id); }), QString());
            detail.show();
            ASSERT_TRUE(waitFor([&] { return detail.isLoaded(); }));
            findButton(&detail, QStringLiteral("Hủy phiếu"))->click();
        },
        [](KeptDialogs &, QDialog *d) { return KeptDialogs::typeInto(firstField(d), QStringLiteral("   ")); },
        QStringLiteral("Cần nhập lý do hủy.")},
    {"shiftCloseHandingOverMoreThanCounted",
        [](KeptDialogs &t) {
            auto store = t.services().stores()->shifts();
            t.onWorker([store] { return store->open(500'000); });
            ShiftPage page(t.services(), t.screens());
            t.onPage(page, [&] { return page.isSettled() && page.report(); }, [&] { page.closeShift(); });
        },
        [](KeptDialogs &, QDialog *d) {
            auto *closing = qobject_cast<ShiftCloseDialog *>(d);
            KeptDialogs::typeInto(closing->handoverField()->lineEdit(), QStringLiteral("600000"));
            return KeptDialogs::typeInto(closing->countedField()->lineEdit(), QStringLiteral("500000"));
        },
        QStringLiteral("Số tiền bàn giao không được lớn hơn tiền mặt đếm được.")},
};

} // namespace

TEST_P(KeptDialogs, StayOpenWithWhatWasTypedAndShowTheRefusal)
{
    const KeptCase &c = GetParam();
    // The money voucher opens over its detail dialog: wait for the prompt itself.
    const QString wanted = QString::fromLatin1(c.name) == u"moneyVoidWithoutAReason"
        ? QStringLiteral("promptTextDialog")
        : QString();
    whenModalOpens(wanted, [&](QDialog *dialog) {
        QLineEdit *field = c.fill(*this, dialog);
        ASSERT_NE(field, nullptr);
        const QString typed = field->text();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return shows(dialog, c.refusal); }))
            << visibleTexts(*dialog).join(u'|').toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), typed);
        // Escape still closes it once the refusal came back.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        if (dialog->isVisible())
            dialog->reject();
        checked = true;
    });
    c.open(*this);
    EXPECT_TRUE(waitFor([&] { return checked; }));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeptDialogs, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });
