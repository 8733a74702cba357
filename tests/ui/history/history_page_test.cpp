/*
 * Checks the order history list in two layers. The first two tests feed hand-made orders to the
 * model alone, with no page or database, and look at its texts, its summary and the signals it
 * sends. The rest sign someone in, record orders through the fixture, open the page and compare
 * its rows, labels and chips with what was recorded. Role and sign-in come before the page is
 * opened, and page state is read only after a wait, because the rows arrive after the page is
 * shown.
 */
#include "history/sales_records_fixture.h"

#include "domain/money.h"
#include "features/history/history_model.h"
#include "features/history/history_page.h"
#include "features/history/order_detail_dialog.h"
#include "ui/async_body.h"
#include "ui/range_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// An order with only the fields the list needs; the rest stay at their defaults. Date and time are
// fixed, so the subtitle can be compared as a whole text: 09:05 on 14 December 2026 reads
// "14/12/2026 09:05".
CafeOrder orderRow(qint64 id, qint64 code, OrderStatus status, qint64 total)
{
    CafeOrder order {};
    order.id = id;
    order.businessDate = QStringLiteral("2026-12-14");
    order.code = code;
    order.status = status;
    order.totalVnd = total;
    order.createdAt = QDateTime(QDate(2026, 12, 14), QTime(9, 5));
    order.channel = SalesChannel::takeaway;
    return order;
}

// The ids in the order the model holds them, so one comparison covers both which orders are there
// and how they are sorted.
QList<qint64> idsOf(const HistoryModel &model)
{
    QList<qint64> ids;
    for (const CafeOrder &order : model.rows())
        ids << order.id;
    return ids;
}

class HistoryPageTest : public SalesRecordsFixture
{
protected:
    // Shows the page and returns it once its first rows are in. The caller holds it as a local of
    // the test, so it is destroyed before the fixture whose services and router it was given.
    std::unique_ptr<HistoryPage> open()
    {
        auto page = std::make_unique<HistoryPage>(services(), router);
        show(*page);
        settle(*page);
        return page;
    }
    // Waits until the page reports itself settled, then runs the events still queued. The
    // assertion leaves only this function: after a timeout the failure is recorded, but the test
    // goes on with the page as it is.
    static void settle(HistoryPage &page)
    {
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
        QCoreApplication::processEvents();
    }
    // The main text of each row from top to bottom, read through the model as a view would read
    // it.
    static QStringList titles(const HistoryPage &page)
    {
        QStringList shown;
        for (int row = 0; row < page.model()->rowCount(); ++row)
            shown << page.model()->index(row).data().toString();
        return shown;
    }
};

} // namespace

TEST(HistoryTexts, RowsAndSummaryReadAsTheShopSeesThem)
{
    EXPECT_EQ(orderStatusText(OrderStatus::open), QStringLiteral("Đang mở"));
    EXPECT_EQ(orderStatusText(OrderStatus::paid), QStringLiteral("Đã thanh toán"));
    EXPECT_EQ(orderStatusText(OrderStatus::voided), QStringLiteral("Đã hủy"));

    HistoryModel model;
    CafeOrder atTable = orderRow(1, 7, OrderStatus::voided, 85'000);
    atTable.channel = SalesChannel::dineIn;
    atTable.tableId = 3;
    // The app's name is stored with stray spaces on purpose; the title expected below has them
    // trimmed.
    CafeOrder delivery = orderRow(2, 8, OrderStatus::paid, 120'000);
    delivery.channel = SalesChannel::delivery;
    delivery.deliveryApp = QStringLiteral("  GrabFood ");
    model.setRows({delivery, atTable});
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("#8 · Giao: GrabFood"));
    // A table missing from the map reads "Bàn" until the labels arrive.
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("#7 · Bàn"));
    // The labels come after the rows, and the title changes without the rows being set again.
    model.setTableLabels({{3, QStringLiteral("Sân vườn 2")}});
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("#7 · Sân vườn 2"));
    EXPECT_EQ(model.index(1).data(HistoryModel::subtitleRole).toString(),
        QStringLiteral("14/12/2026 09:05 · Đã hủy"));
    EXPECT_EQ(model.index(1).data(HistoryModel::amountRole).toString(), money(85'000));

    // Both orders are counted, but only the paid one enters the sum: 120,000, without the voided
    // 85,000.
    const HistorySummary summary = HistorySummary::of(model.rows());
    EXPECT_EQ(summary.countText(), QStringLiteral("2 đơn"));
    EXPECT_EQ(summary.paidText(), QStringLiteral("Đã thanh toán: 1 đơn · ") + money(120'000));
    // With nothing paid the line still reads in full, with zero orders and a zero amount.
    EXPECT_EQ(HistorySummary::of({atTable}).paidText(),
        QStringLiteral("Đã thanh toán: 0 đơn · ") + money(0));
}

TEST(HistoryTexts, ANewListOfTheSameOrdersRepaintsOnlyTheRowsThatReadDifferently)
{
    HistoryModel model;
    model.setRows({orderRow(3, 3, OrderStatus::open, 10), orderRow(2, 2, OrderStatus::open, 20),
        orderRow(1, 1, OrderStatus::paid, 30)});
    // The spies start after the first filling, so the reset that filling may cause is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Order 2 paid; order 3 got a note, which the list does not show.
    CafeOrder noted = orderRow(3, 3, OrderStatus::open, 10);
    noted.note = QStringLiteral("Ít đá");
    model.setRows({noted, orderRow(2, 2, OrderStatus::paid, 20), orderRow(1, 1, OrderStatus::paid, 30)});
    // The same ids in the same order must not reset the model, as a reset would cost a view its
    // selection and scroll position. Of three rows only row 1 reads differently, so one change is
    // announced, for that row.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.rows().at(1).status, OrderStatus::paid);
    // The note changed without any signal, yet the stored order must be the new one.
    EXPECT_EQ(model.rows().at(0).note, QStringLiteral("Ít đá")) << "the detail reads the new values";

    // Another set of orders is shown again.
    model.setRows({orderRow(4, 4, OrderStatus::open, 40), orderRow(3, 3, OrderStatus::open, 10)});
    // Order 4 came and orders 2 and 1 went, so rows can no longer be matched one to one, and a
    // reset is expected.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(idsOf(model), (QList<qint64> {4, 3}));
    EXPECT_EQ(model.rowOf(3), 1);
    // An order no longer in the list gives -1, not the row it used to have.
    EXPECT_EQ(model.rowOf(1), -1);
}

// Three orders at 25,000 a cup: two cups paid today (50,000), one cup voided today, three cups
// paid and moved three days back (75,000). Today shows two rows with 50,000 paid; the last seven
// days show three with 125,000.
TEST_F(HistoryPageTest, AManagerFiltersByRangeAndStatusAndVoidedTotalsAreStruckThrough)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 25'000);
    const qint64 paid = openOrder(coffee, 2);
    pay(paid, PaymentMethod::cash);
    const qint64 voided = openOrder(coffee);
    voidOrder(voided, QStringLiteral("Khách đổi ý"));
    const qint64 older = openOrder(coffee, 3);
    pay(older, PaymentMethod::transfer);
    moveToDay(older, today().addDays(-3));

    auto page = open();
    ASSERT_NE(page->rangeBar(), nullptr);
    EXPECT_EQ(page->scopeNote(), nullptr);
    EXPECT_EQ(page->range().preset(), RangePreset::today);
    EXPECT_EQ(page->model()->rowCount(), 2);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2 đơn"));
    EXPECT_EQ(page->paidLabel()->text(), QStringLiteral("Đã thanh toán: 1 đơn · ") + money(50'000));

    QStringList chips;
    // The empty optional stands for the chip that shows every status. It is spelled with its full
    // type because all items of a braced list in a range-for must share one type.
    for (auto status : {std::optional<OrderStatus>(), std::optional(OrderStatus::open),
             std::optional(OrderStatus::paid), std::optional(OrderStatus::voided)})
        chips << page->statusChip(status)->text();
    EXPECT_EQ(chips, (QStringList {QStringLiteral("Tất cả"), QStringLiteral("Đang mở"),
                         QStringLiteral("Đã thanh toán"), QStringLiteral("Đã hủy")}));
    EXPECT_TRUE(page->statusChip(std::nullopt)->isChecked());

    page->rangeBar()->chip(RangePreset::last7)->click();
    settle(*page);
    EXPECT_EQ(page->model()->rowCount(), 3);
    EXPECT_EQ(page->paidLabel()->text(), QStringLiteral("Đã thanh toán: 2 đơn · ") + money(125'000));

    page->statusChip(OrderStatus::voided)->click();
    settle(*page);
    // The range is still the last seven days, so the status narrows three rows to one; the two
    // filters work together.
    ASSERT_EQ(page->model()->rowCount(), 1);
    const QModelIndex row = page->model()->index(0);
    EXPECT_EQ(row.data(HistoryModel::idRole).toLongLong(), voided);
    EXPECT_EQ(OrderStatus(row.data(HistoryModel::statusRole).toInt()), OrderStatus::voided);
    EXPECT_TRUE(row.data(HistoryModel::subtitleRole).toString().endsWith(QStringLiteral(" · Đã hủy")));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("1 đơn"));
    // The summary follows the filtered rows, not the whole range: the two paid orders are filtered
    // out and the sum drops to zero.
    EXPECT_EQ(page->paidLabel()->text(), QStringLiteral("Đã thanh toán: 0 đơn · ") + money(0));
    // Tapping the marked chip keeps it marked.
    page->statusChip(OrderStatus::voided)->click();
    EXPECT_TRUE(page->statusChip(OrderStatus::voided)->isChecked());
    // The filter stays as well, rather than falling back to all orders.
    EXPECT_EQ(page->statusFilter(), OrderStatus::voided);
}

// Three orders, of which one may show: the first is the manager's, the last is the cashier's own
// but from yesterday. Each of the two hidden ones fails just one condition, so dropping either
// check would add a row.
TEST_F(HistoryPageTest, ACashierSeesTheSentenceAndOnlyTheirOwnOrdersOfToday)
{
    signInAs(StaffRole::manager);
    const Product tea = product(QStringLiteral("Trà đào"), 30'000);
    openOrder(tea); // the manager's
    switchTo(QStringLiteral("Lan"), StaffRole::cashier);
    const qint64 mine = openOrder(tea);
    const qint64 mineYesterday = openOrder(tea);
    moveToDay(mineYesterday, today().addDays(-1));

    auto page = open();
    // The reverse of what a manager gets: no range bar to choose with, and a note that says why.
    EXPECT_EQ(page->rangeBar(), nullptr);
    ASSERT_NE(page->scopeNote(), nullptr);
    EXPECT_TRUE(page->scopeNote()->isVisible());
    EXPECT_EQ(page->scopeNote()->text(),
        QStringLiteral("Bạn chỉ xem được các đơn do chính mình tạo trong hôm nay."));
    ASSERT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(page->model()->index(0).data(HistoryModel::idRole).toLongLong(), mine);
}

TEST_F(HistoryPageTest, AnEmptyRangeShowsTheSentenceAndNoSummary)
{
    signInAs(StaffRole::owner);
    auto page = open();
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Không có đơn trong khoảng này."));
    EXPECT_FALSE(page->list()->isVisible());
    EXPECT_FALSE(page->summaryLine()->isVisible());
}

TEST_F(HistoryPageTest, TheListFollowsTheDatabaseAndKeepsDeactivatedTablesNamed)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Bạc xỉu"), 29'000);
    const qint64 garden = table(QStringLiteral("Sân vườn 5"));
    const qint64 atTable = openOrder(coffee, 1, NewOrder {.channel = SalesChannel::dineIn, .tableId = garden});
    AppDatabase &db = *services().database();
    // The table is switched off behind the page's back, before the page opens, so its name has to
    // be found among inactive tables too.
    onWorker([&db, garden] {
        db.customUpdate(QStringLiteral("UPDATE dining_tables SET is_active = 0 WHERE id = ?1"),
            {garden}, {QStringLiteral("dining_tables")});
    });

    auto page = open();
    // Waits for the title itself, since a row can show before its table's name is known.
    ASSERT_TRUE(waitFor([&] { return titles(*page) == QStringList {QStringLiteral("#1 · Sân vườn 5")}; }))
        << titles(*page).join(u'|').toStdString();

    const qint64 takeaway = openOrder(coffee);
    pay(atTable, PaymentMethod::card, std::nullopt, QStringLiteral("Visa"));
    // The new order and the payment are two separate changes, so the page may pass through a state
    // with only one of them. Waiting for both keeps the checks below from reading that state. The
    // takeaway order is not paid and adds nothing to the 29,000.
    ASSERT_TRUE(waitFor([&] {
        return page->model()->rowCount() == 2
            && page->paidLabel()->text() == QStringLiteral("Đã thanh toán: 1 đơn · ") + money(29'000);
    }));
    EXPECT_EQ(page->model()->index(0).data(HistoryModel::idRole).toLongLong(), takeaway);
    EXPECT_EQ(page->model()->index(0).data().toString(), QStringLiteral("#2 · Mang đi"));
}

TEST_F(HistoryPageTest, AScrolledListKeepsItsPlaceWhenOrdersArriveAboveIt)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 25'000);
    auto store = orders();
    onWorker([store, coffee] {
        for (int i = 0; i < 40; ++i)
            store->addItem(store->createOrder(), coffee, std::nullopt);
    });
    auto page = open();
    ASSERT_EQ(page->model()->rowCount(), 40);
    QListView *list = page->list();
    list->scrollTo(page->model()->index(20), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // The order's id is kept, not its row: with two newer orders above it, an order at row 20
    // moves to row 22.
    const qint64 topOrder = list->indexAt(QPoint(0, 0)).data(HistoryModel::idRole).toLongLong();

    openOrder(coffee);
    openOrder(coffee);
    ASSERT_TRUE(waitFor([&] { return page->model()->rowCount() == 42; }));
    // Lets the list finish its layout and scrolling before the top row is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->indexAt(QPoint(0, 0)).data(HistoryModel::idRole).toLongLong(), topOrder);
}

TEST_F(HistoryPageTest, ATapOrEnterOpensTheOrderDetail)
{
    signInAs(StaffRole::manager);
    const Product coffee = product(QStringLiteral("Cà phê"), 25'000);
    const qint64 id = openOrder(coffee);
    auto page = open();
    ASSERT_EQ(page->model()->rowCount(), 1);

    QStringList seen;
    // Runs while the dialog is open. The order is read after the dialog appears, so its lines are
    // taken only once it is there; closing the dialog then lets the test go on.
    auto readAndClose = [&seen](QDialog *dialog) {
        auto *detail = qobject_cast<OrderDetailDialog *>(dialog);
        ASSERT_NE(detail, nullptr);
        waitFor([detail] { return detail->order().has_value(); });
        seen << QString::number(detail->orderId()) + u' ' + detail->lineTexts().join(u',');
        detail->closeButton()->click();
    };
    whenDialogOpens(QStringLiteral("orderDetailDialog"), readAndClose);
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect first = page->list()->visualRect(page->model()->index(0));
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, first.center());
    whenDialogOpens(QStringLiteral("orderDetailDialog"), readAndClose);
    // Enter acts on the current row, so the list gets the focus and a current index first.
    page->list()->setFocus();
    page->list()->setCurrentIndex(page->model()->index(0));
    QTest::keyClick(page->list(), Qt::Key_Return);
    const QString expected = QString::number(id) + QStringLiteral(" 1 × Cà phê");
    EXPECT_EQ(seen, (QStringList {expected, expected}));
}
