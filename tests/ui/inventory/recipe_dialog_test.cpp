/*
 * Drives the recipe editor at two levels. The first tests build the dialog directly on fixed
 * ingredients and check cost, margin, line errors and what a save returns. The later ones open it
 * through showRecipeDialog against a real store, where loading and saving run on a worker and the
 * tests must wait for the outcome. Those handlers have to be registered before the call that opens
 * the dialog, since they do the typing and saving from inside it.
 */
#include "features/inventory/recipe_dialog.h"
#include "inventory/inventory_ui_fixture.h"
#include "ui/quantity_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The average cost is in thousandths of a đồng per unit, so 250'000 stands for 250 ₫ per g. Fields
// not set here stay zero or empty through the braces.
Ingredient costed(qint64 id, const char *name, const char *unit, qint64 avgCostMilli)
{
    Ingredient row {};
    row.id = id;
    row.name = u(name);
    row.unit = u(unit);
    row.avgCostMilli = avgCostMilli;
    row.isActive = true;
    return row;
}

// The tests pick ingredients by position as well as by id: choice 0 is id 1 and choice 1 is id 2.
// Reordering this list changes what they select.
const QList<Ingredient> kActive
    = {costed(1, "Cà phê", "g", 250'000), costed(2, "Sữa", "ml", 40'000)};

// Sends real key events instead of setting the text, so whatever the field does on each keystroke
// is part of the test. The field is cleared first because the keys would otherwise add to the
// loaded quantity.
void type(NumberField *field, const QString &text)
{
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
}

} // namespace

TEST(RecipeDialog, EstimateAndMarginOfAProduct)
{
    QWidget parent;
    RecipeDialog dialog(&parent, u("Công thức: Bạc xỉu"), kActive, {{1, 18}, {2, 30}}, false,
        29'000, LabelSet::cafe());
    ASSERT_EQ(dialog.rowCount(), 2);
    EXPECT_EQ(dialog.qtyField(0)->text(), u("18"));
    EXPECT_EQ(dialog.qtyField(1)->suffix(), u("ml"));
    // 18 g at 250 ₫ is 4.500 ₫ and 30 ml at 40 ₫ is 1.200 ₫, together 5.700 ₫.
    EXPECT_EQ(dialog.costVnd(), 5'700);
    EXPECT_EQ(dialog.estimateLabel()->text(),
        u("Giá vốn ước tính: 5.700\u00A0₫ (theo giá vốn bình quân hiện tại)"));
    // 29.000 less 5.700 leaves 23.300, which is 80,3% of the price and shows as 80%.
    EXPECT_EQ(dialog.marginLabel()->text(),
        u("Giá bán 29.000\u00A0₫ → lãi gộp 23.300\u00A0₫ (80%)"));

    // A product line cannot take a minus sign: it stays as typed and is refused with a
    // sentence, never dropped to save the line as +5.
    type(dialog.qtyField(0), u("-5"));
    EXPECT_EQ(dialog.qtyField(0)->text(), u("-5"));
    dialog.save();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The dialog is never shown in this test, so isVisible would be false whatever happened.
    // isVisibleTo tells whether the note would appear once the dialog did.
    EXPECT_TRUE(dialog.qtyField(0)->noteLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.qtyField(0)->noteLabel()->text(), u("Số lượng không được âm."));
}

TEST(RecipeDialog, OptionLinesAreSignedAndHaveNoMargin)
{
    QWidget parent;
    // Here the flag is true and the sale price is absent, unlike the product above: the same "-5"
    // must now be accepted, and no margin can be worked out.
    RecipeDialog dialog(&parent, u("Công thức tùy chọn: Size L"), kActive, {}, true, std::nullopt,
        LabelSet::cafe());
    EXPECT_EQ(dialog.estimateLabel()->text(),
        u("Giá vốn ước tính: 0\u00A0₫ (theo giá vốn bình quân hiện tại)"));
    dialog.addRow();
    dialog.ingredientChoice(0)->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand to let the dialog react as it would to a click.
    emit dialog.ingredientChoice(0)->activated(0);
    type(dialog.qtyField(0), u("-5"));
    // Five grams less at 250 ₫ each: the estimate goes below zero instead of stopping at it.
    EXPECT_EQ(dialog.costVnd(), -1'250);
    EXPECT_FALSE(dialog.marginLabel()->isVisibleTo(&dialog));
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.savedLines().size(), 1);
    EXPECT_EQ(dialog.savedLines().first().qty, -5);
}

TEST(RecipeDialog, SaveSkipsUntouchedLinesAndNamesTheFaultyOne)
{
    QWidget parent;
    // Ingredient 9 is no longer active: no choice shows, and it is saved unchanged.
    RecipeDialog dialog(&parent, u("Công thức: Trà"), kActive, {{9, 12}}, false, 20'000,
        LabelSet::cafe());
    EXPECT_EQ(dialog.ingredientChoice(0)->currentIndex(), -1);
    EXPECT_EQ(dialog.qtyField(0)->suffix(), QString());
    // Ingredient 9 is not in the active list, so there is no average cost to multiply its 12 by,
    // and it adds nothing.
    EXPECT_EQ(dialog.costVnd(), 0);
    EXPECT_FALSE(dialog.marginLabel()->isVisibleTo(&dialog));

    dialog.addRow(); // untouched: ignored
    dialog.addRow();
    // Row 0 is the loaded line, row 1 stays blank, and row 2 now has an ingredient but no
    // quantity. Only row 2 is at fault, which the message below shows.
    dialog.ingredientChoice(2)->setCurrentIndex(1);
    emit dialog.ingredientChoice(2)->activated(1);
    dialog.save();
    EXPECT_EQ(dialog.errorLabel()->text(), u("Có dòng chưa nhập định lượng."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    type(dialog.qtyField(2), u("30"));
    EXPECT_FALSE(dialog.errorLabel()->isVisibleTo(&dialog)); // an edit clears it
    // The reverse fault: the blank row gets a quantity without an ingredient. That is enough for
    // it to stop being ignored.
    type(dialog.qtyField(1), u("4"));
    dialog.save();
    EXPECT_EQ(dialog.errorLabel()->text(), u("Có dòng chưa chọn nguyên liệu."));

    dialog.removeRow(1);
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // With the faulty row gone, the other two come back in the order shown, the inactive
    // ingredient first with its original quantity.
    const QList<RecipeInput> saved = dialog.savedLines();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].ingredientId, 9);
    EXPECT_EQ(saved[0].qty, 12);
    EXPECT_EQ(saved[1].ingredientId, 2);
    EXPECT_EQ(saved[1].qty, 30);
}

TEST(RecipeDialog, WithoutIngredientsOnlyAnEmptyRecipeCanBeSaved)
{
    QWidget parent;
    RecipeDialog dialog(&parent, u("Công thức: Trà"), {}, {}, false, 20'000, LabelSet::cafe());
    EXPECT_EQ(dialog.noIngredientsLabel()->text(), u("Chưa có nguyên liệu. Hãy thêm trong màn hình Kho."));
    EXPECT_FALSE(dialog.addLineButton()->isEnabled());
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.savedLines().isEmpty());
}

namespace {

class RecipeFlowTest : public InventoryUiFixture
{
protected:
    // Inserts the category first because the product needs its id. Capturing db by reference works
    // because onWorker hands back the result, so this frame is still there while the lambda runs.
    qint64 addProduct()
    {
        AppDatabase &db = *services().database();
        return onWorker([&db] {
            const qint64 category = db.categories().insert(
                CategoriesCompanion::insert({.name = QStringLiteral("Đồ uống")}));
            return db.products().insert(ProductsCompanion::insert(
                {.categoryId = category, .name = QStringLiteral("Bạc xỉu"), .priceVnd = 29'000}));
        });
    }
    QList<RecipeLine> stored(qint64 product)
    {
        auto store = inventory();
        return onWorker([=] { return store->recipeOf(product); });
    }
};

} // namespace

TEST_F(RecipeFlowTest, EditorLoadsTheRecipeAndSavesWhatItReturns)
{
    const qint64 product = addProduct();
    const qint64 coffee = addIngredient(u("Cà phê"));
    auto store = inventory();
    onWorker([=] { store->setRecipe(product, {{coffee, 18}}); });
    QWidget screen;
    show(screen);

    bool opened = false;
    whenModalOpens([&](QDialog *dialog) {
        opened = true;
        auto *editor = qobject_cast<RecipeDialog *>(dialog);
        ASSERT_EQ(editor->rowCount(), 1);
        type(editor->qtyField(0), u("20"));
        editor->save();
    });
    showRecipeDialog(&screen, services(), u("Công thức: Bạc xỉu"), {.productId = product, .priceVnd = 29'000});
    // The save ends on the worker after the handler returns, so the store is polled. The emptiness
    // check must come before first(), which needs a non-empty list.
    ASSERT_TRUE(waitFor([&] { return opened && !stored(product).isEmpty() && stored(product).first().qty == 20; }));

    // A refused save shows its message in the editor, which keeps the lines as edited, and
    // keeps the stored recipe.
    opened = false;
    QString refusal;
    QString kept;
    whenModalOpens([&](QDialog *dialog) {
        opened = true;
        auto *editor = qobject_cast<RecipeDialog *>(dialog);
        type(editor->qtyField(0), u("1000000001"));
        editor->save();
        // The refusal comes back later than save() returns, so the handler waits inside the open
        // dialog and copies the texts out before closing it.
        waitFor([&] { return !editor->errorLabel()->isHidden(); });
        refusal = editor->errorLabel()->text();
        kept = editor->qtyField(0)->text();
        EXPECT_TRUE(editor->isVisible());
        editor->done(QDialog::Rejected);
    });
    showRecipeDialog(&screen, services(), u("Công thức: Bạc xỉu"), {.productId = product, .priceVnd = 29'000});
    ASSERT_TRUE(waitFor([&] { return opened && !refusal.isEmpty(); }));
    EXPECT_EQ(refusal, u("Định lượng không hợp lệ."));
    EXPECT_EQ(kept, u("1.000.000.001"));
    // The refusal belongs to the editor alone; the screen behind it stays without a notice.
    EXPECT_EQ(noticeOf(screen), QString());
    EXPECT_EQ(stored(product).first().qty, 20);
}

TEST_F(RecipeFlowTest, ARoleWithoutInventoryRightsGetsNothing)
{
    const qint64 product = addProduct();
    // Signs in the cashier only after the product exists, so that the setup is done before the
    // role changes.
    shell.signIn(shell.addStaff(u("Lan"), StaffRole::cashier));
    QWidget screen;
    show(screen);
    showRecipeDialog(&screen, services(), u("Công thức: Bạc xỉu"), {.productId = product});
    // Give the refused read time to come back: nothing opens and nothing is said.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(noticeOf(screen), QString());
}
