/*
 * Checks where dialogs and their controls land in global screen coordinates, and what a receipt
 * without a value asks before it is saved. The fixture shows one top-level window; each test opens
 * its dialog over it without blocking and waits until the dialog reports its data loaded. Two
 * tests then take rectangles of some controls, add options or type a quantity, and demand the same
 * rectangles afterwards. The order matters: a rectangle read before loading ends could record a
 * place the control is about to leave.
 */
#include "data/repositories/money_repository.h"
#include "features/inventory/stock_dialogs.h"
#include "features/menu/menu_dialogs.h"
#include "features/money/money_entry_detail.h"
#include "features/settings/limited_text_field.h"
#include "menu/menu_ui_fixture.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The voucher detail, the options dialog and the goods-received dialog opened over a real
// window of the small till's size, their content arriving from the database worker as it does
// in the program: every button must lie on the screen once the content is in, and nothing a
// person is about to click may move while lines appear.

namespace {

constexpr QSize kTill(1024, 600);

// Where `widget` shows on the screen.
QRect onScreen(const QWidget *widget)
{
    // Global coordinates let widgets nested at different depths be compared with the screen and
    // with their own earlier position.
    return {widget->mapToGlobal(QPoint()), widget->size()};
}

// Describes a button for a failure message, using its object name when it shows no text, as an
// icon button does.
QString named(const QAbstractButton *button)
{
    return (button->text().isEmpty() ? button->objectName() : button->text())
        + QStringLiteral(" at %1,%2 %3×%4")
              .arg(onScreen(button).x())
              .arg(onScreen(button).y())
              .arg(button->width())
              .arg(button->height());
}

class DialogsOnScreenTest : public MenuUiFixture
{
protected:
    void SetUp() override
    {
        MenuUiFixture::SetUp();
        // The program's window, as a window manager gives it on a 1024×600 till (the test
        // screen may be of another size: ctest runs these tests once more on a till's).
        window.setWindowTitle(QStringLiteral("Korvane"));
        window.move(0, 0);
        // Each side is cut to the screen separately: with 1024×560 available, the window becomes
        // 1024×560.
        window.resize(kTill.boundedTo(screen().size()));
        window.show();
        window.activateWindow();
        // A fatal failure in SetUp() keeps the test body from running, so no dialog opens over an
        // inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Where a dialog may lie: the screen, less what the desktop keeps for itself.
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Shows `dialog` as exec() would, without waiting in its loop.
    static void open(QDialog *dialog)
    {
        // The dialog deletes itself when closed, so a test must not touch its pointer after that.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }

    // Every button of `dialog` that a person sees: each must lie on the screen.
    void expectEveryButtonOnScreen(QDialog *dialog, const char *name)
    {
        settleLayout(*dialog);
        // The frame geometry includes the title bar and borders, so a dialog whose contents fit
        // but whose frame sticks out fails too.
        EXPECT_TRUE(screen().contains(dialog->frameGeometry()))
            << name << " lies at " << dialog->frameGeometry().y() << ", "
            << dialog->frameGeometry().height() << " high";
        int seen = 0;
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            // Counted so that a dialog showing no buttons at all fails below instead of passing
            // with nothing checked.
            ++seen;
            // The whole button must fit: on a screen 600 high starting at 0, a button at y 580
            // that is 30 high would end at 610 and fail.
            EXPECT_TRUE(screen().contains(onScreen(button)))
                << name << ": " << named(button).toStdString() << " is off the screen";
        }
        EXPECT_GT(seen, 0) << name;
    }

    // Keeps a picture of `dialog` (KORVANE_SCREENSHOT_DIR when set) for a person to look at.
    void keepPicture(QDialog *dialog, const QString &name)
    {
        // Without the variable the picture goes to the fixture's temporary directory and is
        // removed with it. A picture that can't be written fails the test either way.
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : pictures.path();
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(dialog->grab().save(file)) << file.toStdString();
    }

    static QByteArray png(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // The format is named because a buffer has no file suffix to tell it from.
        image.save(&out, "PNG");
        return bytes;
    }

    QWidget window;
    QTemporaryDir pictures;
};

} // namespace

TEST_F(DialogsOnScreenTest, VoucherDetailLiesOnTheScreenOnceItsContentIsIn)
{
    auto store = services().stores()->money();
    const QDate today = services().clock()().date();
    const qint64 id = onWorker([store, today] {
        // first() needs at least one expense category to be in the database already; this test
        // adds none.
        const qint64 category = store->categories(MoneyKind::expense).first().id;
        const qint64 entry = store->addEntry({.kind = MoneyKind::expense,
            .amountVnd = 1'250'000,
            .categoryId = category,
            .source = MoneySource::cash,
            .date = today,
            .note = QStringLiteral("Mua đá viên, ly nhựa và ống hút cho cả tuần; trả tiền mặt "
                                   "tại quầy, hóa đơn giấy kèm theo"),
            .counterparty = QStringLiteral("Đại lý nước đá Phú Nhuận")});
        return entry;
    });
    for (int i = 0; i < 2; ++i) {
        // The widths are 800 and 801, so the two attachments are different pictures.
        const QByteArray picture = png(800 + i, 600);
        onWorker([store, id, picture] { return store->addAttachment(id, picture); });
    }
    // Read back from the store, so the dialog gets the entry as stored rather than the values
    // typed above.
    const MoneyEntry entry = onWorker([store, id] { return store->getEntry(id); });

    auto *detail = new MoneyEntryDetail(
        &window, services().jobs(), store, services().clock(), entry, QStringLiteral("Chi khác"));
    open(detail);
    ASSERT_TRUE(waitFor([&] { return detail->isLoaded(); }));
    // Asserted separately because the button check skips hidden buttons and would not notice this
    // one missing.
    ASSERT_TRUE(detail->editNoteButton()->isVisible());
    expectEveryButtonOnScreen(detail, "voucher detail");
    keepPicture(detail, QStringLiteral("on-screen-voucher-detail"));
}

TEST_F(DialogsOnScreenTest, OptionsDialogKeepsItsFormInPlaceAsOptionsAreAdded)
{
    const qint64 coffee = addCategory(QStringLiteral("Cà phê"));
    Product product {};
    // The id ties this hand-filled product to the stored row, so the options added in the dialog
    // can be read back through it.
    product.id = addProduct(coffee, QStringLiteral("Cà phê sữa"), 29000);
    product.name = QStringLiteral("Cà phê sữa");
    product.priceVnd = 29000;

    auto *dialog = new OptionsDialog(&window, services(), menu(), product, services().labels(), true);
    open(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->isLoaded(); }));
    settleLayout(*dialog);
    // Taken with the list loaded and still without options; every later pass is compared with
    // these, not with the pass before, so small shifts can't add up unnoticed.
    const QRect name = onScreen(dialog->nameField());
    const QRect amount = onScreen(dialog->amountField());
    const QRect add = onScreen(dialog->addOptionButton());

    const QStringList options {QStringLiteral("Size L"), QStringLiteral("Ít đá"),
        QStringLiteral("Thêm shot"), QStringLiteral("Không đường"), QStringLiteral("Sữa yến mạch")};
    for (int i = 0; i < options.size(); ++i) {
        QTest::mouseClick(dialog->nameField()->edit(), Qt::LeftButton);
        typeText(dialog->nameField()->edit(), options.at(i));
        QTest::mouseClick(dialog->amountField()->lineEdit(), Qt::LeftButton);
        typeText(dialog->amountField()->lineEdit(), QStringLiteral("5k"));
        QTest::mouseClick(dialog->addOptionButton(), Qt::LeftButton);
        // Adding ends some time after the click, so the pass waits for its own row: with i = 2,
        // the third option, it waits for 3 rows.
        ASSERT_TRUE(waitFor([&] { return dialog->model()->rowCount() == i + 1; }));
        settleLayout(*dialog);
        const std::string after = "after option " + std::to_string(i + 1);
        EXPECT_EQ(onScreen(dialog->nameField()), name) << after;
        EXPECT_EQ(onScreen(dialog->amountField()), amount) << after;
        EXPECT_EQ(onScreen(dialog->addOptionButton()), add) << after;
    }
    // "5k" was typed as the amount, so the last option must be stored with a price difference of
    // 5000.
    EXPECT_EQ(optionsOf(product.id).last().priceDeltaVnd, 5000);
    expectEveryButtonOnScreen(dialog, "options dialog");
    keepPicture(dialog, QStringLiteral("on-screen-options-dialog"));
}

TEST_F(DialogsOnScreenTest, ReceiptKeepsItsFieldsInPlaceWhileTheQuantityLineAppears)
{
    const qint64 beans = addIngredient(QStringLiteral("Cà phê hạt"), QStringLiteral("g"));
    auto store = inventory();
    onWorker([=] { return store->addPack(beans, QStringLiteral("Bao 1 kg"), 1000); });
    auto *dialog = new ReceiveDialog(&window, services().jobs(), {ingredient(beans)}, inventory(),
        ingredient(beans), false, services().labels(), services().clock());
    open(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    settleLayout(*dialog);
    // Taken while the quantity is still empty, before the preview line has anything to show.
    const QRect value = onScreen(dialog->valueField());
    const QRect supplier = onScreen(dialog->supplierField());
    const QRect save = onScreen(findButton(dialog, QStringLiteral("Nhập kho")));

    QTest::mouseClick(dialog->qtyField()->lineEdit(), Qt::LeftButton);
    typeText(dialog->qtyField()->lineEdit(), QStringLiteral("3800"));
    settleLayout(*dialog);
    // Proves that the line did appear; otherwise the position checks below could pass with nothing
    // changed. 3800 is shown with a dot between the thousands.
    EXPECT_EQ(dialog->previewLabel()->text(), QStringLiteral("= 3.800 g"));
    EXPECT_EQ(onScreen(dialog->valueField()), value);
    EXPECT_EQ(onScreen(dialog->supplierField()), supplier);
    EXPECT_EQ(onScreen(findButton(dialog, QStringLiteral("Nhập kho"))), save);
    expectEveryButtonOnScreen(dialog, "goods-received dialog");
    keepPicture(dialog, QStringLiteral("on-screen-receive-dialog"));
}

TEST_F(DialogsOnScreenTest, AReceiptWorthNothingIsSavedOnlyAfterAYes)
{
    const qint64 ice = addIngredient(QStringLiteral("Đá viên"), QStringLiteral("g"));
    auto *dialog = new ReceiveDialog(&window, services().jobs(), {ingredient(ice)}, inventory(),
        ingredient(ice), false, services().labels(), services().clock());
    open(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->packsLoaded(); }));
    // Only the quantity is filled in; the value field stays untouched, which makes this a receipt
    // worth 0.
    typeText(dialog->qtyField()->lineEdit(), QStringLiteral("5000"));

    QString asked;
    // Set up before the click, since the question is answered from inside it: the checks after the
    // click read `asked` without waiting.
    whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
        asked = visibleTexts(*question).join(u'\n');
        keepPicture(question, QStringLiteral("on-screen-receive-zero-question"));
        findButton(question, QStringLiteral("Hủy"))->click();
    });
    QTest::mouseClick(findButton(dialog, QStringLiteral("Nhập kho")), Qt::LeftButton);
    EXPECT_TRUE(asked.contains(ReceiveDialog::zeroValueQuestion())) << asked.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    // Refusing leads back to the field that needs a value, with the dialog still open and no stock
    // movement written.
    EXPECT_EQ(dialog->focusWidget(), dialog->valueField()->lineEdit());
    EXPECT_TRUE(movements().isEmpty());

    int questions = 0;
    // The same click again, now answered with yes; the counter shows that saving asks one time,
    // not twice.
    whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
        ++questions;
        findButton(question, QStringLiteral("Lưu với 0 ₫"))->click();
    });
    QTest::mouseClick(findButton(dialog, QStringLiteral("Nhập kho")), Qt::LeftButton);
    // The movement is stored in the background, so the test waits for it before reading its value
    // and quantity.
    ASSERT_TRUE(waitFor([&] { return movements().size() == 1; }));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(movements().first().valueVnd, 0);
    EXPECT_EQ(movements().first().qty, 5000);
}
