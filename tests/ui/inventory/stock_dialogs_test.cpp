/*
 * Drives the receipt, write-off, ingredient and pack dialogs as a person would, then checks the
 * booked movements or the message that stopped them. Input passes through two stages: the dialog
 * reads quantities and refuses some at once, and the store, reached on a worker, accepts or
 * refuses the rest. Packs load the same way, so tests wait for them before choosing one. The
 * movement checks read the first entry of movements() as the latest booking. Dialogs made with new
 * belong to the fixture's parent widget.
 */
#include "features/inventory/ingredient_dialogs.h"
#include "features/inventory/stock_dialogs.h"
#include "features/settings/limited_text_field.h"
#include "inventory/inventory_ui_fixture.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"
#include "widget_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Starts each test with two ingredients without stock, milk in ml and beans in g, plus one pack
// for milk. The dialogs' ingredient list puts beans first although milk is added first.
class StockDialogsTest : public InventoryUiFixture
{
protected:
    void SetUp() override
    {
        InventoryUiFixture::SetUp();
        milk = addIngredient(u("Sữa"), u("ml"));
        beans = addIngredient(u("Cà phê hạt"), u("g"));
        auto store = inventory();
        // The pack holds 24.000 ml, so one carton typed in a dialog is 24'000 in the base unit.
        carton = onWorker([=, this] { return store->addPack(milk, u("Thùng 24 hộp"), 24'000); });
        parent.resize(900, 700);
        parent.show();
    }
    QList<Ingredient> active()
    {
        auto store = inventory();
        // Reads the list afresh on each call, so ingredients added inside a test are included.
        return onWorker([store] { return store->ingredients(); }); // Cà phê hạt, Sữa
    }
    // Types key by key after emptying the field, so grouping, unit reading and clearing of
    // messages run as they do for a person.
    static void type(NumberField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    QWidget parent;
    qint64 milk = 0;
    qint64 beans = 0;
    qint64 carton = 0;
};

} // namespace

TEST_F(StockDialogsTest, ReceiptByPackShowsBaseQuantityAndUnitCostThenPosts)
{
    auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
        ingredient(milk), false, LabelSet::cafe(), services().clock());
    dialog->show();
    // The pack list arrives from the worker after the dialog is shown; until then entry 1 may not
    // exist.
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    EXPECT_FALSE(dialog->ingredientChoice()->isEnabled());
    EXPECT_EQ(dialog->packChoice()->itemText(0), u("Theo ml"));
    EXPECT_EQ(dialog->packChoice()->itemText(1), u("Thùng 24 hộp (= 24.000 ml)"));
    EXPECT_EQ(dialog->packChoice()->objectName(), u("pack-") + QString::number(milk) + u("-1"));

    dialog->packChoice()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices by the user, so
    // the test emits it to make caption and suffix follow.
    emit dialog->packChoice()->activated(1);
    EXPECT_EQ(dialog->qtyField()->caption(), u("Số lượng (Thùng 24 hộp)"));
    EXPECT_EQ(dialog->qtyField()->suffix(), u("x"));
    type(dialog->qtyField(), u("2"));
    EXPECT_EQ(dialog->previewLabel()->text(), u("= 48.000 ml"));
    type(dialog->valueField(), u("500000"));
    // Two cartons of 24.000 ml are 48.000 ml, and 500.000 ₫ over 48.000 ml is 10,41…, shown with
    // one decimal.
    EXPECT_EQ(dialog->previewLabel()->text(), u("= 48.000 ml · đơn giá 10,4 ₫/ml"));
    dialog->supplierField()->setText(u("Công ty An"));

    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    const StockMovement m = movements().first();
    EXPECT_EQ(m.kind, StockKind::receive);
    // The movement is booked in base units while the pack survives only as a name, so the 2 that
    // was typed is not what gets stored.
    EXPECT_EQ(m.qty, 48'000);
    EXPECT_EQ(m.valueVnd, 500'000);
    EXPECT_EQ(m.packName, u("Thùng 24 hộp"));
    EXPECT_EQ(m.supplier, u("Công ty An"));
}

TEST_F(StockDialogsTest, ReceiptChecksItsQuantityAndKeepsInputOnARefusal)
{
    auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
        std::nullopt, false, LabelSet::cafe(), services().clock());
    dialog->show();
    // Opened from the button row, it starts at the first active ingredient by name.
    EXPECT_TRUE(dialog->ingredientChoice()->isEnabled());
    EXPECT_EQ(dialog->ingredientChoice()->currentText(), u("Cà phê hạt"));

    // An empty quantity is caught by the dialog itself: the message is there as soon as submit()
    // returns, with no waiting.
    dialog->submit();
    EXPECT_EQ(dialog->errorLabel()->text(), u("Hãy nhập số lượng lớn hơn 0."));
    EXPECT_TRUE(dialog->errorLabel()->isVisibleTo(dialog));
    type(dialog->qtyField(), u("3"));
    EXPECT_FALSE(dialog->errorLabel()->isVisibleTo(dialog)); // an edit clears it
    type(dialog->valueField(), u("100"));
    // 100 ₫ for 3 g is 33,33… ₫ per g, cut to one decimal in the preview.
    EXPECT_EQ(dialog->previewLabel()->text(), u("= 3 g · đơn giá 33,3 ₫/g"));

    dialog->supplierField()->setText(QString(60, u'x'));
    dialog->noteField()->setText(QString(200, u'y'));
    // The day is counted from the same clock the dialog was given, so the date lies in the future
    // whatever that clock says.
    dialog->setDate(services().clock()().addDays(1)); // tomorrow
    dialog->submit();
    // Unlike the missing quantity, this refusal is waited for. The dialog must still be open with
    // its input afterwards, and nothing booked.
    ASSERT_TRUE(waitFor([&] { return !dialog->errorLabel()->isHidden(); }));
    EXPECT_EQ(dialog->errorLabel()->text(), u("Không được ghi phiếu cho ngày tương lai."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->qtyField()->text(), u("3"));
    EXPECT_TRUE(movements().isEmpty());
}

// A grocer types the unit after the number: "7,5kg" of an ingredient counted in g is 7.500 g,
// of one counted in kg a fraction it cannot hold, refused with a sentence that says so and
// never read as 7.500 kg. Typed by keys and sent with Enter, as a person does.
TEST_F(StockDialogsTest, AQuantityWithItsUnitIsReadAsThatUnit)
{
    const qint64 sugar = addIngredient(u("Đường"), u("kg"));
    // Opens a receipt fixed to one ingredient and returns it once its packs are in. EXPECT is used
    // because ASSERT needs a function that returns void.
    const auto receiptOf = [&](qint64 id) {
        auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
            ingredient(id), false, LabelSet::cafe(), services().clock());
        dialog->show();
        EXPECT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
        return dialog;
    };
    const QString wholeKg = u("Số lượng chỉ nhận số kg nguyên, không có phần lẻ. Cần phần lẻ thì "
                              "hãy tính theo đơn vị nhỏ hơn, như g.");

    ReceiveDialog *kg = receiptOf(sugar);
    // The value is filled in first, so the quantity is the only thing left that can stop the
    // receipt.
    type(kg->valueField(), u("1250000"));
    // Three ways to a fraction of a kg: 7,5 of it, 500 g as half of it, and a bare decimal. For
    // each, baseQty stays 0 and the preview stays empty, so no wrong amount is read back before
    // Enter.
    for (const char *typed : {"7,5kg", "500g", "7.5"}) {
        type(kg->qtyField(), u(typed));
        EXPECT_EQ(kg->baseQty(), 0) << typed;
        EXPECT_EQ(kg->previewLabel()->text(), QString()) << typed;
        QTest::keyClick(kg->qtyField()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(kg->isVisible()) << typed;
        EXPECT_TRUE(kg->qtyField()->noteLabel()->isVisibleTo(kg)) << typed;
        EXPECT_EQ(kg->qtyField()->noteLabel()->text(), wholeKg) << typed;
    }
    type(kg->qtyField(), u("2 kg"));
    EXPECT_FALSE(kg->qtyField()->noteLabel()->isVisibleTo(kg));
    // The typed unit matches the ingredient's, so 2 stays 2, and 1.250.000 ₫ over 2 kg gives
    // 625.000 ₫ per kg.
    EXPECT_EQ(kg->previewLabel()->text(), u("= 2 kg · đơn giá 625.000 ₫/kg"));
    kg->done(QDialog::Rejected); // put away unsaved, without the question a person gets
    EXPECT_TRUE(movements().isEmpty());

    ReceiveDialog *g = receiptOf(beans);
    type(g->qtyField(), u("7.5"));
    EXPECT_EQ(g->baseQty(), 0);
    // For an ingredient in g a typed kg multiplies by 1.000: 7,5 becomes 7'500 and 2 becomes
    // 2'000, while 500g passes unchanged. The text keeps the unit as typed; only baseQty is
    // converted.
    for (const auto &[typed, base] : {std::pair {"7,5kg", 7'500}, {"500g", 500}, {"2 kg", 2'000}}) {
        type(g->qtyField(), u(typed));
        EXPECT_EQ(g->qtyField()->text(), u(typed));
        EXPECT_EQ(g->baseQty(), base) << typed;
    }
    type(g->qtyField(), u("7,5kg"));
    EXPECT_EQ(g->previewLabel()->text(), u("= 7.500 g"));
    type(g->valueField(), u("750000"));
    // Enter in the value field sends the receipt too, not only Enter in the quantity.
    QTest::keyClick(g->valueField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !movements().isEmpty(); }));
    EXPECT_EQ(movements().first().qty, 7'500);
    EXPECT_EQ(movements().first().ingredientId, beans);
}

// A scale shows one and a half kilograms as "1,500" or "1.500". Typed into a quantity in kg or
// l, either stays as typed (never rewritten on the way) and is refused at Enter with a sentence
// naming both readings; nothing is booked. A minus is refused with a sentence, never dropped to
// book the quantity the other way. "1,5 kg" of an ingredient in g is the scale's weight.
TEST_F(StockDialogsTest, AScalesWeightIsAskedAboutNeverBookedAThousandTimesOver)
{
    const qint64 rice = addIngredient(u("Gạo"), u("kg"));
    // Every receipt here gets a value of 27.000 ₫, so a unit price would appear in the preview if
    // a quantity were read.
    const auto receiptOf = [&](qint64 id) {
        auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
            ingredient(id), false, LabelSet::cafe(), services().clock());
        dialog->show();
        EXPECT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
        type(dialog->valueField(), u("27000"));
        return dialog;
    };
    // Three digits after a comma or dot can be decimals or a thousands group. For beans, "1,250
    // kg" could be 1.250 g or 1.250.000 g, so the unit does not settle it. The last two rows are
    // minus signs, one with a space after it.
    const struct
    {
        qint64 ingredient;
        const char *typed;
        const char *sentence;
    } scaleWeights[] = {
        {rice, "1,500", "Số lượng \"1,500\" là 1,5 kg hay 1500 kg? Hãy viết 1,5 hoặc 1500."},
        {rice, "1.500", "Số lượng \"1.500\" là 1,5 kg hay 1500 kg? Hãy viết 1,5 hoặc 1500."},
        {beans, "1,250 kg", "Số lượng \"1,250\" là 1,25 kg hay 1250 kg? Hãy viết 1,25 hoặc 1250."},
        {beans, "1.500 kg", "Số lượng \"1.500\" là 1,5 kg hay 1500 kg? Hãy viết 1,5 hoặc 1500."},
        {milk, "1,750 l", "Số lượng \"1,750\" là 1,75 l hay 1750 l? Hãy viết 1,75 hoặc 1750."},
        {milk, "1.750 l", "Số lượng \"1.750\" là 1,75 l hay 1750 l? Hãy viết 1,75 hoặc 1750."},
        {beans, "-2", "Số lượng không được âm."},
        {rice, "- 2 kg", "Số lượng không được âm."},
    };
    // Each row gets a new dialog, closed with done(), so no text or note carries over to the next.
    // Reading 0 and showing no preview are checked before Enter, the note after it.
    for (const auto &c : scaleWeights) {
        ReceiveDialog *dialog = receiptOf(c.ingredient);
        type(dialog->qtyField(), u(c.typed));
        EXPECT_EQ(dialog->qtyField()->text(), u(c.typed));
        EXPECT_EQ(dialog->baseQty(), 0) << c.typed;
        EXPECT_EQ(dialog->previewLabel()->text(), QString()) << c.typed;
        QTest::keyClick(dialog->qtyField()->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        EXPECT_TRUE(dialog->qtyField()->noteLabel()->isVisibleTo(dialog)) << c.typed;
        EXPECT_EQ(dialog->qtyField()->noteLabel()->text(), u(c.sentence));
        dialog->done(QDialog::Rejected);
    }
    EXPECT_TRUE(movements().isEmpty());

    // Digits alone are still grouped as they are typed, the way the program writes them, but
    // in kg, where that dot would be asked, they show without it.
    ReceiveDialog *kilograms = receiptOf(rice);
    type(kilograms->qtyField(), u("1500"));
    // Grouped in kg, this would read "1.500", the very text refused above. In g, where the grouped
    // form is unambiguous, the dot is shown.
    EXPECT_EQ(kilograms->qtyField()->text(), u("1500"));
    EXPECT_EQ(kilograms->baseQty(), 1'500);
    kilograms->done(QDialog::Rejected);
    ReceiveDialog *grams = receiptOf(beans);
    type(grams->qtyField(), u("1500"));
    EXPECT_EQ(grams->qtyField()->text(), u("1.500"));
    EXPECT_EQ(grams->baseQty(), 1'500);
    type(grams->qtyField(), u("1,5 kg"));
    // 1,5 kg is 1.500 g, and 27.000 ₫ over 1.500 g is 18 ₫ per g.
    EXPECT_EQ(grams->previewLabel()->text(), u("= 1.500 g · đơn giá 18 ₫/g"));
    QTest::keyClick(grams->qtyField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return movements().size() == 1; }));
    EXPECT_EQ(movements().first().qty, 1'500);
}

// The write-off reads back what was typed, as the receipt does, and taking out more than the
// stock on hand is asked once, naming the stock; "no" keeps the dialog as typed, "yes" books it
// and the stock goes below zero as before.
TEST_F(StockDialogsTest, AWriteOffReadsBackItsQuantityAndAsksBeforeGoingPastTheStock)
{
    const qint64 rice = addIngredient(u("Gạo"), u("kg"));
    receive(rice, 40, 720'000);
    auto *dialog = new WriteOffDialog(
        &parent, services().jobs(), active(), inventory(), ingredient(rice), LabelSet::cafe());
    dialog->show();
    QLineEdit *qty = dialog->qtyField()->lineEdit();
    // Picks a ready reason up front, so that a missing one cannot be what holds the write-off
    // back.
    dialog->quickReasons().at(0)->click();

    type(dialog->qtyField(), u("1,500"));
    EXPECT_EQ(dialog->qtyField()->text(), u("1,500"));
    EXPECT_EQ(dialog->previewLabel()->text(), QString());
    QTest::keyClick(qty, Qt::Key_Return);
    EXPECT_TRUE(dialog->qtyField()->noteLabel()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->qtyField()->noteLabel()->text().contains(u("1,5 kg hay 1500 kg?")));

    type(dialog->qtyField(), u("45"));
    EXPECT_EQ(dialog->previewLabel()->text(), u("= 45 kg"));
    QString asked;
    QString safeChoice;
    // The handler is registered for the dialog named confirmDialog, because the write-off is
    // itself a dialog. It notes the texts and the focused button before clicking, as both are gone
    // once the question closes.
    whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
        asked = visibleTexts(*question).join(u'\n');
        if (auto *focused = qobject_cast<QPushButton *>(question->focusWidget()))
            safeChoice = focused->text();
        findButton(question, u("Hủy"))->click();
    });
    QTest::keyClick(qty, Qt::Key_Return);
    // Checked without waiting: the question opens and is answered within the key press. 45 against
    // a stock of 40 is what brings it up.
    EXPECT_TRUE(asked.contains(WriteOffDialog::overStockQuestion(ingredient(rice), 45)))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(u("Tồn hiện tại của Gạo là 40 kg"))) << asked.toStdString();
    EXPECT_EQ(safeChoice, u("Hủy")); // the question opens on its safe choice
    EXPECT_TRUE(dialog->isVisible());
    // After "no" the cursor is back in the quantity, so the next Enter repeats the submission
    // without another click.
    EXPECT_EQ(dialog->focusWidget(), qty);
    EXPECT_EQ(movements().size(), 1); // the receipt only

    int questions = 0;
    whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
        ++questions;
        findButton(question, u("Vẫn ghi sổ kho"))->click();
    });
    // The same 45 is sent again, and the earlier "no" is not remembered: the question returns,
    // once.
    QTest::keyClick(qty, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(movements().first().kind, StockKind::waste);
    EXPECT_EQ(movements().first().qty, -45);
    // 40 kg on hand less 45 leaves -5; the stock is not held at zero.
    EXPECT_EQ(ingredient(rice).stockQty, -5);
}

// The sentence under a quantity never offers "k" for thousands of a unit.
TEST_F(StockDialogsTest, TheHintUnderAQuantityNeverSuggestsK)
{
    auto *dialog = new WriteOffDialog(&parent, services().jobs(), active(), inventory(),
        ingredient(beans), LabelSet::cafe());
    dialog->show();
    // A unit without a number cannot be read as a quantity, which brings up the general hint whose
    // wording is checked here.
    type(dialog->qtyField(), u("kg"));
    dialog->submit();
    EXPECT_TRUE(dialog->qtyField()->noteLabel()->isVisibleTo(dialog));
    const QString hint = dialog->qtyField()->noteLabel()->text();
    EXPECT_TRUE(hint.startsWith(u("Số lượng này đọc được nhiều cách"))) << hint.toStdString();
    EXPECT_FALSE(hint.contains(u("k)"))) << hint.toStdString();
    EXPECT_FALSE(hint.contains(u("dùng k"))) << hint.toStdString();
}

TEST_F(StockDialogsTest, AHugePackCountReachesTheStoreAndIsRefused)
{
    auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
        ingredient(milk), false, LabelSet::cafe(), services().clock());
    dialog->show();
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    dialog->packChoice()->setCurrentIndex(1);
    emit dialog->packChoice()->activated(1);
    type(dialog->qtyField(), u("999999999999"));
    type(dialog->valueField(), u("100000"));
    EXPECT_GT(dialog->baseQty(), InventoryRepository::kMaxQty);
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return !dialog->errorLabel()->isHidden(); }));
    EXPECT_EQ(dialog->errorLabel()->text(), u("Số lượng không hợp lệ."));
}

TEST_F(StockDialogsTest, ChangingTheIngredientResetsThePackChoice)
{
    auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
        std::nullopt, false, LabelSet::cafe(), services().clock());
    dialog->show();
    dialog->ingredientChoice()->setCurrentIndex(1);
    emit dialog->ingredientChoice()->activated(1); // Sữa
    // packsLoaded() alone could still be true for the first ingredient, so the wait also asks for
    // milk's single pack before entry 1 is chosen.
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded() && dialog->packs().size() == 1; }));
    dialog->packChoice()->setCurrentIndex(1);
    emit dialog->packChoice()->activated(1);

    dialog->ingredientChoice()->setCurrentIndex(0);
    emit dialog->ingredientChoice()->activated(0); // Cà phê hạt
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    // Only the entry for the base unit is left. Had the carton stayed selected, a quantity of
    // beans would have been multiplied by milk's pack size.
    EXPECT_EQ(dialog->packChoice()->count(), 1);
    EXPECT_EQ(dialog->packChoice()->currentText(), u("Theo g"));
    EXPECT_EQ(dialog->qtyField()->suffix(), u("g"));
}

TEST_F(StockDialogsTest, OpeningStockKeepsItsNoteAndSendsNoPackOrSupplier)
{
    auto *dialog = new ReceiveDialog(&parent, services().jobs(), active(), inventory(),
        ingredient(milk), true, LabelSet::cafe(), services().clock());
    dialog->show();
    // For opening stock the supplier field is not created at all, so code using the dialog has to
    // expect a null pointer.
    EXPECT_EQ(dialog->supplierField(), nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    dialog->packChoice()->setCurrentIndex(1);
    emit dialog->packChoice()->activated(1);
    type(dialog->qtyField(), u("1"));
    dialog->noteField()->setText(u("đếm đầu kỳ"));
    dialog->submit(); // the value left empty counts as 0
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    const StockMovement m = movements().first();
    EXPECT_EQ(m.kind, StockKind::opening);
    // The pack still does the conversion, one carton to 24'000 ml, though its name is left out of
    // the movement.
    EXPECT_EQ(m.qty, 24'000);
    EXPECT_EQ(m.valueVnd, 0);
    EXPECT_EQ(m.note, u("đếm đầu kỳ"));
    EXPECT_EQ(m.packName, std::nullopt);
    EXPECT_EQ(m.supplier, std::nullopt);
}

TEST_F(StockDialogsTest, WriteOffChipsAndQuickReasons)
{
    receive(beans, 100, 5'000);
    auto *dialog = new WriteOffDialog(
        &parent, services().jobs(), active(), inventory(), std::nullopt, LabelSet::cafe());
    dialog->show();
    EXPECT_EQ(dialog->stockLabel()->text(), u("Tồn hiện tại: 100 g"));
    EXPECT_TRUE(dialog->wasteChip()->isChecked());
    // Reads the chips anew on each call, because switching between waste and internal use changes
    // which ones there are.
    const auto chipTexts = [&] {
        QStringList out;
        for (QPushButton *chip : dialog->quickReasons())
            out << chip->text();
        return out;
    };
    EXPECT_EQ(chipTexts(), (QStringList {u("Hỏng"), u("Hết hạn"), u("Pha hỏng"), u("Đổ vỡ")}));

    dialog->reasonField()->setText(u("gì đó"));
    // A chip replaces the text already in the field instead of adding to it.
    dialog->quickReasons().at(1)->click();
    EXPECT_EQ(dialog->reasonField()->text(), u("Hết hạn"));

    dialog->internalChip()->click();
    EXPECT_TRUE(dialog->internalUse());
    EXPECT_TRUE(dialog->internalChip()->isChecked());
    EXPECT_FALSE(dialog->wasteChip()->isChecked());
    EXPECT_EQ(dialog->reasonField()->caption(), u("Lý do (vd. uống thử, tặng)"));
    EXPECT_EQ(dialog->reasonField()->text(), u("Hết hạn")); // the reason stays
    EXPECT_EQ(chipTexts(), (QStringList {u("Uống thử"), u("Tặng"), u("Pha thử")}));
    // The two kinds act like radio buttons: a second click must not leave both unchecked.
    dialog->internalChip()->click(); // the selected chip stays selected
    EXPECT_TRUE(dialog->internalChip()->isChecked());

    dialog->submit();
    EXPECT_EQ(dialog->errorLabel()->text(), u("Hãy nhập số lượng lớn hơn 0."));
    // Spaces alone do not count as a reason. The quantity is now valid, so the submission gets
    // past the check that stopped it above.
    dialog->reasonField()->setText(u("   "));
    type(dialog->qtyField(), u("30"));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return !dialog->errorLabel()->isHidden(); }));
    EXPECT_EQ(dialog->errorLabel()->text(), u("Cần nhập lý do."));
    EXPECT_TRUE(dialog->isVisible());

    dialog->quickReasons().at(0)->click();
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    const StockMovement m = movements().first();
    EXPECT_EQ(m.kind, StockKind::internalUse);
    EXPECT_EQ(m.qty, -30);
    // 100 g received for 5.000 ₫ cost 50 ₫ each, so taking out 30 g removes 1.500 ₫. Quantity and
    // value are both negative.
    EXPECT_EQ(m.valueVnd, -1'500);
    EXPECT_EQ(m.note, u("Uống thử"));
}

// The refusal of an empty reason goes as soon as a reason chip fills the reason in.
TEST_F(StockDialogsTest, WriteOffsMissingReasonRefusalGoesOnceAChipFillsIt)
{
    receive(beans, 100, 5'000);
    auto *dialog = new WriteOffDialog(
        &parent, services().jobs(), active(), inventory(), std::nullopt, LabelSet::cafe());
    dialog->show();
    type(dialog->qtyField(), u("30"));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return !dialog->errorLabel()->isHidden(); }));
    ASSERT_EQ(dialog->errorLabel()->text(), u("Cần nhập lý do."));

    QTest::mouseClick(dialog->quickReasons().at(0), Qt::LeftButton);
    EXPECT_EQ(dialog->reasonField()->text(), u("Hỏng"));
    // No second submit is needed: the chip both fills the field and hides the message.
    EXPECT_TRUE(dialog->errorLabel()->isHidden());
    dialog->done(QDialog::Rejected);
}

TEST_F(StockDialogsTest, IngredientDialogKeepsTheUnitAndNeedsNameAndUnit)
{
    auto store = inventory();
    // Gives milk a threshold of 1500 first, so that emptying the field below can be told apart
    // from a threshold that was 0 all along.
    onWorker([=, this] { store->updateIngredient(milk, 1500, u("Sữa")); });
    IngredientDialog editing(&parent, ingredient(milk), LabelSet::cafe());
    EXPECT_EQ(editing.thresholdField()->text(), u("1.500"));
    EXPECT_EQ(editing.thresholdField()->suffix(), u("ml"));
    EXPECT_FALSE(editing.unitField()->isEnabled());
    editing.thresholdField()->setText(QString());
    editing.submit();
    EXPECT_EQ(editing.result(), QDialog::Accepted);
    // An emptied threshold is valid input and is handed back as 0, not as the old 1500.
    EXPECT_EQ(editing.input().minStock, 0);

    IngredientDialog fresh(&parent, std::nullopt, LabelSet::cafe());
    fresh.show();
    // The unit is filled in, so the name made of spaces is the only thing wrong here.
    fresh.nameField()->setText(u("   "));
    fresh.unitField()->setText(u("g"));
    fresh.submit();
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_EQ(fresh.errorLabel()->text(), u("Cần nhập tên và đơn vị dùng."));
    // The spaces round the unit are dropped before it becomes the suffix.
    fresh.unitField()->setText(u(" kg "));
    EXPECT_EQ(fresh.thresholdField()->suffix(), u("kg")); // follows the unit as it is typed
}

// A café's examples (coffee beans, a drink brewed wrong) are not offered to a grocery.
TEST_F(StockDialogsTest, ExamplesAndQuickReasonsFollowTheChosenIndustry)
{
    // Each row pairs a set of labels with the texts expected from it. The retail row lacks both
    // chips about brewing, and its name caption carries no example.
    const struct
    {
        LabelSet labels;
        const char *name;
        QStringList waste;
        QStringList internal;
    } cases[] = {
        {LabelSet::cafe(), "Tên nguyên liệu (vd. Cà phê hạt)",
            {u("Hỏng"), u("Hết hạn"), u("Pha hỏng"), u("Đổ vỡ")},
            {u("Uống thử"), u("Tặng"), u("Pha thử")}},
        {LabelSet::fromTemplate(u"retail"), "Tên hàng tồn", {u("Hỏng"), u("Hết hạn"), u("Đổ vỡ")},
            {u("Uống thử"), u("Tặng")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labels.templateId().toStdString());
        IngredientDialog fresh(&parent, std::nullopt, c.labels);
        EXPECT_EQ(fresh.nameField()->caption(), u(c.name));
        auto *dialog = new WriteOffDialog(
            &parent, services().jobs(), active(), inventory(), std::nullopt, c.labels);
        dialog->show();
        const auto chipTexts = [&] {
            QStringList out;
            for (QPushButton *chip : dialog->quickReasons())
                out << chip->text();
            return out;
        };
        EXPECT_EQ(chipTexts(), c.waste);
        QTest::mouseClick(dialog->internalChip(), Qt::LeftButton);
        EXPECT_EQ(chipTexts(), c.internal);
        dialog->done(QDialog::Rejected);
        // The parent would keep the closed dialog until the test ends, so it is deleted before the
        // next set of labels is tried.
        delete dialog;
    }
}

TEST_F(StockDialogsTest, PacksDialogAddsRefusesAndDeletes)
{
    auto *dialog = new PacksDialog(&parent, services().jobs(), ingredient(milk), inventory());
    dialog->show();
    ASSERT_TRUE(waitFor([&] { return dialog->isLoaded() && dialog->packs().size() == 1; }));
    EXPECT_TRUE(dialog->shownTexts().contains(u("= 24.000 ml")));

    dialog->nameField()->setText(u("Lốc 4 hộp"));
    dialog->add(); // "Quy đổi ra" left empty: sent as 0 and refused
    // This dialog reports a refusal as a notice in itself, not through an error label, and keeps
    // the name so that only the quantity has to be added.
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*dialog).isEmpty(); }));
    EXPECT_EQ(noticeOf(*dialog), u("Số lượng quy đổi không hợp lệ."));
    EXPECT_EQ(dialog->nameField()->text(), u("Lốc 4 hộp"));

    dialog->qtyField()->setText(u("4000"));
    dialog->add();
    // The list grows once the store has answered; the name is emptied only by such a success.
    ASSERT_TRUE(waitFor([&] { return dialog->packs().size() == 2; }));
    EXPECT_EQ(dialog->nameField()->text(), QString());

    dialog->remove(dialog->packs().at(0).id);
    // Waiting for the shorter list matters: at(0) read too early would still give the id of the
    // pack just removed.
    ASSERT_TRUE(waitFor([&] { return dialog->packs().size() == 1; }));
    dialog->remove(dialog->packs().at(0).id);
    ASSERT_TRUE(waitFor([&] { return dialog->packs().isEmpty(); }));
    EXPECT_EQ(dialog->shownTexts(), (QStringList {u("Chưa có quy cách.")}));
}
