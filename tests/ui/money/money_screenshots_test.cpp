/*
 * Walks the money screens through their notable states in one test and captures each: the page
 * before the book starts, the filled page, the entry dialog with its error, the detail of a live
 * and of a voided voucher, and the categories. The states build on one store, so the order
 * matters: the first capture has to come before the opening balances are written. Each screen that
 * loads in the background is waited for before its capture, as it would otherwise be pictured half
 * filled.
 */
#include "money/money_ui_fixture.h"

#include "features/money/money_categories_page.h"
#include "features/money/money_entry_detail.h"
#include "features/money/money_entry_dialog.h"
#include "features/money/money_page.h"
#include "ui/money_field.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Renders the money screens at the small till size and at full HD. Set KORVANE_SCREENSHOT_DIR
// to keep them for a look; otherwise only their making is checked.
class MoneyScreenshots : public MoneyUiFixture
{
protected:
    // Pages use the two default sizes; the dialogs pass a single default-constructed QSize
    // instead.
    void capture(QWidget &screen, const QString &name, QList<QSize> sizes = {{1024, 600},
                                                           {1920, 1080}})
    {
        captureScreens(screen, name, sizes, folder.path());
    }

    // Removed together with its contents when the fixture object is destroyed, so images written
    // here do not outlast the test.
    QTemporaryDir folder;
};

TEST_F(MoneyScreenshots, TheMoneyScreens)
{
    auto store = moneyStore();
    // The book starts twenty days back, so the vouchers entered today fall after the opening
    // balances.
    const QDate start = today().addDays(-20);
    {
        // The inner scope destroys this page before the opening balances are stored, so it only
        // ever shows the state without a started book.
        MoneyPage empty(services(), router);
        show(empty);
        ASSERT_TRUE(waitFor([&] { return empty.isSettled(); }));
        capture(empty, QStringLiteral("money-not-started"));
    }
    onWorker([store, start] { store->setOpeningBalances(2'000'000, 15'000'000, 300'000, start); });
    addEntry(MoneyKind::expense, 1'250'000, MoneySource::cash, QStringLiteral("Gas và than"),
        QStringLiteral("Đại lý Minh Phát"));
    addEntry(MoneyKind::income, 500'000, MoneySource::bank, QStringLiteral("Bán vỏ chai"));
    const qint64 voided = addEntry(MoneyKind::expense, 3'200'000, MoneySource::ewallet);
    onWorker([store, voided] { store->voidEntry(voided, QStringLiteral("Nhập trùng")); });
    const qint64 withPictures = addEntry(MoneyKind::expense, 780'000, MoneySource::bank,
        QStringLiteral("Tiền điện tháng này"), QStringLiteral("EVN"));
    // One landscape and one portrait picture, so the detail has to lay out both shapes.
    const QByteArray one = png(640, 480, QColor(200, 180, 150));
    const QByteArray two = png(480, 640, QColor(120, 160, 200));
    onWorker([store, withPictures, one, two] {
        store->addAttachment(withPictures, one);
        store->addAttachment(withPictures, two);
    });

    MoneyPage page(services(), router);
    show(page);
    // Four rows, as the voided voucher stays listed. Waiting for the count as well as for the
    // settled state keeps a page without its rows out of the picture.
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.model()->rowCount() == 4; }));
    capture(page, QStringLiteral("money-page"));
    expectPersonSees(page, QStringLiteral("money"), {QStringLiteral("Thu chi"), QStringLiteral("Lập phiếu chi")});

    MoneyEntryDialog dialog(nullptr, services().jobs(), MoneyKind::expense,
        onWorker([store] { return store->categories(MoneyKind::expense); }), today());
    dialog.amountField()->setText(QStringLiteral("150000"));
    dialog.addImage(one);
    dialog.saveButton()->click();
    // Emptying the amount and saving again brings up the message about an amount above 0, which
    // the capture and the check after it both need.
    dialog.amountField()->setText(QString());
    dialog.saveButton()->click();
    capture(dialog, QStringLiteral("money-entry-dialog"), {QSize()});
    expectPersonSees(dialog, QStringLiteral("entry dialog"),
        {QStringLiteral("Lập phiếu chi"), QStringLiteral("Hãy nhập số tiền lớn hơn 0.")});

    // The voucher is read back from the store by entry(), so the detail gets the stored record and
    // not the values passed to addEntry.
    MoneyEntryDetail detail(
        nullptr, services().jobs(), store, services().clock(), entry(withPictures), QString());
    detail.show();
    ASSERT_TRUE(waitFor([&] { return detail.isLoaded(); }));
    capture(detail, QStringLiteral("money-entry-detail"), {QSize()});
    expectPersonSees(detail, QStringLiteral("entry detail"), {QStringLiteral("EVN"), QStringLiteral("Hủy phiếu")});

    // The same dialog on the voided voucher, whose void reason was stored above.
    MoneyEntryDetail voidedDetail(
        nullptr, services().jobs(), store, services().clock(), entry(voided), QString());
    voidedDetail.show();
    ASSERT_TRUE(waitFor([&] { return voidedDetail.isLoaded(); }));
    capture(voidedDetail, QStringLiteral("money-entry-voided"), {QSize()});

    MoneyCategoriesPage categories(services(), router);
    show(categories);
    // Both conditions are needed before the capture: the page has loaded and its categories are on
    // show.
    ASSERT_TRUE(waitFor([&] { return categories.isLoaded() && categories.categoriesShown(); }));
    capture(categories, QStringLiteral("money-categories"));
    expectPersonSees(categories, QStringLiteral("categories"), {QStringLiteral("Danh mục thu chi")});
}

} // namespace
