/*
 * Drives the page for opening balances and money categories through its widgets and compares the
 * outcome with what the store holds. Data a test needs is stored before open(), since the page
 * reads it while loading. Saves finish on the worker, so a test clicks and then waits until the
 * store or the page shows the change. Answers to a prompt are registered before the click that
 * opens it.
 */
#include "money/money_ui_fixture.h"

#include "features/money/money_categories_page.h"
#include "ui/money_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class MoneyCategoriesPageTest : public MoneyUiFixture
{
protected:
    std::unique_ptr<MoneyCategoriesPage> open()
    {
        auto page = std::make_unique<MoneyCategoriesPage>(services(), router);
        show(*page);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([&] { return page->isLoaded() && page->categoriesShown(); }));
        QCoreApplication::processEvents();
        return page;
    }
    OpeningBalances opening()
    {
        auto store = moneyStore();
        return onWorker([store] { return store->openingBalances(); });
    }
    QList<MoneyCategory> all()
    {
        auto store = moneyStore();
        // No kind means both income and expense, and `true` includes hidden categories, so counts
        // and positions stay comparable after one is hidden.
        return onWorker([store] { return store->categories(std::nullopt, true); });
    }
    static void answerPrompt(const QString &text)
    {
        whenModalOpens([text](QDialog *prompt) {
            prompt->findChild<QLineEdit *>()->setText(text);
            findButton(prompt, QStringLiteral("Lưu"))->click();
        });
    }
};

TEST_F(MoneyCategoriesPageTest, WithNothingStoredSavingStartsTheBookTodayAtZero)
{
    auto page = open();
    // Balances that were never stored show as empty fields, not as "0".
    for (MoneyField *field : {page->cashField(), page->bankField(), page->ewalletField()})
        EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(page->dateButton()->text(),
        QStringLiteral("Tính từ ngày: ") + today().toString(u"dd/MM/yyyy"));
    page->saveButton()->click();
    // The date has no value until the first save, which makes it the sign that the write arrived.
    ASSERT_TRUE(waitFor([&] { return opening().date.has_value(); }));
    // The three empty fields are saved as 0, and the date as ISO text.
    EXPECT_EQ(opening(),
        (OpeningBalances {0, 0, 0, today().toString(Qt::ISODate)}));
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*page).isEmpty(); }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu số dư đầu kỳ."));
}

TEST_F(MoneyCategoriesPageTest, StoredAmountsShowGroupedAndZeroShowsEmpty)
{
    auto store = moneyStore();
    const QDate start = today().addDays(-40);
    onWorker([store, start] { store->setOpeningBalances(1'500'000, 0, 25'000, start); });
    auto page = open();
    EXPECT_EQ(page->cashField()->text(), QStringLiteral("1.500.000"));
    EXPECT_EQ(page->bankField()->text(), QString());
    EXPECT_EQ(page->ewalletField()->text(), QStringLiteral("25.000"));
    EXPECT_EQ(page->startDate(), start);

    // Typed without separators, unlike the grouped text the page shows; it has to be read as
    // 2,000,000 all the same.
    page->bankField()->setText(QStringLiteral("2000000"));
    page->setStartDate(today().addDays(-2));
    page->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return opening().bank == 2'000'000; }));
    EXPECT_EQ(opening().date, today().addDays(-2).toString(Qt::ISODate));
}

TEST_F(MoneyCategoriesPageTest, AddingADuplicateIsRefusedAndHidingStrikesTheNameThrough)
{
    auto page = open();
    const qint64 before = all().size();
    // The prompt stays with the store's sentence under the name typed.
    QString refusal;
    whenModalOpens([&refusal](QDialog *prompt) {
        auto *field = prompt->findChild<QLineEdit *>();
        field->setText(QStringLiteral("MARKETING"));
        findButton(prompt, QStringLiteral("Lưu"))->click();
        auto *error = prompt->findChild<QLabel *>(QStringLiteral("promptError"));
        // The refusal arrives while the prompt is still open, so the wait has to run inside it.
        waitFor([error] { return error->isVisible(); });
        refusal = error->text();
        EXPECT_EQ(field->text(), QStringLiteral("MARKETING"));
        findButton(prompt, QStringLiteral("Hủy"))->click();
    });
    // The click returns after the prompt has closed, so `refusal` is already filled on the next
    // line.
    page->addButton(MoneyKind::expense)->click();
    EXPECT_EQ(refusal, QStringLiteral("Danh mục này đã có."));
    EXPECT_EQ(noticeOf(*page), QString());
    EXPECT_EQ(all().size(), before);

    // A name that looks like markup, to show that the row prints the tags instead of rendering
    // italics.
    answerPrompt(QStringLiteral("<i>Tiền tip</i>"));
    page->addButton(MoneyKind::income)->click();
    ASSERT_TRUE(waitFor([&] { return all().size() == before + 1; }));
    const MoneyCategory added = all().last();
    // The store has the category before the page does, so the row needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return page->rowOf(added.id) != nullptr; }));
    auto *name = page->rowOf(added.id)->findChild<QLabel *>(QStringLiteral("categoryName"));
    EXPECT_EQ(name->text(), QStringLiteral("<i>Tiền tip</i>"));
    EXPECT_EQ(name->textFormat(), Qt::PlainText);

    const qint64 id = all().first().id;
    auto *toggle = page->rowOf(id)->findChild<QToolButton *>(QStringLiteral("toggleCategory"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Ẩn danh mục"));
    toggle->click();
    // The row is looked up afresh on each pass and checked for null, because the page may replace
    // its rows after a change. `toggle` is not used again after its click.
    ASSERT_TRUE(waitFor([&] {
        return page->rowOf(id)
            && page->rowOf(id)->findChild<QLabel *>(QStringLiteral("categoryHidden"));
    }));
    QWidget *row = page->rowOf(id);
    EXPECT_TRUE(row->findChild<QLabel *>(QStringLiteral("categoryName"))->font().strikeOut());
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("categoryHidden"))->text(),
        QStringLiteral("Đã ẩn"));
    EXPECT_EQ(row->findChild<QToolButton *>(QStringLiteral("toggleCategory"))->toolTip(),
        QStringLiteral("Hiện danh mục"));
    auto store = moneyStore();
    // Without the second argument the store leaves hidden categories out, so the hidden one must
    // no longer be offered for new vouchers.
    const auto offered = onWorker([store] { return store->categories(MoneyKind::expense); });
    for (const MoneyCategory &c : offered)
        EXPECT_NE(c.id, id);

    answerPrompt(QStringLiteral("Điện"));
    // A hidden category can still be renamed. `row` was fetched after the hiding, so it is the
    // current one.
    row->findChild<QToolButton *>(QStringLiteral("renameCategory"))->click();
    ASSERT_TRUE(waitFor([&] { return all().first().name == QStringLiteral("Điện"); }));
}

} // namespace
