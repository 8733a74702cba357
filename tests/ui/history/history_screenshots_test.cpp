/*
 * Renders the history and shift screens, with their dialogs, from data recorded through the
 * fixture, and checks that the texts a person needs can be seen on most of them. Each test signs
 * in, fills the database, waits until the screen shows that data and only then captures it, since
 * a picture taken earlier would show a half-filled screen. The shift test takes one page through
 * its states in turn: no shift, an open one, then a closed one.
 */
#include "history/sales_records_fixture.h"

#include "features/history/history_page.h"
#include "features/history/history_model.h"
#include "features/history/order_detail_dialog.h"
#include "features/shift/shift_close_dialog.h"
#include "features/shift/shift_page.h"
#include "features/shift/shift_report_view.h"
#include "ui/money_field.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Renders the history and shift screens at the small till size and at full HD. Set
// KORVANE_SCREENSHOT_DIR to keep them for a look; otherwise only their making is checked.
class HistoryScreenshots : public SalesRecordsFixture
{
protected:
    void capture(QWidget &screen, const QString &name,
        QList<QSize> sizes = {{1024, 600}, {1920, 1080}})
    {
        captureScreens(screen, name, sizes, folder.path());
    }

    // A morning of orders: paid in several ways, one voided, some still open, at tables,
    // to take away and for delivery.
    QList<qint64> aMorning()
    {
        const Product coffee = product(QStringLiteral("Cà phê sữa đá"), 29'000);
        const Product tea = product(QStringLiteral("Trà đào cam sả"), 45'000);
        const ProductOption large = option(tea, QStringLiteral("Size L"), 10'000);
        const qint64 t1 = table(QStringLiteral("Bàn 21"));
        const qint64 t2 = table(QStringLiteral("Sân vườn 7"));
        QList<qint64> ids;
        // The remainders spread 14 orders over the cases: 3 and 10 are voided, 5, 11, 12 and 13
        // stay open, and the other eight are paid.
        for (int i = 0; i < 14; ++i) {
            NewOrder where;
            if (i % 3 == 1)
                where = {.channel = SalesChannel::dineIn, .tableId = i % 2 ? t1 : t2};
            // Replaces the whole value, so order 4, first given a table by the line above, becomes
            // a delivery with no table.
            if (i % 5 == 4)
                where = {.channel = SalesChannel::delivery,
                    .deliveryApp = i % 2 ? QStringLiteral("GrabFood") : QStringLiteral("ShopeeFood")};
            const qint64 id = openOrder(i % 2 ? coffee : tea, 1 + i % 3, where, i % 4 ? std::optional(large) : std::nullopt);
            ids << id;
            // Voiding is tested first, so an order is never both voided and paid: order 10 meets
            // the payment condition too, but is voided.
            if (i % 7 == 3)
                voidOrder(id, QStringLiteral("Khách đổi ý"));
            else if (i % 6 != 5 && i < 12)
                pay(id, PaymentMethod(i % 5), i % 5 == 0 ? std::optional<qint64>(500'000) : std::nullopt,
                    i % 5 == 3 ? std::optional(QStringLiteral("Visa")) : std::nullopt);
        }
        return ids;
    }

    // Each test gets its own folder, which is removed together with the fixture.
    QTemporaryDir folder;
};

} // namespace

TEST_F(HistoryScreenshots, TheHistoryAndTheOrderDetail)
{
    signInAs(StaffRole::manager);
    const QList<qint64> ids = aMorning();
    HistoryPage page(services(), router);
    show(page);
    // The row count is part of the wait, so the picture shows all the orders and not a list still
    // filling.
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.model()->rowCount() == ids.size(); }));
    capture(page, QStringLiteral("history-page"));
    expectPersonSees(page, QStringLiteral("history"), {QStringLiteral("Lịch sử đơn")});

    // Looks for a paid order with a received amount, so the detail has that to show. Only order 0
    // was paid with one: 500,000 for a tea at 45,000.
    CafeOrder paid;
    for (const CafeOrder &order : page.model()->rows())
        if (order.status == OrderStatus::paid && order.cashReceivedVnd)
            paid = order;
    // The page is its parent, but both live on the stack: declared after the page, the dialog is
    // destroyed first and the page never tries to delete it.
    OrderDetailDialog detail(&page, services(), paid.id, page.model()->placeOf(paid));
    // Set before show(), as a change of modality does not take effect on a window already visible.
    detail.setWindowModality(Qt::NonModal);
    detail.show();
    ASSERT_TRUE(waitFor([&] { return detail.order().has_value(); }));
    capture(detail, QStringLiteral("order-detail"), {QSize()});
    expectPersonSees(detail, QStringLiteral("order detail"), {QStringLiteral("#") + QString::number(paid.code)});
}

TEST_F(HistoryScreenshots, TheCashierHistory)
{
    signInAs(StaffRole::cashier);
    aMorning();
    HistoryPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
    capture(page, QStringLiteral("history-cashier"), {{1024, 600}});
}

TEST_F(HistoryScreenshots, TheShiftScreen)
{
    signInAs(StaffRole::cashier);
    ShiftPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
    // Taken before any shift is opened, as this state is gone once the next step runs.
    capture(page, QStringLiteral("shift-none"), {{1024, 600}});

    auto store = shifts();
    onWorker([store] { store->open(1'000'000); });
    // The orders come after the shift is opened, so that they belong to it. The page is already on
    // screen and has to pick them up by itself.
    aMorning();
    ASSERT_TRUE(waitFor([&] {
        return page.isSettled() && page.report() && page.report()->orderLines().size() > 5;
    }));
    capture(page, QStringLiteral("shift-open"));
    expectPersonSees(page, QStringLiteral("shift open"),
        {QStringLiteral("Ca làm việc"), QStringLiteral("Tiền mặt dự kiến trong két")});

    // A dialog made here only for its picture; rejecting it below leaves the shift open for the
    // real closing.
    ShiftCloseDialog dialog(&page, page.report()->summary());
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    dialog.countedField()->setText(QStringLiteral("1250000"));
    capture(dialog, QStringLiteral("shift-close-dialog"), {QSize()});
    expectPersonSees(dialog, QStringLiteral("shift close"),
        {QStringLiteral("Chốt ca"), QStringLiteral("Tiền mặt đếm thực tế")});
    dialog.reject();

    // Set up before closeShift(), so that the dialog the page opens is filled in and confirmed.
    // The cast is unchecked and relies on the dialog's name alone.
    whenDialogOpens(QStringLiteral("shiftCloseDialog"), [](QDialog *shown) {
        auto *closing = static_cast<ShiftCloseDialog *>(shown);
        closing->countedField()->setText(QStringLiteral("1250000"));
        closing->handoverField()->setText(QStringLiteral("1000000"));
        closing->confirmButton()->click();
    });
    page.closeShift();
    // Being settled was also true while the shift was open. The card for opening a shift, and a
    // report without its close button, are what tell that the shift is closed.
    ASSERT_TRUE(waitFor([&] {
        return page.isSettled() && page.openCard()->isVisible() && page.report()
            && !page.report()->closeButton();
    }));
    capture(page, QStringLiteral("shift-closed-here"));
}
