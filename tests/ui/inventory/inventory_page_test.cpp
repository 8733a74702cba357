/*
 * Drives the inventory page and its stock history as a user would, over a database filled through
 * the fixture's repository. A typical test adds ingredients and movements on the database worker,
 * builds the page, waits until its watch has delivered the rows, then reads model roles, labels
 * and notices. Loading is asynchronous, so the first rows are awaited before they are read.
 * Questions are modal, so their answers are prepared before the step that opens them. The tests of
 * the kind words and of the sale movement need no page.
 */
#include "features/inventory/ingredient_dialogs.h"
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_page.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/stock_dialogs.h"
#include "features/inventory/stock_history_tab.h"
#include "features/inventory/stock_tile_delegate.h"
#include "features/settings/limited_text_field.h"
#include "inventory/inventory_ui_fixture.h"
#include "keyboard_support.h"
#include "window_input.h"
#include "support/held_lanes.h"
#include "ui/async_body.h"
#include "ui/money_field.h"
#include "ui/quantity_field.h"

#include <QCalendarWidget>
#include <QTabWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Decodes the literal as UTF-8, which the Vietnamese words need whatever the platform's own 8-bit
// encoding is.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class InventoryPageTest : public InventoryUiFixture
{
protected:
    // The shown rows' titles once the list shows `count` rows.
    QStringList titles(InventoryPage &page)
    {
        // Takes the model's rows as they stand, in their order and without waiting, so a test
        // waits for the list first and its comparison covers the order too.
        QStringList out;
        for (const Ingredient &row : page.model()->rows())
            out << row.name;
        return out;
    }
    bool settled(InventoryPage &page)
    {
        // The list and the start date arrive separately, so both are asked. A read that failed
        // counts as settled too; a test that cares about the outcome looks at error() afterwards.
        return !page.watch()->ingredients().isLoading() && !page.watch()->startDate().isLoading();
    }
    // Finds the row by its exact name among the rows shown. A name that is not listed gives an
    // invalid index, whose data() is a null QVariant, so the comparison fails without a crash.
    QModelIndex rowOf(InventoryPage &page, const QString &name)
    {
        for (int i = 0; i < page.model()->rowCount(); ++i) {
            if (page.model()->rows().at(i).name == name)
                return page.model()->index(i);
        }
        return {};
    }
};

} // namespace

TEST_F(InventoryPageTest, RowsShowLevelSubtitleAndCost)
{
    // Stock equal to the threshold already counts as low: 10 ml against 10 shows "Sắp hết".
    const qint64 milk = addIngredient(u("Sữa"), u("ml"), 10);
    receive(milk, 10, 125); // 12,5 ₫/ml
    // One gram above the threshold is enough for no warning: 11 against 10.
    const qint64 sugar = addIngredient(u("Đường"), u("g"), 10);
    receive(sugar, 11, 275'000); // 25.000 ₫/g
    const qint64 ice = addIngredient(u("Đá"), u("g"));
    receive(ice, 5, 0);
    // Received 3 and written off 5, the stock ends at -2 g. That is also under the threshold of 5,
    // and the negative state is the one shown.
    const qint64 beans = addIngredient(u("Cà phê hạt"), u("g"), 5);
    receive(beans, 3, 300);
    auto store = inventory();
    // The lambda copies the shared pointer and the id, so the job on the worker refers to nothing
    // on the test's stack.
    onWorker([=] { store->writeOff(beans, 5, QStringLiteral("Hỏng"), false); });

    InventoryPage page(services(), router);
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 4; }));
    // Looks the row up anew on each call, so no index is kept across a change of the model.
    const auto data = [&](const QString &name, int role) { return rowOf(page, name).data(role); };

    EXPECT_EQ(data(u("Sữa"), tile_roles::trailing).toString(), u("Sắp hết"));
    EXPECT_EQ(data(u("Sữa"), tile_roles::trailingColour).value<QColor>(), QColor(0xFFEF6C00));
    EXPECT_EQ(data(u("Sữa"), tile_roles::subtitle).toString(),
        u("Tồn 10 ml · ngưỡng 10 ml · giá trị 125\u00A0₫ · 12,5 ₫/ml"));
    EXPECT_EQ(data(u("Đường"), tile_roles::trailing).toString(), QString());
    EXPECT_EQ(data(u("Đường"), tile_roles::subtitle).toString(),
        u("Tồn 11 g · ngưỡng 10 g · giá trị 275.000\u00A0₫ · 25.000 ₫/g"));
    // No threshold part; a cost of 0 leaves the cost out.
    EXPECT_EQ(data(u("Đá"), tile_roles::subtitle).toString(), u("Tồn 5 g · giá trị 0\u00A0₫"));
    EXPECT_EQ(data(u("Cà phê hạt"), tile_roles::trailing).toString(), u("Âm kho"));
    EXPECT_TRUE(data(u("Cà phê hạt"), tile_roles::subtitle).toString().startsWith(u("Tồn -2 g")));
    EXPECT_EQ(data(u("Sữa"), Qt::ToolTipRole).toString(), u("Thao tác"));
}

TEST_F(InventoryPageTest, SearchHiddenFlagTotalAndEmptyText)
{
    const qint64 beans = addIngredient(u("Cà phê hạt"));
    receive(beans, 100, 5'000);
    const qint64 milk = addIngredient(u("Sữa"), u("ml"));
    receive(milk, 100, 2'000);
    auto store = inventory();
    // Hidden while 100 ml worth 2.000 ₫ are still in stock, so a total of 7.000 ₫ would show that
    // hidden rows are counted.
    onWorker([=] { store->setIngredientActive(milk, false); });

    InventoryPage page(services(), router);
    ASSERT_TRUE(waitFor([&] { return settled(page) && page.model()->rowCount() == 1; }));
    EXPECT_EQ(page.totalLabel()->text(), u("Giá trị tồn kho: 5.000\u00A0₫"));

    page.showHiddenChip()->click();
    // The chip and the search work on rows already loaded, so the list is read right after them
    // without a wait.
    EXPECT_EQ(titles(page), (QStringList {u("Cà phê hạt"), u("Sữa")}));
    const QModelIndex hidden = rowOf(page, u("Sữa"));
    EXPECT_TRUE(hidden.data(tile_roles::struck).toBool());
    // Hidden stock never counts.
    EXPECT_EQ(page.totalLabel()->text(), u("Giá trị tồn kho: 5.000\u00A0₫"));

    // Spaces at the ends and letter case do not matter: "  CÀ " still finds "Cà phê hạt".
    page.searchField()->setText(u("  CÀ "));
    EXPECT_EQ(titles(page), (QStringList {u("Cà phê hạt")}));
    page.searchField()->setText(u("trà"));
    EXPECT_EQ(page.model()->rowCount(), 0);
    EXPECT_FALSE(page.totalLabel()->isVisible());
    EXPECT_EQ(page.emptyLabel()->text(), u("Chưa có nguyên liệu. Bấm \"Nguyên liệu mới\"."));
}

TEST_F(InventoryPageTest, RowMenuOffersWritesOnlyForActiveIngredients)
{
    const qint64 id = addIngredient(u("Sữa"), u("ml"));
    InventoryPage page(services(), router);
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 1; }));
    // Keeps the texts in menu order, so the comparisons below fix the order of the items as well
    // as their presence.
    const auto texts = [&](const Ingredient &row) {
        QStringList out;
        for (const auto &[text, action] : page.actionsFor(row))
            out << text;
        return out;
    };
    Ingredient row = ingredient(id);
    EXPECT_EQ(texts(row), (QStringList {u("Nhập kho"), u("Hủy kho / dùng nội bộ"),
                              u("Sửa tên / ngưỡng tồn"), u("Quy cách nhập"), u("Ẩn nguyên liệu")}));

    // Hiding from the menu takes the row away at once, without asking.
    page.runAction(row, IngredientAction::toggle);
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 0; }));
    // The row is a copy read before the toggle. It is fetched again because the old copy would
    // still say active and bring back the longer menu.
    row = ingredient(id);
    EXPECT_FALSE(row.isActive);
    EXPECT_EQ(texts(row), (QStringList {u("Sửa tên / ngưỡng tồn"), u("Quy cách nhập"),
                              u("Hiện nguyên liệu")}));
}

TEST_F(InventoryPageTest, TrackingCardStartsTrackingFromAPickedDay)
{
    InventoryPage page(services(), router);
    show(page);
    // isVisible() is true only when the window around the widget is shown as well, which is why
    // the page goes through show() first.
    ASSERT_TRUE(waitFor([&] { return settled(page) && page.trackingCard()->isVisible(); }));
    EXPECT_EQ(page.trackingTitle()->text(), u("Chưa bật theo dõi kho"));
    EXPECT_EQ(page.trackingText()->text(),
        u("Khi bật, mỗi đơn thanh toán từ ngày bắt đầu sẽ tự trừ nguyên liệu theo công thức "
          "món. Hãy khai tồn đầu các nguyên liệu trước."));

    // Read from the services' clock and not from the system, so the expected dates follow the
    // clock that the page is given with those services.
    const QDate today = services().clock()().date();
    // Set up before the click, because the click opens the modal dialog and the answer has to be
    // given while it is open.
    whenModalOpens([&](QDialog *dialog) {
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        EXPECT_EQ(calendar->maximumDate(), today);
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
        // A day other than today, so the title below proves that the picked day was stored and not
        // simply the current one.
        calendar->setSelectedDate(today.addDays(-3));
        dialog->accept();
    });
    page.startButton()->click();
    ASSERT_TRUE(waitFor([&] { return page.trackingTitle()->text().startsWith(u("Đang theo dõi")); }));
    EXPECT_EQ(page.trackingTitle()->text(),
        u("Đang theo dõi kho từ ") + today.addDays(-3).toString(u("dd/MM/yyyy")));
    EXPECT_FALSE(page.startButton()->isVisible());
    EXPECT_EQ(page.trackingText()->text(),
        u("Bán hàng tự trừ nguyên liệu theo công thức. Món chưa có công thức bị bỏ qua."));
}

TEST_F(InventoryPageTest, ReceiptDialogsNeedAnActiveIngredient)
{
    InventoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return settled(page); }));
    // With no ingredient at all, both values of the flag lead to the same notice.
    page.openReceive(std::nullopt, false);
    EXPECT_EQ(noticeOf(page), u("Hãy thêm nguyên liệu trước."));
    page.openReceive(std::nullopt, true);
    EXPECT_EQ(noticeOf(page), u("Hãy thêm nguyên liệu trước."));
    // The write-off opens nothing and says nothing.
    page.openWriteOff(std::nullopt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An ingredient exists, but the list has not arrived yet or could not be read: "Nhập kho"
// says which, opens nothing and never asks to add an ingredient first.
TEST_F(InventoryPageTest, ReceiptButtonWhileTheListLoadsOrAfterItFailed)
{
    // Added before the worker is held, since adding runs on the worker too and would wait behind
    // the hold.
    addIngredient(u("Sữa"), u("ml"));
    {
        // While the hold lasts the page's read cannot run, so the list stays in its loading state.
        // The page is declared after the hold and is therefore destroyed before it.
        WorkerHold hold(*services().database());
        InventoryPage page(services(), router);
        show(page);
        ASSERT_TRUE(page.watch()->ingredients().isLoading());
        QTest::mouseClick(findButton(&page, u("Nhập kho")), Qt::LeftButton);
        EXPECT_EQ(noticeOf(page), u("Đang tải danh sách nguyên liệu, vui lòng thử lại sau giây lát."));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Lets the waiting read run, so this page has settled before it is destroyed and before
        // the table is dropped below.
        hold.open();
        ASSERT_TRUE(waitFor([&] { return settled(page); }));
    }
    AppDatabase &db = *services().database();
    // With the table gone, the read started by the second page fails and leaves an error where the
    // rows would be.
    onWorker([&db] { db.execute(QStringLiteral("DROP TABLE ingredients")); });
    InventoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return settled(page); }));
    ASSERT_TRUE(page.watch()->ingredients().error());
    QTest::mouseClick(findButton(&page, u("Nhập kho")), Qt::LeftButton);
    // The notice is this fixed opening followed by the text of the error; the size check makes
    // sure that something does follow.
    const QString failure = u("Không tải được danh sách nguyên liệu. Lỗi: ");
    EXPECT_TRUE(noticeOf(page).startsWith(failure)) << noticeOf(page).toStdString();
    EXPECT_GT(noticeOf(page).size(), failure.size());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(InventoryPageTest, NewIngredientRefusedByTheStoreStaysOpenWithTheSentence)
{
    addIngredient(u("Sữa tươi"), u("ml"));
    InventoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 1; }));

    // The dialog stays with the store's sentence and what was typed; corrected, it saves.
    whenModalOpens([&](QDialog *dialog) {
        auto *form = qobject_cast<IngredientDialog *>(dialog);
        // Names are compared without regard to letter case, Vietnamese letters included: "sữa
        // TƯƠI" is refused because "Sữa tươi" exists.
        form->nameField()->setText(u("sữa TƯƠI"));
        form->unitField()->setText(u("ml"));
        form->submit();
        // The refusal comes back from the store and not from submit() itself, so the label is
        // awaited.
        ASSERT_TRUE(waitFor([&] { return !form->errorLabel()->isHidden(); }));
        EXPECT_EQ(form->errorLabel()->text(), u("Nguyên liệu này đã có."));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(form->unitField()->text(), u("ml"));
        form->nameField()->setText(u("Trà"));
        form->unitField()->setText(u("g"));
        form->thresholdField()->setText(u("1500"));
        form->submit();
    });
    page.newIngredient();
    // The refusal was told inside the dialog, so the page shows no notice of its own.
    EXPECT_EQ(noticeOf(page), QString());
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 2; }));
    EXPECT_EQ(page.model()->rows().at(1).name, u("Trà"));
    EXPECT_EQ(page.model()->rows().at(1).minStock, 1500);
}

TEST_F(InventoryPageTest, HistoryShowsMovementsAndReversesWithAReason)
{
    const qint64 beans = addIngredient(u("Cà phê hạt"));
    const qint64 receipt = receive(beans, 2000, 100'000, u("Công ty An"), u("lô 3"));
    auto store = inventory();
    onWorker([=] { store->writeOff(beans, 500, QStringLiteral("Hỏng"), false); });

    InventoryPage page(services(), router);
    show(page);
    StockHistoryTab *tab = page.historyTab();
    MovementListModel *model = tab->model();
    // The ingredients are awaited too, because a movement carries an ingredient id and its title
    // needs the name. An id without a known ingredient would be titled "Nguyên liệu #" and the
    // number.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 2 && !page.watch()->ingredients().isLoading(); }));
    // The list runs from the newest down: the write-off, made later, is row 0 and the receipt row
    // 1.
    const StockMovement waste = model->movements().at(0);
    const StockMovement got = model->movements().at(1);
    EXPECT_EQ(model->titleOf(got), u("Nhập kho · Cà phê hạt"));
    const QString day = services().clock()().date().toString(u("dd/MM/yyyy"));
    EXPECT_EQ(model->subtitleOf(got), day + u(" · ") + me.displayName + u(" · NCC Công ty An · lô 3"));
    EXPECT_EQ(model->quantityOf(got), u("+2.000 g"));
    EXPECT_EQ(model->quantityOf(waste), u("-500 g"));
    EXPECT_TRUE(model->offersReverse(got));

    // An empty reason is refused under the field and changes nothing; the reason typed then
    // goes through with Enter.
    whenModalOpens([](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        QTest::keyClick(field, Qt::Key_Return);
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("promptError"));
        ASSERT_TRUE(waitFor([error] { return error->isVisible(); }));
        EXPECT_EQ(error->text(), u("Cần nhập lý do đảo phiếu."));
        EXPECT_TRUE(dialog->isVisible());
        typeText(field, QStringLiteral("nhập nhầm"));
        // Typing takes the error away at once, before the reason is sent.
        EXPECT_FALSE(error->isVisible());
        QTest::keyClick(field, Qt::Key_Return);
    });
    tab->reverse(got);
    // The reversal is a movement of its own and goes on top, which moves the receipt from row 1 to
    // row 2. Both the new row and the mark on the receipt are awaited before either is read.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 3 && model->isReversed(model->movements().at(2)); }));
    const StockMovement reversal = model->movements().at(0);
    EXPECT_EQ(model->titleOf(reversal), u("Phiếu đảo · Cà phê hạt"));
    // A reversal cannot be reversed in its turn, and a receipt can be reversed just once.
    EXPECT_FALSE(model->offersReverse(reversal));
    const StockMovement reversed = model->movements().at(2);
    EXPECT_EQ(reversed.id, receipt);
    EXPECT_TRUE(model->subtitleOf(reversed).endsWith(u(" · ĐÃ ĐẢO")));
    EXPECT_FALSE(model->offersReverse(reversed));
    // The same state as the view gets it through the roles: the row is struck out and has no
    // action to offer.
    EXPECT_TRUE(model->index(2).data(tile_roles::struck).toBool());
    EXPECT_TRUE(model->index(2).data(tile_roles::action).isNull());
}

TEST_F(InventoryPageTest, AMorningReceiptIsReversedFromTheScreenAfterAnAfternoonOfSales)
{
    const qint64 beans = addIngredient(u("Cà phê hạt"));
    const qint64 receipt = receive(beans, 2000, 100'000);
    // 320 sale deductions after it, as a busy café writes them by the afternoon.
    AppDatabase &db = *services().database();
    // Written straight into the table, past the repository, so the ingredient's balance does not
    // change. With the receipt there are 321 movements, more than the 300 rows the list loads at
    // first.
    onWorker([&db, beans] {
        QList<SqlArgs> sales;
        for (int i = 0; i < 320; ++i)
            sales.append(SqlArgs {SqlValue(beans)});
        db.executeEach(u("INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, "
                         "business_date, created_at) VALUES (?1, 2, -18, -900, '2026-12-15', 0)"),
            sales);
    });

    InventoryPage page(services(), router);
    show(page);
    page.tabs()->setCurrentWidget(page.historyTab());
    StockHistoryTab *tab = page.historyTab();
    MovementListModel *model = tab->model();
    // Searches by id, because the receipt's position depends on the filter and on how many rows
    // are loaded.
    const auto listed = [model](qint64 id) {
        const QList<StockMovement> &rows = model->movements();
        return std::any_of(rows.cbegin(), rows.cend(), [id](const StockMovement &m) { return m.id == id; });
    };
    // The newest 300 rows are all sales. The receipt is the oldest of the 321, so it takes the
    // filter or the button for more rows to reach it.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 300; }));
    EXPECT_FALSE(listed(receipt));
    EXPECT_TRUE(tab->moreButton()->isVisible());

    // The movements a person entered: the receipt is there, reversed with its button.
    QAbstractButton *byHand = tab->kindChip(MovementKinds::enteredByHand);
    QTest::mouseClick(byHand, Qt::LeftButton);
    // One of the 321 movements was entered by hand, so the filter leaves the receipt alone and
    // nothing more is left to load.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 1 && !page.watch()->ingredients().isLoading(); }));
    EXPECT_TRUE(byHand->isChecked());
    EXPECT_FALSE(tab->moreButton()->isVisible());
    EXPECT_EQ(model->movements().at(0).id, receipt);
    whenModalOpens([](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        typeText(field, QStringLiteral("nhập nhầm số lượng"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    // The row's button is a rectangle given by the delegate, not a widget to look up, so the click
    // goes to the viewport at the centre of that rectangle.
    const QRect row = tab->list()->visualRect(model->index(0));
    QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {},
        StockTileDelegate::actionRect(row).center());
    // The reversal passes the same filter as the receipt, so two rows remain, the newer one on
    // top.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 2 && model->isReversed(model->movements().at(1)); }));
    EXPECT_EQ(model->titleOf(model->movements().at(0)), u("Phiếu đảo · Cà phê hạt"));
    EXPECT_EQ(ingredient(beans).stockQty, 0); // the sales above were written without their balances

    // Every kind again, and older rows on demand down to the receipt.
    QTest::mouseClick(tab->kindChip(MovementKinds::all), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 300; }));
    QTest::mouseClick(tab->moreButton(), Qt::LeftButton);
    // 320 sales, the receipt and its reversal make 322: the first 300 and then the remaining 22.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 322; }));
    EXPECT_EQ(model->movements().last().id, receipt);
    EXPECT_TRUE(model->isReversed(model->movements().last()));
    EXPECT_FALSE(tab->moreButton()->isVisible());
}

// Sets each listed kind against its word and whether a person may reverse it. The loop covers just
// what the table lists, so a new kind needs a line here too.
TEST(StockKindWords, EveryKindHasItsWordAndOnlySalesAndReversalsStayPut)
{
    const std::tuple<StockKind, const char *, bool> kinds[] = {
        {StockKind::opening, "Tồn đầu", true},
        {StockKind::receive, "Nhập kho", true},
        {StockKind::sale, "Bán hàng", false},
        {StockKind::saleReturn, "Hoàn kho (hủy đơn)", false},
        {StockKind::waste, "Hủy kho", true},
        {StockKind::internalUse, "Dùng nội bộ", true},
        {StockKind::countAdjust, "Kiểm kê", true},
        {StockKind::reversal, "Phiếu đảo", false},
    };
    for (const auto &[kind, word, reversible] : kinds) {
        EXPECT_EQ(stockKindWord(kind), u(word));
        // The word in the message tells which line of the table failed.
        EXPECT_EQ(reversibleByHand(kind), reversible) << word;
    }
}

TEST_F(InventoryPageTest, SaleMovementShowsItsOrderAndNoReverseButton)
{
    // Filled by hand and given straight to the model, so neither a database nor a page takes part;
    // fields not set below keep their defaults.
    StockMovement sale {};
    sale.id = 9;
    sale.ingredientId = 77; // not among the ingredients
    sale.kind = StockKind::sale;
    sale.qty = -54;
    sale.valueVnd = -2'700;
    sale.businessDate = u("2026-12-14");
    sale.orderId = 57;
    MovementListModel model;
    // No ingredient is passed, so id 77 has neither name nor unit: the title falls back to the
    // number and the quantity ends in a bare space.
    model.setContent({sale}, {}, {}, LabelSet::cafe());
    EXPECT_EQ(model.titleOf(sale), u("Bán hàng · Nguyên liệu #77"));
    EXPECT_EQ(model.subtitleOf(sale), u("14/12/2026 · đơn #57"));
    EXPECT_EQ(model.quantityOf(sale), u("-54 "));
    EXPECT_FALSE(model.offersReverse(sale));
    // The third argument holds the ids of reversed movements; with 9 in it, the same sale is
    // marked as reversed.
    model.setContent({sale}, {}, {9}, LabelSet::cafe());
    EXPECT_EQ(model.subtitleOf(sale), u("14/12/2026 · đơn #57 · ĐÃ ĐẢO"));
}

// By keyboard alone: the ingredient list takes the focus on a row, the arrows move it, and Enter
// or the menu key opens that row's menu, whose items the arrows and Enter then choose.
TEST_F(InventoryPageTest, TheRowMenuOpensByKeyboard)
{
    addIngredient(u("Đường"));
    addIngredient(u("Sữa"), u("ml"));
    InventoryPage page(services(), router);
    page.resize(1100, 800);
    page.show();
    page.activateWindow();
    // Keys sent to the window go to the widget with the focus, and the focus needs an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(waitFor([&] { return page.model()->rowCount() == 2 && settled(page); }));
    QListView *list = page.findChild<QListView *>(QStringLiteral("ingredientList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    // Reaching the list as the Tab key does must already make a row current, before any arrow is
    // pressed.
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->currentIndex().isValid());
    // Sent to the window and not to the list, so the key takes its way through the focus and would
    // miss a list that does not hold it.
    QTest::keyClick(page.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Menu}) {
        SCOPED_TRACE(int(key));
        QTest::keyClick(page.windowHandle(), key);
        // The menu stays open after the key click has returned, so it is awaited and then found as
        // the active popup.
        ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList items;
        for (const QAction *action : menu->actions())
            items << action->text();
        EXPECT_TRUE(items.contains(u("Sửa tên / ngưỡng tồn"))) << items.join(u'|').toStdString();
        // An open popup takes the keys for itself, so it has to be gone before the next key is
        // tried on the list.
        menu->close();
        ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); }));
    }
}

// By keyboard alone: on the stock history, the arrows reach a receipt, Enter or the menu key asks
// for the reason of its reversal, Escape leaves it untouched, a reason typed and Enter reverse
// it; a row that offers no reversal answers neither key. The focus stays on the list throughout.
TEST_F(InventoryPageTest, AReceiptIsReversedFromTheHistoryByKeyboard)
{
    const qint64 beans = addIngredient(u("Cà phê hạt"));
    const qint64 receipt = receive(beans, 2000, 100'000);
    auto store = inventory();
    onWorker([=] { store->writeOff(beans, 500, QStringLiteral("Hỏng"), false); });

    InventoryPage page(services(), router);
    page.resize(1100, 800);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.tabs()->setCurrentWidget(page.historyTab());
    MovementListModel *model = page.historyTab()->model();
    QListView *list = page.historyTab()->list();
    ASSERT_TRUE(waitFor([&] {
        return model->rowCount() == 2 && !page.watch()->ingredients().isLoading() && list->isVisible();
    }));
    ASSERT_EQ(model->movements().at(1).id, receipt);

    // Every question that opens is counted and answered by keys, in turn, from the event loop
    // that runs inside it.
    QList<std::function<void()>> answers {
        [] { pressKey(Qt::Key_Escape); },
        [] {
            typeOnKeyboard(QStringLiteral("nhap nham"));
            pressKey(Qt::Key_Return);
        },
    };
    int asked = 0;
    QString title;
    QTimer watch;
    watch.setInterval(5);
    // The timer also fires inside the dialog's own event loop, so a question can be answered while
    // the key press that opened it has not returned yet.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The timer comes round every 5 ms while a dialog is up. The property marks a dialog
        // already dealt with, so it is counted once.
        if (!dialog || !dialog->isVisible() || dialog->property("counted").toBool())
            return;
        // The keys go to the focused widget, so nothing is pressed until the focus has moved into
        // the dialog; a later tick tries again.
        if (!dialog->isAncestorOf(QApplication::focusWidget()))
            return;
        dialog->setProperty("counted", true);
        ++asked;
        title.clear();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text().startsWith(u("Đảo phiếu kho")))
                title = label->text();
        // Answers are used up from the front. A question beyond the two prepared is turned down,
        // so the test does not hang in it, and `asked` still shows that it came.
        if (!answers.isEmpty())
            answers.takeFirst()();
        else
            dialog->reject();
    });
    watch.start();

    list->setFocus(Qt::TabFocusReason);
    // Focus alone makes row 0 current, the write-off; Down then leads to the receipt on row 1.
    ASSERT_EQ(list->currentIndex().row(), 0);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), 1);

    // The menu key asks; Escape leaves the receipt as it was.
    pressKey(Qt::Key_Menu);
    // Waits for the dialog to close as well as for the count, which goes up before the answer is
    // given.
    ASSERT_TRUE(waitFor([&] { return asked == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(title, u("Đảo phiếu kho #") + QString::number(receipt));
    // The offscreen platform does not give the activation back as a window system does.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(model->isReversed(model->movements().at(1)));

    // Enter asks again; the reason typed and Enter reverse it.
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return asked == 2 && !QApplication::activeModalWidget() && model->rowCount() == 3
            && model->isReversed(model->movements().at(2));
    }));
    EXPECT_EQ(model->titleOf(model->movements().at(0)), u("Phiếu đảo · Cà phê hạt"));
    // 2000 received, 500 written off and 2000 taken back make -500: the reversal goes through
    // although it leaves the stock below zero.
    EXPECT_EQ(ingredient(beans).stockQty, -500);
    // The offscreen platform does not give the activation back as a window system does.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }));

    // Neither the reversal nor the reversed receipt offers a reversal: both keys do nothing.
    for (const int row : {0, 2}) {
        // Row 1 is left out because it holds the write-off, which can still be reversed.
        list->setCurrentIndex(model->index(row));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Menu}) {
            SCOPED_TRACE(std::to_string(row) + " " + std::to_string(int(key)));
            pressKey(key);
            // The result is not checked, since running out of time is the expected end. The 200 ms
            // give the 5 ms timer room to notice a question that opened after all.
            waitFor([&] { return asked > 2; }, 200);
            EXPECT_EQ(asked, 2);
            EXPECT_EQ(QApplication::focusWidget(), list);
        }
    }
}

// A click on a row's reversal button, with no row current yet, asks about the row clicked, and
// the question names the receipt; a row added above while the button is held (the list read
// anew under the finger) makes the release act on nothing.
TEST_F(InventoryPageTest, AClickOnAReversalButtonAsksAboutTheRowClicked)
{
    const qint64 milk = addIngredient(u("Sữa tươi"), u("ml"));
    // The quantities run from 100 to 119, so a receipt can be told by its amount; the oldest, of
    // 100 ml, ends up in the last row.
    for (int i = 0; i < 20; ++i)
        receive(milk, 100 + i, 10'000);

    InventoryPage page(services(), router);
    page.resize(1024, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.tabs()->setCurrentWidget(page.historyTab());
    MovementListModel *model = page.historyTab()->model();
    QListView *list = page.historyTab()->list();
    ASSERT_TRUE(waitFor([&] {
        return model->rowCount() == 20 && !page.watch()->ingredients().isLoading()
            && list->isVisible();
    }));
    // The scroll range and the row rectangles are read below, so the layout has to be final first.
    settleLayout(page);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_GT(list->verticalScrollBar()->value(), 0) << "the list must scroll for this test";
    // With no current row, the question can take its receipt only from the place of the click.
    ASSERT_FALSE(list->currentIndex().isValid());

    // The oldest receipt, the last row, in sight at the list's foot.
    const int row = model->rowCount() - 1;
    const StockMovement clicked = model->movements().at(row);
    const QRect rowRect = list->visualRect(model->index(row));
    ASSERT_TRUE(list->viewport()->rect().contains(rowRect));
    QStringList texts;
    whenModalOpens([&](QDialog *dialog) {
        // The labels are collected here and judged after the dialog has closed; rejecting it
        // leaves the receipt untouched for the check below.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        dialog->reject();
    });
    clickAt(list->viewport(), StockTileDelegate::actionRect(rowRect).center());
    ASSERT_TRUE(waitFor([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(texts.contains(u("Đảo phiếu kho #") + QString::number(clicked.id)))
        << texts.join(u'|').toStdString();
    const QString day = services().clock()().date().toString(u("dd/MM/yyyy"));
    EXPECT_TRUE(texts.contains(u("Nhập kho · Sữa tươi: +100 ml, ngày ") + day + u'.'))
        << texts.join(u'|').toStdString();
    EXPECT_FALSE(model->isReversed(clicked));

    // Pressed on a row's button; a receipt comes in above before the release.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Row 16 of 0 to 19, near the foot to which the list is scrolled.
    const QRect pressedRow = list->visualRect(model->index(row - 3));
    // Fixed in window coordinates before the list changes, so press and release hit the same spot
    // even if another row has moved under it.
    const QPoint at
        = inWindow(list->viewport(), StockTileDelegate::actionRect(pressedRow).center());
    LeftOpen opened;
    opened.closeFromNowOn();
    // Moves the test's mouse clock on by a second, so the press is not joined with the earlier
    // click into a double click.
    QTest::lastMouseTimestamp += 1000;
    // Press and release are sent apart, because a single mouseClick() would leave no gap for the
    // new receipt.
    QTest::mousePress(page.windowHandle(), Qt::LeftButton, {}, at);
    receive(milk, 999, 10'000);
    // The release has to meet the changed list, so it is held back until the new row has arrived.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 21; }));
    QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, at);
    // Gives anything the release has queued the chance to run before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.names().toStdString(), "") << "the release acted on another row";
}
