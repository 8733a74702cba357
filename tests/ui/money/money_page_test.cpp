/*
 * Checks the money screen as a person meets it: the fixture writes vouchers into the store, a page
 * is opened on them, and the tests read what its cards, list and empty text then show. The page
 * loads its data in the background, so open() waits until it has settled before handing it over.
 * Cards are looked up by string key, rows through the page's model. Tests that open a dialog hand
 * over its script first and only then click or press the key that opens it.
 */
#include "money/money_ui_fixture.h"

#include "services/paths.h"
#include "domain/money.h"
#include "features/money/money_cards.h"
#include "features/money/money_entries_model.h"
#include "features/money/money_entry_dialog.h"
#include "features/money/money_entry_detail.h"
#include "features/money/money_page.h"
#include "features/money/money_texts.h"
#include "features/settings/limited_text_field.h"
#include "ui/async_body.h"
#include "ui/money_field.h"
#include "ui/range_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

class MoneyPageTest : public MoneyUiFixture
{
protected:
    // Opens a page over whatever the store holds at that moment, so a test adds its vouchers
    // first. The page is built on the fixture's services and router and must be gone before them,
    // which the local unique_ptr in each test takes care of.
    std::unique_ptr<MoneyPage> open()
    {
        auto page = std::make_unique<MoneyPage>(services(), router);
        show(*page);
        settle(*page);
        return page;
    }
    // Returns void because ASSERT_TRUE can only leave a void function. A timeout marks the test as
    // failed but does not stop the caller, which goes on with a page still loading.
    static void settle(MoneyPage &page)
    {
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
        // Lets events still queued when the page reports itself settled run before anything is
        // checked.
        QCoreApplication::processEvents();
    }
    // A missing card gives "(none)", so a comparison fails with a readable text instead of
    // following a null pointer.
    static QString value(const MoneyPage &page, const QString &key)
    {
        const MoneyKpiCard *card = page.card(key);
        return card ? card->value() : QStringLiteral("(none)");
    }
    static QStringList titles(const MoneyPage &page)
    {
        QStringList shown;
        for (int row = 0; row < page.model()->rowCount(); ++row)
            shown << page.model()->index(row).data().toString();
        return shown;
    }
};

TEST(MoneyScreenTexts, SignedAmountsAndTitles)
{
    // Zero takes neither sign.
    EXPECT_EQ(signedMoney(0), money(0));
    EXPECT_EQ(signedMoney(500'000), QStringLiteral("+") + money(500'000));
    EXPECT_EQ(signedMoney(-300'000), QStringLiteral("-") + money(300'000));
    // The amount is passed as a positive number; the kind alone decides the sign.
    EXPECT_EQ(entryAmountText(MoneyKind::expense, 1'200), QStringLiteral("-") + money(1'200));

    MoneyEntry entry {.id = 1,
        .kind = MoneyKind::income,
        .amountVnd = 5,
        .categoryId = 42,
        .source = MoneySource::bank,
        .businessDate = QStringLiteral("2026-12-04"),
        .note = QStringLiteral("Bán thùng"),
        .counterparty = QStringLiteral("Cô Ba")};
    MoneyEntriesModel model;
    // With no category names given, id 42 cannot be looked up and the title falls back to a dash
    // before the counterparty.
    model.setRows({entry}, {});
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("— · Cô Ba"));
    EXPECT_EQ(model.index(0).data(MoneyEntriesModel::subtitleRole).toString(),
        QStringLiteral("04/12/2026 · Ngân hàng · Bán thùng"));
    entry.voidedAt = QDateTime::currentDateTime();
    entry.voidReason = QStringLiteral("Nhầm");
    entry.note.reset();
    // The model holds its own copy of the rows, so the changed entry has to be set again. The name
    // for 42 now replaces the dash, and with the note gone the void reason directly follows the
    // source.
    model.setRows({entry}, {{42, QStringLiteral("Thu khác")}});
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Thu khác · Cô Ba"));
    EXPECT_EQ(model.index(0).data(MoneyEntriesModel::subtitleRole).toString(),
        QStringLiteral("04/12/2026 · Ngân hàng · ĐÃ HỦY: Nhầm"));
    EXPECT_TRUE(model.index(0).data(MoneyEntriesModel::voidedRole).toBool());
}

TEST_F(MoneyPageTest, BeforeTheBookStartsItInvitesToDeclareTheOpeningBalances)
{
    auto page = open();
    EXPECT_TRUE(page->notStartedCard()->isVisible());
    // Until opening balances are declared there is no balance card at all, not one showing zero.
    EXPECT_EQ(page->card(QStringLiteral("balance-cash")), nullptr);
    // An empty month: zero totals and the empty text.
    EXPECT_EQ(value(*page, QStringLiteral("money-income")), money(0));
    EXPECT_EQ(value(*page, QStringLiteral("money-net")), money(0));
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Chưa có phiếu thu chi trong khoảng này."));

    // Both paths need a registered screen for the router to go to; blank widgets are enough, as
    // only the location is checked. Starting at the money path shows that the button caused the
    // change.
    for (const QString &path : {paths::money, paths::moneyCategories})
        router.registerScreen(path, [] { return new QWidget; });
    router.go(paths::money);
    page->declareButton()->click();
    EXPECT_EQ(router.location(), paths::moneyCategories);
}

TEST_F(MoneyPageTest, TotalsFollowBothFiltersAndTheBalancesNeither)
{
    auto store = moneyStore();
    const QDate day = today();
    onWorker([store, day] { store->setOpeningBalances(100'000, 0, 0, day); });
    addEntry(MoneyKind::income, 500'000, MoneySource::cash, QStringLiteral("<b>đậm</b>"));
    addEntry(MoneyKind::expense, 800'000, MoneySource::bank);
    const qint64 voided = addEntry(MoneyKind::expense, 9'000'000, MoneySource::cash);
    // Were this voucher still counted, cash would be 100.000 + 500.000 - 9.000.000 = -8.400.000
    // instead of 600.000.
    onWorker([store, voided] { store->voidEntry(voided, QStringLiteral("Trùng")); });

    auto page = open();
    EXPECT_FALSE(page->notStartedCard()->isVisible());
    const QString cash = money(100'000 + 500'000);
    const QString bank = money(-800'000);
    EXPECT_EQ(value(*page, QStringLiteral("balance-cash")), cash);
    EXPECT_EQ(value(*page, QStringLiteral("balance-bank")), bank);
    EXPECT_EQ(value(*page, QStringLiteral("balance-ewallet")), money(0));
    EXPECT_EQ(page->card(QStringLiteral("balance-cash"))->label(), QStringLiteral("Số dư tiền mặt"));

    // The voided voucher is listed but counts in no total.
    EXPECT_EQ(page->model()->rowCount(), 3);
    EXPECT_EQ(value(*page, QStringLiteral("money-income")), money(500'000));
    EXPECT_EQ(value(*page, QStringLiteral("money-expense")), money(800'000));
    EXPECT_EQ(value(*page, QStringLiteral("money-net")), QStringLiteral("-") + money(300'000));

    // An empty kind or source stands for the chip that does not filter on it.
    struct Case
    {
        std::optional<MoneyKind> kind;
        std::optional<MoneySource> source;
        int rows;
        qint64 income;
        qint64 expense;
    };
    // The expense case lists two rows but totals 800.000, because the voided 9.000.000 stays in
    // the list. Income with bank matches nothing and is the one case that shows the empty text.
    const Case cases[] = {
        {MoneyKind::income, std::nullopt, 1, 500'000, 0},
        {MoneyKind::expense, std::nullopt, 2, 0, 800'000},
        {std::nullopt, MoneySource::bank, 1, 0, 800'000},
        {MoneyKind::income, MoneySource::bank, 0, 0, 0},
        {std::nullopt, std::nullopt, 3, 500'000, 800'000},
    };
    for (const Case &c : cases) {
        // The chips keep their state from one case to the next, so both are clicked each time.
        // Nothing is waited for afterwards: the filters must act within the click.
        page->kindChip(c.kind)->click();
        page->sourceChip(c.source)->click();
        SCOPED_TRACE((page->kindChip(c.kind)->text() + QStringLiteral(" / ")
            + page->sourceChip(c.source)->text())
                .toStdString());
        EXPECT_EQ(page->model()->rowCount(), c.rows);
        EXPECT_EQ(value(*page, QStringLiteral("money-income")), money(c.income));
        EXPECT_EQ(value(*page, QStringLiteral("money-expense")), money(c.expense));
        EXPECT_EQ(page->emptyLabel()->isVisible(), c.rows == 0);
        EXPECT_EQ(value(*page, QStringLiteral("balance-cash")), cash);
        EXPECT_EQ(value(*page, QStringLiteral("balance-bank")), bank);
    }
}

TEST_F(MoneyPageTest, CreatingAVoucherStoresItAndItsPicturesAndTheScreenFollows)
{
    auto page = open();
    // Set before the click below, since the dialog is filled in and saved while that click is
    // still being handled. The ASSERT inside leaves only this lambda, not the test.
    whenModalOpens([&](QDialog *dialog) {
        auto *entry = qobject_cast<MoneyEntryDialog *>(dialog);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->windowTitle(), QStringLiteral("Lập phiếu chi"));
        // The defaults seeded on first use, active expense categories only.
        EXPECT_EQ(entry->categoryChoice()->count(), 7);
        entry->amountField()->setText(QStringLiteral("1500000"));
        entry->sourceChip(MoneySource::ewallet)->click();
        entry->noteField()->setText(QStringLiteral("Tiền điện tháng 12"));
        entry->addImage(png(30, 20));
        entry->addImage(png(10, 10, Qt::red));
        entry->saveButton()->click();
    });
    page->newExpenseButton()->click();
    // The page is not told to reload; the new voucher has to reach its list by itself.
    ASSERT_TRUE(waitFor([&] { return page->model()->rowCount() == 1; }));
    const MoneyEntry stored = page->model()->rows().first();
    EXPECT_EQ(stored.amountVnd, 1'500'000);
    EXPECT_EQ(stored.kind, MoneyKind::expense);
    EXPECT_EQ(stored.source, MoneySource::ewallet);
    EXPECT_EQ(stored.note, QStringLiteral("Tiền điện tháng 12"));
    auto store = moneyStore();
    const qint64 id = stored.id;
    // The row can show up before both pictures are stored, so their number is polled rather than
    // read once.
    ASSERT_TRUE(waitFor([&] {
        return onWorker([store, id] { return store->attachments(id).size(); }) == 2;
    }));
    // No category was chosen in the dialog, so this is the one it preselects; without a
    // counterparty the title is the category name alone.
    EXPECT_EQ(titles(*page), QStringList {QStringLiteral("Nguyên liệu")});
    EXPECT_EQ(value(*page, QStringLiteral("money-expense")), money(1'500'000));
}

TEST_F(MoneyPageTest, TheRangeDecidesWhichVouchersAreListed)
{
    addEntry(MoneyKind::income, 1'000);
    auto page = open();
    EXPECT_EQ(page->model()->rowCount(), 1);
    const QDate lastYear = today().addYears(-1);
    // A range of a single day one year back cannot hold the voucher entered today. Changing the
    // range loads again, hence the second settle.
    page->setRange(DateSelection::custom(lastYear, lastYear));
    settle(*page);
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_TRUE(page->emptyLabel()->isVisible());
}

} // namespace

// By keyboard alone: the list of vouchers takes the focus, shows which row it is on, and Enter
// opens that voucher's detail (where it can be voided).
TEST_F(MoneyPageTest, AVoucherOpensByKeyboard)
{
    addEntry(MoneyKind::income, 1'000);
    addEntry(MoneyKind::expense, 2'000);
    auto page = open();
    ASSERT_TRUE(waitFor([&] { return page->model()->rowCount() == 2; }));
    // Keyboard focus works only in an active window, so this comes before setFocus.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->list()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(page->list()->currentIndex().isValid()) << "no row shows where the keyboard is";
    // The key goes to the window, not straight to the list, so it arrives only if the list really
    // has the focus. Down must move from row 0 to row 1.
    QTest::keyClick(page->window()->windowHandle(), Qt::Key_Down);
    ASSERT_EQ(page->list()->currentIndex().row(), 1);
    bool opened = false;
    whenModalOpens([&](QDialog *dialog) {
        opened = dynamic_cast<MoneyEntryDetail *>(dialog) != nullptr;
        // Closes the dialog again so that the key press below can return; `opened` is checked
        // right after it without waiting.
        dialog->reject();
    });
    QTest::keyClick(page->window()->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(opened);
}
