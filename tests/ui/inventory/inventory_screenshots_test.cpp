/*
 * Fills a small stock and renders the inventory screens and dialogs to PNG files through the
 * fixture's capture(). SetUp writes receipts, write-offs, a start date and a confirmed count. One
 * test then takes the stock page, its history and the count page at a small and a large size; the
 * other takes the dialogs at the size they ask for. Several captures are followed by a check for
 * words a person should find there.
 */
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_page.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/recipe_dialog.h"
#include "features/inventory/stock_count_page.h"
#include "features/inventory/stock_dialogs.h"
#include "features/inventory/stock_history_tab.h"
#include "features/inventory/ingredient_dialogs.h"
#include "inventory/inventory_ui_fixture.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"

#include <QListView>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QSize kSmall {1024, 600};
const QSize kLarge {1920, 1080};

class InventoryScreenshots : public InventoryUiFixture
{
protected:
    // The base class goes first, since the steps here need its services and the signed-in owner.
    void SetUp() override
    {
        InventoryUiFixture::SetUp();
        auto store = inventory();
        beans = addIngredient(u("Cà phê hạt"), u("g"), 500);
        milk = addIngredient(u("Sữa tươi"), u("ml"), 2000);
        const qint64 sugar = addIngredient(u("Đường cát"), u("g"));
        const qint64 cups = addIngredient(u("Ly nhựa 500 ml"), u("cái"), 100);
        const qint64 syrup = addIngredient(u("Siro đào"), u("ml"));
        receive(beans, 2000, 500'000, u("Công ty Hạt Ngon"), u("lô tháng 12"));
        receive(milk, 1500, 60'000);
        receive(sugar, 5000, 110'000);
        receive(cups, 80, 96'000);
        // `this` is captured for the members beans and milk and for services(); the other ids are
        // locals and are copied.
        onWorker([=, this] {
            store->writeOff(beans, 150, u("Pha hỏng"), false);
            // 1.500 - 200 leaves 1.300 ml, under the threshold of 2.000, so the pictures include
            // an ingredient that runs low.
            store->writeOff(milk, 200, u("Uống thử"), true);
            // No syrup was received, so this takes it to -30 ml. It is hidden next, which leaves
            // four of the five ingredients on the stock page.
            store->writeOff(syrup, 30, u("Đổ vỡ"), false);
            store->setIngredientActive(syrup, false);
            store->setStartDate(services().clock()());
            // The sugar is counted at 4.900 g against 5.000 received, 100 short, while the 80 cups
            // match.
            store->confirmCount({{sugar, 4'900}, {cups, 80}}, u("Kiểm cuối ngày"));
        });
    }

    qint64 beans = 0;
    qint64 milk = 0;
};

} // namespace

TEST_F(InventoryScreenshots, StockScreensAtBothSizes)
{
    InventoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 4; }));
    for (const QSize size : {kSmall, kLarge}) {
        const QString suffix = u("-") + QString::number(size.width());
        capture(page, u("inventory-stock") + suffix, size);
        page.tabs()->setCurrentIndex(1);
        // Four receipts and three write-offs alone make seven movements, so more than five rows
        // mean that the history has loaded.
        ASSERT_TRUE(waitFor([&] { return page.historyTab()->list()->model()->rowCount() > 5; }));
        capture(page, u("inventory-history") + suffix, size);
        // The next size begins with the stock tab again.
        page.tabs()->setCurrentIndex(0);
    }
    expectPersonSees(page, u("stock"), {u("Kho"), u("Cà phê hạt"), u("Sữa tươi")});

    StockCountPage count(services(), router);
    show(count);
    ASSERT_TRUE(waitFor([&] { return count.countField(beans) && count.countsModel()->rowCount() == 1; }));
    // setText() does not emit textEdited(), so the signal is sent by hand to make the page react
    // as it does to typing. The 1.800 g are 50 short of the 1.850 in stock; the milk below matches
    // its 1.300 ml.
    count.countField(beans)->setText(u("1800"));
    emit count.countField(beans)->textEdited(u("1.800"));
    count.countField(milk)->setText(u("1300"));
    emit count.countField(milk)->textEdited(u("1.300"));
    for (const QSize size : {kSmall, kLarge})
        capture(count, u("inventory-count-") + QString::number(size.width()), size);
    expectPersonSees(count, u("stock count"), {u("Kiểm kê kho"), u("1.800")});
}

TEST_F(InventoryScreenshots, Dialogs)
{
    // Owns the dialogs below as their Qt parent and deletes them when the test ends.
    QWidget parent;
    parent.resize(kSmall);
    show(parent);
    const QList<Ingredient> active = onWorker([s = inventory()] { return s->ingredients(); });
    auto *receiveDialog = new ReceiveDialog(&parent, services().jobs(), active, inventory(),
        ingredient(milk), false, LabelSet::cafe(), services().clock());
    // show() returns at once, unlike exec(), so the test can fill the fields and take the picture.
    receiveDialog->show();
    receiveDialog->qtyField()->setText(u("12"));
    receiveDialog->valueField()->setText(u("480000"));
    emit receiveDialog->valueField()->textEdited(u("480.000"));
    capture(*receiveDialog, u("inventory-receive-dialog"), receiveDialog->sizeHint());
    expectPersonSees(*receiveDialog, u("receive"), {u("Nhập kho"), u("Sữa tươi")});

    auto *writeOff = new WriteOffDialog(
        &parent, services().jobs(), active, inventory(), std::nullopt, LabelSet::cafe());
    writeOff->show();
    capture(*writeOff, u("inventory-writeoff-dialog"), writeOff->sizeHint());
    expectPersonSees(*writeOff, u("write-off"), {u("Hủy kho / dùng nội bộ"), u("Ghi sổ kho")});

    auto *ingredientDialog = new IngredientDialog(&parent, std::nullopt, LabelSet::cafe());
    ingredientDialog->show();
    capture(*ingredientDialog, u("inventory-ingredient-dialog"), ingredientDialog->sizeHint());

    // At the prices received, 250 ₫/g and 40 ₫/ml, these amounts are worth 4.500 + 1.200 = 5.700
    // ₫.
    auto *recipe = new RecipeDialog(&parent, u("Công thức: Bạc xỉu"), active,
        {{beans, 18}, {milk, 30}}, false, 29'000, LabelSet::cafe());
    recipe->show();
    capture(*recipe, u("inventory-recipe-dialog"), recipe->sizeHint());
    expectPersonSees(*recipe, u("recipe"), {u("Công thức: Bạc xỉu"), u("Giá vốn ước tính")});
}
