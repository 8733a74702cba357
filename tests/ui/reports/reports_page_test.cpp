/*
 * Checks the reports page from the chart's rounding rules up to files written to disk. The fixture
 * puts orders straight into the database, opens the page and waits until it has settled; export
 * tests first install a save dialog that answers by itself and notes what it was asked. An export
 * then goes through building the file, the dialog, the write, the notice and the audit row, and
 * the tests stop or break that path at different points. Database work runs on a worker, so
 * results are awaited and not read at once.
 */
#include "admin/admin_fixture.h"

#include "data/db/app_database.h"
#include "data/repositories/inventory_repository.h"
#include "data/files/atomic_file_writer.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/write_failure.h"
#include "features/reports/report_table_view.h"
#include "features/reports/reports_page.h"
#include "features/reports/revenue_book_dialog.h"
#include "features/reports/revenue_chart.h"
#include "support/file_size_limit.h"
#include "support/job_gate.h"
#include "support/wait_for.h"
#include "keyboard_support.h"
#include "ui/async_body.h"
#include "ui/file_dialogs.h"
#include "ui/range_bar.h"
#include "ui/screenshot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Makes n days in a row. A day has one order when it has revenue and none when the revenue is 0,
// so the two figures agree.
QList<DailyRevenue> days(const QDate &first, int n, qint64 revenue = 0)
{
    QList<DailyRevenue> out;
    for (int i = 0; i < n; ++i)
        out.append({ymd(first.addDays(i)), revenue ? 1 : 0, revenue});
    return out;
}

} // namespace

TEST(RevenueChartRules, niceCeilStepsThroughOneTwoFourFiveTen)
{
    // The top of the axis is rounded up to 1, 2, 4, 5 or 10 times a power of ten: 2,500 becomes
    // 4,000 and 6,000,001 becomes 10,000,000, while 100,000 is a step already and stays. Zero and
    // negative values give 100,000, so the axis of a period without sales still has a height.
    const QList<std::pair<qint64, qint64>> cases = {{0, 100'000}, {-5, 100'000}, {1, 1},
        {3, 4}, {2'500, 4'000}, {999, 1'000}, {100'000, 100'000}, {350'000, 400'000},
        {4'100'000, 5'000'000}, {10'000'000, 10'000'000}, {6'000'001, 10'000'000}};
    for (const auto &[v, top] : cases)
        EXPECT_EQ(niceCeil(v), top) << v;
}

TEST(RevenueChartRules, fillDaysGivesEveryDayOfTheRangeOnly)
{
    const auto range = DateSelection::custom(QDate(2025, 1, 30), QDate(2025, 2, 2));
    // The 29th and 3 February lie just outside the range and are dropped, and the three days
    // without data are filled with zeros. The range crosses the end of a month, so the days have
    // to come from the calendar.
    const QList<DailyRevenue> filled = fillDays(
        {{u"2025-01-29"_s, 9, 9}, {u"2025-01-31"_s, 2, 50'000}, {u"2025-02-03"_s, 1, 1}}, range);
    const QList<DailyRevenue> expected = {{u"2025-01-30"_s, 0, 0}, {u"2025-01-31"_s, 2, 50'000},
        {u"2025-02-01"_s, 0, 0}, {u"2025-02-02"_s, 0, 0}};
    EXPECT_EQ(filled, expected);
}

TEST(RevenueChartRules, barWidthsAndLabelSteps)
{
    // Each case is the number of days, the bar width and the label step. The pairs 7 and 8, and 31
    // and 32, sit on the two sides of a change in width. A step of 4 over 31 days labels days 0 to
    // 28, which is eight labels, and a step of 46 over 365 days gives eight as well.
    const QList<std::tuple<int, int, int>> cases
        = {{1, 28, 1}, {7, 28, 1}, {8, 14, 1}, {31, 14, 4}, {32, 6, 4}, {365, 6, 46}, {9000, 6, 1000}};
    for (const auto &[n, width, step] : cases) {
        EXPECT_EQ(RevenueChart::barWidth(n), width) << n;
        EXPECT_EQ(RevenueChart::labelStep(n), step) << n;
    }
}

TEST(RevenueChartWidget, drawsBarsTooltipAndDescription)
{
    QList<DailyRevenue> week = days(QDate(2025, 3, 1), 7);
    // Only the third day gets revenue, so the top of the axis depends on this value alone.
    week[2].revenueVnd = 350'000;
    week[2].orderCount = 4;
    RevenueChart chart(week);
    chart.resize(700, RevenueChart::kHeight);
    chart.show();
    EXPECT_EQ(chart.height(), 260);
    // 350,000 rounded up by niceCeil.
    EXPECT_EQ(chart.axisTop(), 400'000);
    EXPECT_DOUBLE_EQ(chart.barRect(2).width(), 28);
    EXPECT_EQ(RevenueChart::tooltipText(week.at(2)), u"03/03/2025\n"_s + money(350'000) + u" · 4 đơn"_s);
    EXPECT_EQ(RevenueChart::tooltipText(week.at(0)), u"01/03/2025\n"_s + money(0) + u" · 0 đơn"_s);
    EXPECT_EQ(chart.seriesColor(), QColor::fromRgba(0xFF2A78D6));

    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Description), u"Biểu đồ cột doanh thu theo ngày, 7 ngày"_s);

    // Once its short animation has run, the bar stands in the series colour (a busy machine
    // may take longer than the animation's own time to draw it).
    const QRectF bar = chart.barRect(2);
    // Samples a point 10 pixels above the foot of the bar. barRect is in logical pixels while the
    // grabbed image is in device pixels, so the point is multiplied by the ratio; otherwise it
    // would miss the bar on a scaled screen.
    const auto barFoot = [&chart, &bar] {
        const QImage image = chart.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(bar.center().x() * ratio), int((bar.bottom() - 10) * ratio)));
    };
    EXPECT_TRUE(waitFor([&] { return barFoot() == chart.seriesColor(); })) << barFoot().name().toStdString();

    // Pointing at a day, or moving with the arrow keys, shows its tooltip.
    QTest::mouseMove(&chart, bar.center().toPoint());
    EXPECT_EQ(chart.highlighted(), 2);
    chart.setFocus();
    // The arrow key goes on from the day the mouse pointed at, so 2 becomes 3.
    QTest::keyClick(&chart, Qt::Key_Right);
    EXPECT_EQ(chart.highlighted(), 3);
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_EQ(chart.highlighted(), 0);

    chart.setDays(days(QDate(2025, 1, 1), 365, 1));
    // The accessible object fetched earlier describes the new days, so its text follows the data.
    EXPECT_EQ(a11y->text(QAccessible::Description), u"Biểu đồ cột doanh thu theo ngày, 365 ngày"_s);
    // Each day has a revenue of 1, which is a step by itself, so the axis ends at 1.
    EXPECT_EQ(chart.axisTop(), 1);
    EXPECT_DOUBLE_EQ(chart.barRect(0).width(), 6);
}

namespace {

// Adds to the admin fixture a way to store orders, open a settled page and replace the save
// dialog. Tests shape the next save through saveAnswering and read back what the dialog saw from
// the saved… members.
class ReportsPageTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::manager);
    }
    // The dialogs are shared by the whole program and those from saveAnswering point into this
    // fixture, so they must be put back before it is destroyed.
    void TearDown() override { setFileDialogs(FileDialogs::system()); }

    // Taken from the services' clock and not the system's, so that orders and page agree on the
    // day.
    QDate today() { return services().clock()().date(); }

    // Stores an order directly in the tables, without going through the order repository. A paid
    // one gets a payment ten minutes after it was created, in cash; with another status both
    // fields stay empty.
    void addOrder(const QDate &day, OrderStatus status, qint64 total, int hour = 10)
    {
        AppDatabase &db = *services().database();
        // Raised here, on the test's thread, and passed by value, so each order gets its own code
        // and the worker does not touch the counter.
        const qint64 code = ++code_;
        onWorker([&db, day, status, total, hour, code] {
            const QDateTime created(day, QTime(hour, 0));
            const qint64 id = db.orders().insert(OrdersCompanion::insert({
                .businessDate = ymd(day),
                .code = code,
                .status = status,
                .subtotalVnd = total,
                .totalVnd = total,
                .createdAt = created,
                .paidAt = status == OrderStatus::paid ? std::optional(created.addSecs(600)) : std::nullopt,
                .paymentMethod = status == OrderStatus::paid ? std::optional(PaymentMethod::cash) : std::nullopt,
            }));
            // One line that carries the whole total, so tables built from order lines have
            // something to show and agree with the order.
            db.orderItems().insert(OrderItemsCompanion::insert({.orderId = id,
                .productNameSnapshot = u"Cà phê sữa"_s,
                .unitPriceVnd = total,
                .quantity = 1,
                .lineTotalVnd = total}));
        });
    }

    // Returns only after the page has settled, so tests can read cards and tables at once. The
    // wait uses EXPECT because an ASSERT cannot return from a function that has a result.
    std::unique_ptr<ReportsPage> openPage()
    {
        auto page = std::make_unique<ReportsPage>(services(), router);
        show(*page);
        EXPECT_TRUE(waitFor([&] { return page->isSettled(); }));
        return page;
    }

    // Gives an empty string when the overview has no content or lacks the label, so a missing card
    // shows up as a failed comparison and not as a crash.
    static QString cardValue(const ReportsPage &page, const QString &key)
    {
        QWidget *overview = page.overviewBody()->content();
        const auto *label = overview ? overview->findChild<QLabel *>(key + u"-value"_s) : nullptr;
        return label ? label->text() : QString();
    }

    // Makes the save dialog answer `answer` and keeps what it was given. A saved file goes into
    // `folder` under the suggested name or `chosenName` (what the person typed); with `fail`
    // into a folder that does not exist; with `sizeLimit` on a disk that takes files of at
    // most that many bytes (a full disk) until the next answer.
    void saveAnswering(bool answer, bool fail = false, std::optional<QString> chosenName = {},
        std::optional<rlim_t> sizeLimit = {})
    {
        // Lifts a limit left by the previous answer before the new one is set up.
        full.reset();
        FileDialogs dialogs = FileDialogs::system();
        dialogs.pickSavePath = [this, answer, fail, chosenName, sizeLimit](QWidget *,
                                   const QStringList &extensions, const QString &name,
                                   const QString &typeLabel) -> std::optional<QString> {
            // Noted before the answer is chosen, so a cancelled dialog counts as well.
            savedName = name;
            savedExtensions = extensions;
            savedType = typeLabel;
            ++saves;
            if (!answer)
                return std::nullopt;
            // The path leads into a folder that does not exist, so the fault comes up in the write
            // and not in the dialog.
            if (fail)
                return folder.filePath(u"khong_co/"_s + name);
            // Put in place only as the dialog answers, so building the file beforehand is not held
            // to the limit.
            if (sizeLimit)
                full.emplace(*sizeLimit);
            // Runs before the path is returned, so jobs it starts are queued ahead of the write.
            if (onChosen)
                onChosen();
            return folder.filePath(chosenName.value_or(name));
        };
        // The dialog that also writes, as the system's does with the answer above.
        dialogs.saveFile = [pick = dialogs.pickSavePath](QWidget *parent, const QByteArray &bytes,
                               const QStringList &extensions, const QString &name,
                               const QString &typeLabel) {
            // Uses a copy of pickSavePath taken when the lambda was made, as the local dialogs
            // object is gone by the time this runs.
            const std::optional<QString> path = pick(parent, extensions, name, typeLabel);
            // A cancelled dialog writes nothing, and the empty path tells the caller so.
            if (path)
                writeFileAtomically(*path, bytes);
            return path;
        };
        setFileDialogs(dialogs);
    }

    // What was written under the suggested name.
    QByteArray savedBytes() const
    {
        // Looks under the suggested name only: after a save under a chosen name, or one that
        // failed, the result is empty.
        QFile file(folder.filePath(savedName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The details of the audit rows of exports, oldest first.
    QStringList exportDetails()
    {
        AppDatabase &db = *services().database();
        // Covers both kinds of export; ordering by id gives the rows in the order they were added.
        return onWorker([&db] {
            QStringList details;
            for (const auto &row : db.select(u"SELECT detail FROM audit_log WHERE action IN "
                                             "('data_exported', 'revenue_book_exported') ORDER BY id"_s)
                                       .rows)
                details << std::get<QString>(row.at(0));
            return details;
        });
    }

    QTemporaryDir folder; // where the person saves
    // While this holds a value the limit is in force. It ends with the next saveAnswering call or
    // a reset.
    std::optional<FileSizeLimit> full;
    std::function<void()> onChosen; // runs as the dialog answers, before the file is written

    // The last order code given out; addOrder raises it before use, so the first order gets 1.
    qint64 code_ = 0;
    // How often the dialog was opened, cancelled times included. saveAnswering does not reset it,
    // so a test with several rounds sets it back to 0 itself.
    int saves = 0;
        QString savedName;
    QStringList savedExtensions;
    QString savedType;
};

} // namespace

TEST_F(ReportsPageTest, showsTheLastSevenDaysWithCardsAndChart)
{
    // The two paid orders in range give 100,000 over 2 orders, an average of 50,000. The voided
    // one is counted on its own card and adds nothing to the revenue.
    addOrder(today(), OrderStatus::paid, 64'000);
    addOrder(today().addDays(-2), OrderStatus::paid, 36'000);
    addOrder(today(), OrderStatus::voided, 10'000);
    addOrder(today().addDays(-8), OrderStatus::paid, 999'000); // before the range
    const auto page = openPage();
    // Seven days with today included, so the first is six days back.
    EXPECT_EQ(page->range().firstDay(), today().addDays(-6));
    EXPECT_EQ(page->range().lastDay(), today());
    EXPECT_EQ(cardValue(*page, u"kpi-revenue"_s), money(100'000));
    EXPECT_EQ(cardValue(*page, u"kpi-count"_s), u"2"_s);
    EXPECT_EQ(cardValue(*page, u"kpi-average"_s), money(50'000));
    EXPECT_EQ(cardValue(*page, u"kpi-voided"_s), u"1"_s);
    ASSERT_NE(page->chart(), nullptr);
    EXPECT_EQ(page->chart()->days().size(), 7);
    EXPECT_EQ(page->tabBar()->count(), 5);
    EXPECT_EQ(page->tabBar()->tabText(0), u"Bán hàng && Doanh thu"_s); // "&&" shows one "&"
    EXPECT_EQ(page->tabBar()->tabText(1), u"Món && Thực đơn"_s);
    EXPECT_EQ(page->tabBar()->tabText(2), u"Bàn && Ca làm việc"_s);
    EXPECT_EQ(page->tabBar()->tabText(3), u"Thu chi"_s);
    EXPECT_EQ(page->tabBar()->tabText(4), u"Kho"_s);
    ASSERT_NE(page->periodTable(), nullptr);
    EXPECT_EQ(page->periodTable()->table().id, u"revenue_day"_s);
    EXPECT_FALSE(page->periodTable()->findChild<QLabel *>(u"reportTitle"_s));

    // The table view; the period below; both survive a change of range.
    page->modeButton(ReportsPage::DailyMode::table)->click();
    ASSERT_NE(page->dailyTable(), nullptr);
    // One row for each day, those without orders too, and no totals row, which the model would
    // count as an eighth.
    EXPECT_EQ(page->dailyTable()->tableView()->model()->rowCount(), 7);
    const QList<ReportTableView *> below = page->tablesOf(0);
    page->periodButton(Granularity::week)->click();
    EXPECT_EQ(page->periodTable()->table().id, u"revenue_week"_s);
    // Compares the widgets themselves: changing the period replaces only the period table and
    // leaves the ones below as they were.
    EXPECT_EQ(page->tablesOf(0), below);
    // Revenue by day and by month belongs to the period table, so it must not appear a second time
    // below.
    for (ReportTableView *v : below)
        EXPECT_FALSE(v->table().id == u"revenue_day"_s || v->table().id == u"revenue_month"_s);
    EXPECT_EQ(below.size(), 7);

    page->rangeBar()->chip(RangePreset::today)->click();
    ASSERT_TRUE(waitFor([&] { return page->isSettled(); }));
    // The new range brings new content, so the chosen mode and period have to be applied to it
    // again.
    EXPECT_EQ(page->dailyMode(), ReportsPage::DailyMode::table);
    EXPECT_EQ(page->granularity(), Granularity::week);
    EXPECT_EQ(page->periodTable()->table().id, u"revenue_week"_s);
    EXPECT_TRUE(page->periodButton(Granularity::week)->isChecked());
    EXPECT_EQ(page->dailyTable()->tableView()->model()->rowCount(), 1);
    // Only today's order of 64,000 is left; the one from two days ago has dropped out.
    EXPECT_EQ(cardValue(*page, u"kpi-revenue"_s), money(64'000));

    // Other tabs hold their group's tables.
    page->tabBar()->setCurrentIndex(3);
    EXPECT_FALSE(page->tablesOf(3).isEmpty());
}

// By keyboard alone at a till's size: Page Down, End and Home scroll the tab from its tab bar,
// Tab reaches every table, and the keys bring a table's last row into sight on the page.
TEST_F(ReportsPageTest, theKeysScrollThePageAndBringATablesLastRowIntoSight)
{
    // An order on each of the seven days, with amounts from 10,000 to 16,000, fills the tables
    // enough to make the tab scroll.
    for (int day = 0; day < 7; ++day)
        addOrder(today().addDays(-day), OrderStatus::paid, 10'000 + day * 1'000);
    const auto page = openPage();
    page->resize(1024, 600);
    // The scroll bar's maximum means something only once the layout has been worked out for the
    // new size.
    settleLayout(*page);
    page->activateWindow();
    // Key presses go to the widget with the focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Any table with rows would do here: it is used only to find the scroll area around it.
    QTableView *last = nullptr;
    for (ReportTableView *table : page->tablesOf(0)) {
        if (table->tableView() && table->tableView()->model()->rowCount() > 0)
            last = table->tableView();
    }
    ASSERT_NE(last, nullptr);
    QScrollArea *tab = nullptr;
    // Climbs from the table to the nearest QScrollArea. The table view scrolls too but is not a
    // QScrollArea, so the cast does not stop at a view.
    for (QWidget *w = last->parentWidget(); w && !tab; w = w->parentWidget())
        tab = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(tab, nullptr);
    QScrollBar *bar = tab->verticalScrollBar();
    // A precondition: on a tab that fits the window, the key checks below could not tell a working
    // key from a dead one.
    ASSERT_GT(bar->maximum(), 0) << "the tab fits the window: nothing to scroll";

    page->tabBar()->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0) << "Page Down on the tab bar scrolled nothing";
    pressKey(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    pressKey(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    // True when the focus is on a table inside this tab that has at least one row; an empty one
    // has no last row to look for.
    const auto onATable = [&] {
        auto *view = qobject_cast<QTableView *>(QApplication::focusWidget());
        return view && tab->widget()->isAncestorOf(view) && view->model()->rowCount() > 0;
    };
    // Bounded, so a focus chain that goes round without reaching a table ends in a failed check
    // and not in an endless loop.
    for (int step = 0; step < 120 && !onATable(); ++step)
        pressKey(Qt::Key_Tab);
    ASSERT_TRUE(onATable()) << "Tab never reached a table";
    // From here on, last is the table that Tab reached, which need not be the one found above.
    last = static_cast<QTableView *>(QApplication::focusWidget());
    // Ctrl+End takes a table view to its last cell.
    pressKey(Qt::Key_End, Qt::ControlModifier);
    const QModelIndex lastRow = last->model()->index(last->model()->rowCount() - 1, 0);
    const QRect row = last->visualRect(lastRow);
    // The row has to be in sight twice over: inside the table's own viewport and, mapped here,
    // inside the tab's. A table can scroll to its last row while that part of it is still below
    // the edge of the page.
    const QPoint centre = last->viewport()->mapTo(tab->viewport(), row.center());
    EXPECT_TRUE(last->viewport()->rect().contains(row.center()));
    EXPECT_TRUE(tab->viewport()->rect().contains(centre)) << "the last row is out of sight";
}

// The stock tab's tables hold more rows than they show, each scrolling in itself, and the tab
// scrolls below them: the page keys pressed on the tab bar or on a period chip scroll the tab a
// person sees, never a table out of sight.
TEST_F(ReportsPageTest, thePageKeysScrollTheStockTabFromItsTabsAndItsPeriodChips)
{
    const std::shared_ptr<InventoryRepository> stock = services().stores()->inventory();
    // Thirty ingredients, each with a delivery, so that the stock tables outgrow the space they
    // are given.
    onWorker([stock] {
        for (int i = 1; i <= 30; ++i) {
            const qint64 id = stock->addIngredient(u"Nguyên liệu %1"_s.arg(i), u"g"_s, 0);
            stock->receive(id, 1000, 50'000, std::nullopt, QString(), std::nullopt, QString());
        }
    });
    const auto page = openPage();
    page->resize(1024, 600);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->tabBar()->setFocus(Qt::TabFocusReason);
    // Four steps to the right lead from the first tab to the fifth, the stock tab, by keyboard
    // alone.
    for (int step = 0; step < 4; ++step)
        pressKey(Qt::Key_Right);
    ASSERT_EQ(page->currentTab(), 4);
    // Changing the tab can start a read, so the tables are used only when the page has settled and
    // they exist.
    ASSERT_TRUE(waitFor([&] { return page->isSettled() && !page->tablesOf(4).isEmpty(); }));
    settleLayout(*page);
    QScrollArea *tab = nullptr;
    for (QWidget *w = page->tablesOf(4).first()->parentWidget(); w && !tab; w = w->parentWidget())
        tab = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(tab, nullptr);
    QScrollBar *bar = tab->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tab fits the window: nothing to scroll";

    QAbstractButton *periodChip = nullptr;
    // Takes the first visible chip that Tab can reach; a hidden or mouse-only button could not
    // hold the focus for the keys below.
    for (QAbstractButton *chip : page->findChild<RangeBar *>()->findChildren<QAbstractButton *>())
        if (!periodChip && chip->isVisible() && chip->focusPolicy() & Qt::TabFocus)
            periodChip = chip;
    ASSERT_NE(periodChip, nullptr);
    // The same keys from both starting points. Each round ends with Home, so the second starts at
    // 0 again and its Page Down check still means something.
    for (QWidget *focus : {static_cast<QWidget *>(page->tabBar()), static_cast<QWidget *>(periodChip)}) {
        // Adds the class of the focused widget to a failure, which tells the two rounds apart.
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([focus] { return focus->hasFocus(); }));
        pressKey(Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0) << "Page Down scrolled nothing in sight";
        pressKey(Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        pressKey(Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(ReportsPageTest, aRangeWithoutPaidOrdersKeepsTheCards)
{
    // The range is not empty, it just has nothing paid: the voided card shows 1 while the revenue
    // is 0.
    addOrder(today(), OrderStatus::voided, 10'000);
    const auto page = openPage();
    EXPECT_EQ(cardValue(*page, u"kpi-revenue"_s), money(0));
    // With no paid orders the average is shown as 0, although there is no number of orders to
    // divide by.
    EXPECT_EQ(cardValue(*page, u"kpi-average"_s), money(0));
    EXPECT_EQ(cardValue(*page, u"kpi-voided"_s), u"1"_s);
    const auto *none = page->findChild<QLabel *>(u"reportsNoPaid"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), u"Chưa có đơn đã thanh toán trong khoảng này."_s);
    EXPECT_EQ(page->chart(), nullptr);
}

TEST_F(ReportsPageTest, aFailedReadShowsTheErrorInPlace)
{
    AppDatabase &db = *services().database();
    // Done before the page opens, so its first read already fails. The overview still loads
    // without this table while the first group does not, which shows that each part reports its
    // own state.
    onWorker([&db] { db.execute(u"DROP TABLE order_items"_s); });
    const auto page = openPage();
    EXPECT_EQ(page->overviewBody()->state(), AsyncBody::State::content);
    EXPECT_EQ(page->groupsBody(0)->state(), AsyncBody::State::error);
    EXPECT_FALSE(page->groupsBody(0)->errorText().isEmpty());
}

TEST_F(ReportsPageTest, theMenuOffersTheBookOnlyToTheOwner)
{
    const auto page = openPage();
    QStringList values;
    // Entries with an empty value are left out, so the list compared below holds only those that
    // carry an action.
    for (const auto &[value, text] : page->exportItems())
        if (!value.isEmpty())
            values.append(value);
    EXPECT_EQ(values, QStringList({u"xlsx_group"_s, u"pdf_group"_s, u"xlsx_all"_s, u"pdf_all"_s, u"xlsx"_s, u"csv"_s}));
    signInAs(StaffRole::owner);
    // The page was opened by the manager and is not rebuilt: the items are worked out at each call
    // for whoever is signed in now.
    const auto items = page->exportItems();
    EXPECT_EQ(items.size(), 8);
    EXPECT_EQ(items.last().second, u"Xuất Sổ doanh thu (S1a-HKD)"_s);
}

TEST_F(ReportsPageTest, exportsTheCurrentGroupAndSaves)
{
    addOrder(today(), OrderStatus::paid, 64'000);
    saveAnswering(true);
    const auto page = openPage();
    page->tabBar()->setCurrentIndex(3);
    page->onExport(u"pdf_group"_s);
    // Checked with no wait in between: the call itself marks the export as running and disables
    // the button, which is what shuts out a second one.
    EXPECT_TRUE(page->isExporting());
    EXPECT_FALSE(page->exportButton()->isEnabled());
    page->onExport(u"csv"_s); // ignored while one runs
    // Building a file may take long on a busy machine, hence the limit of a minute; the wait ends
    // as soon as the condition holds.
    ASSERT_TRUE(waitFor([&] { return saves == 1 && !page->isExporting(); }, 60'000));
    // The name is made of the group of the open tab and the first and last day of the range.
    EXPECT_EQ(savedName, u"korvane_bao_cao_money_%1.pdf"_s.arg(ymd(today().addDays(-6)) + u'_' + ymd(today())));
    EXPECT_EQ(savedExtensions, QStringList({u"pdf"_s}));
    EXPECT_EQ(savedType, u"PDF (.pdf)"_s);
    EXPECT_TRUE(savedBytes().startsWith("%PDF"));
    EXPECT_TRUE(waitFor([&] { return noticeOf(*page) == u"Đã xuất: "_s + savedName; }))
        << noticeOf(*page).toStdString();
    EXPECT_TRUE(page->exportButton()->isEnabled());

    page->tabBar()->setCurrentIndex(0);
    page->onExport(u"xlsx_group"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 2 && !page->isExporting(); }, 60'000));
    // The group follows the tab that is open when the export starts, so the first tab now gives
    // another name.
    EXPECT_TRUE(savedName.startsWith(u"korvane_bao_cao_sales_"_s));
    EXPECT_EQ(savedType, u"Excel (.xlsx)"_s);

    page->onExport(u"csv"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 3 && !page->isExporting(); }, 60'000));
    EXPECT_EQ(savedType, u"CSV (.csv)"_s);
    EXPECT_TRUE(savedBytes().startsWith("\xEF\xBB\xBF"));
    // Three files, three rows: the request made while the first export was running left no trace.
    EXPECT_TRUE(waitFor([&] { return auditCount(u"data_exported"_s) == 3; }));
}

TEST_F(ReportsPageTest, aCancelledSaveShowsNothingAndIsNotAudited)
{
    // The dialog answers with no path but is still counted, so the test can tell a cancelled save
    // from one that was not offered.
    saveAnswering(false);
    const auto page = openPage();
    page->onExport(u"xlsx"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 1 && !page->isExporting(); }, 60'000));
    waitFor([] { return false; }, 200); // an audit job posted after the save would land now
    EXPECT_TRUE(noticeOf(*page).isEmpty());
    EXPECT_EQ(auditCount(u"data_exported"_s), 0);
}

TEST_F(ReportsPageTest, theNoticeAndTheAuditNameTheFileAsThePersonNamedIt)
{
    addOrder(today(), OrderStatus::paid, 64'000);
    const QString stamp = ymd(today().addDays(-6)) + u'_' + ymd(today());
    struct Case
    {
        QString action;
        // Names with a space and Vietnamese letters are among the cases, as these have to come
        // through unchanged.
        QString chosen; // empty: the suggested name is kept
        QString detail;
    };
    const QList<Case> cases {
        {u"xlsx_all"_s, u"all_dec.xlsx"_s, u"Excel tất cả báo cáo "_s},
        {u"csv"_s, u"đơn tháng 12.csv"_s, u"CSV đơn hàng "_s},
        {u"pdf_all"_s, {}, u"PDF tất cả báo cáo "_s},
    };
    const auto page = openPage();
    int n = 0;
    for (const Case &c : cases) {
        // Passing no name at all, and not an empty one, makes the dialog keep the suggestion.
        saveAnswering(true, false, c.chosen.isEmpty() ? std::nullopt : std::optional(c.chosen));
        page->onExport(c.action);
        ASSERT_TRUE(waitFor([&] { return saves == 1 && noticeOf(*page).startsWith(u"Đã xuất"_s); }, 60'000));
        const QString placed = c.chosen.isEmpty() ? savedName : c.chosen;
        EXPECT_TRUE(QFile::exists(folder.filePath(placed))) << placed.toStdString();
        EXPECT_EQ(noticeOf(*page), u"Đã xuất: "_s + placed);
        // The audit row is awaited separately from the notice, and the count n + 1 makes sure that
        // the row read next is this round's.
        ASSERT_TRUE(waitFor([&] { return exportDetails().size() == n + 1; }));
        // For the second case this reads "CSV đơn hàng", the first day, an arrow, the last day and
        // then "tệp đơn tháng 12.csv".
        EXPECT_EQ(exportDetails().at(n), c.detail + ymd(today().addDays(-6)) + u" → "_s + ymd(today())
                + u", tệp "_s + placed);
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(placed, u"korvane_bao_cao_tong_hop_"_s + stamp + u".pdf"_s);
        }
        ++n;
        saves = 0;
        // Without this the next round's wait could be satisfied by the notice still showing from
        // this one.
        NoticeHost::forWindow(page.get())->hideNotice();
    }
}

TEST_F(ReportsPageTest, aFullDiskIsNamedInVietnameseForEveryKindAndLeavesNothing)
{
    addOrder(today(), OrderStatus::paid, 64'000);
    const auto page = openPage();
    // One of each file type, as each has to give the same kind of message when the disk is full.
    for (const QString &action : {u"csv"_s, u"xlsx_all"_s, u"pdf_all"_s}) {
        // With a limit of 64 bytes the write breaks off after it has begun, which is another path
        // than a file that cannot be opened.
        saveAnswering(true, false, std::nullopt, 64);
        page->onExport(action);
        ASSERT_TRUE(waitFor([&] { return saves == 1 && !noticeOf(*page).isEmpty(); }, 60'000));
        const QString notice = noticeOf(*page);
        const QString path = folder.filePath(savedName);
        // Expects the text for EFBIG, the error a write gives when it goes past the file size
        // limit.
        EXPECT_EQ(notice, writeFailureText(u"Không ghi được tệp"_s, path, qt_error_string(EFBIG)))
            << action.toStdString() << ": " << notice.toStdString();
        EXPECT_FALSE(notice.contains(u"Unknown error"_s)) << notice.toStdString();
        // Hidden files are listed as well, so a temporary file left by the broken write would be
        // found too.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << action.toStdString();
        saves = 0;
        NoticeHost::forWindow(page.get())->hideNotice();
    }
    // Lifts the limit before the audit rows are counted.
    full.reset();
    EXPECT_EQ(auditCount(u"data_exported"_s), 0);
}

// A year's file saved to a slow USB stick: the window goes on answering while the drive takes
// it (every worker of the background lane busy with the drive here), the waiting line shows,
// and the file is there, whole, once the drive is done.
TEST_F(ReportsPageTest, savingToASlowDriveLeavesTheWindowAnswering)
{
    addOrder(today(), OrderStatus::paid, 64'000);
    saveAnswering(true);
    const auto page = openPage();
    // The jobs share the gate: it outlives every one of them, and opens when the test ends.
    const JobGate drive;
    // Set after the page has loaded, so only the write has to wait. The 64 jobs are meant to
    // outnumber the workers and are queued as the dialog answers, ahead of the write.
    onChosen = [&] {
        for (int i = 0; i < 64; ++i)
            services().jobs().background(page.get(), drive.waiter(), [] {});
    };
    page->onExport(u"csv"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 1; }, 60'000));

    QTabBar *tabs = page->tabBar();
    // Wraps round to the first tab after the last, so the click always aims at a tab other than
    // the current one.
    const int next = (tabs->currentIndex() + 1) % tabs->count();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(next).center());
    // The click is handled while the write is still held back, so the UI thread is not the one
    // waiting for the drive.
    EXPECT_EQ(tabs->currentIndex(), next);
    EXPECT_TRUE(page->isExporting());
    // The path has been chosen but the write has not run, so there is neither a file nor a notice
    // that could be taken for success.
    EXPECT_FALSE(QFile::exists(folder.filePath(savedName)));
    EXPECT_TRUE(noticeOf(*page).isEmpty());

    // Lets the queued jobs finish, after which the write gets its turn.
    drive.open();
    ASSERT_TRUE(waitFor([&] { return noticeOf(*page) == u"Đã xuất: "_s + savedName; }, 60'000))
        << noticeOf(*page).toStdString();
    EXPECT_TRUE(savedBytes().startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(page->isExporting());
    EXPECT_EQ(auditCount(u"data_exported"_s), 1);
}

TEST_F(ReportsPageTest, aFailedWriteIsShownAndNeverCalledExported)
{
    saveAnswering(true, true);
    const auto page = openPage();
    page->onExport(u"csv"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 1 && !page->isExporting(); }, 60'000));
    EXPECT_TRUE(waitFor([&] {
        // The message begins with the full path, missing folder included, so a person can see
        // where the write went wrong.
        return noticeOf(*page).startsWith(u"Không ghi được tệp "_s + folder.filePath(u"khong_co/"_s));
    })) << noticeOf(*page).toStdString();
    EXPECT_FALSE(noticeOf(*page).contains(u"Đã xuất"_s));
    EXPECT_EQ(auditCount(u"data_exported"_s), 0);
}

TEST_F(ReportsPageTest, aRefusedExportShowsTheSentence)
{
    saveAnswering(true);
    const auto page = openPage();
    // Locked only after the page has loaded, so what is refused is the export and not the opening
    // of the page.
    shell.services().session().lock();
    page->onExport(u"csv"_s);
    ASSERT_TRUE(waitFor([&] { return !page->isExporting(); }, 60'000));
    EXPECT_EQ(noticeOf(*page), u"Vui lòng đăng nhập."_s);
    // The refusal comes before the dialog: nobody is asked for a place to save a file that will
    // not be made.
    EXPECT_EQ(saves, 0);
}

TEST_F(ReportsPageTest, anExportStillBuiltWhenTheScreenClosesIsStillOfferedAndRecorded)
{
    saveAnswering(true);
    auto page = openPage();
    page->onExport(u"pdf_all"_s);
    // Destroys the page while the export is still being built, so from here on neither the dialog
    // nor the audit row can depend on it.
    page.reset();
    ASSERT_TRUE(waitFor([&] { return saves == 1; }, 60'000));
    EXPECT_TRUE(waitFor([&] { return auditCount(u"data_exported"_s) == 1; }));
}

TEST_F(ReportsPageTest, theRevenueBookAsksFirst)
{
    signInAs(StaffRole::owner);
    saveAnswering(true);
    AppDatabase &db = *services().database();
    // Leaves the business location empty but fills in the address. The dialog below still counts
    // the details as complete, so the address stands in for the location.
    onWorker([&db] {
        db.customUpdate(u"UPDATE shop_profile SET tax_code = '0312', owner_name = 'Chị Mơ', "
                        u"business_location = '', address = '12 Lê Lợi'"_s,
            {}, {u"shop_profile"_s});
    });
    const auto page = openPage();
    // The profile reaches the services some time after the write. Without this wait the dialog
    // might still be shown the old details and list them as missing.
    ASSERT_TRUE(waitFor([&] {
        const auto *p = services().shopProfile();
        return p && p->value() && p->value()->taxCode == u"0312"_s;
    }));

    // "Hủy" exports nothing.
    QStringList seen;
    bool exportEnabledBeforeTick = true;
    // Queues the answer before the export starts, because onExport stays inside the modal dialog
    // and the test cannot go on until that has closed.
    const auto answer = [&](bool tick) {
        // tick is copied, since the parameter is gone when the timer fires; what is held by
        // reference belongs to the test and lives on.
        QTimer::singleShot(50, [&, tick] {
            auto *dialog = qobject_cast<RevenueBookDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen.append(dialog->findChild<QLabel *>(u"revenueBookMissing"_s) ? u"missing"_s : u"complete"_s);
            exportEnabledBeforeTick = dialog->exportButton()->isEnabled();
            if (tick) {
                // The order matters: the export button is disabled until the box is ticked, and a
                // click on a disabled button does nothing.
                dialog->acknowledgement()->click();
                dialog->exportButton()->click();
            } else {
                dialog->cancelButton()->click();
            }
        });
    };
    answer(false);
    page->onExport(u"book"_s);
    EXPECT_EQ(seen, QStringList({u"complete"_s}));
    // The variable starts as true, so false can only have come from the dialog.
    EXPECT_FALSE(exportEnabledBeforeTick);
    // Cancelling ends everything within the call, so there is nothing to wait for.
    EXPECT_FALSE(page->isExporting());
    EXPECT_EQ(auditCount(u"revenue_book_exported"_s), 0);

    answer(true);
    page->onExport(u"book"_s);
    ASSERT_TRUE(waitFor([&] { return saves == 1 && !page->isExporting(); }, 60'000));
    EXPECT_TRUE(savedName.startsWith(u"korvane_so_doanh_thu_S1a_"_s));
    EXPECT_TRUE(waitFor([&] { return auditCount(u"revenue_book_exported"_s) == 1; }));
}

TEST(RevenueBookDialogTest, namesWhatIsMissingAndWaitsForTheTick)
{
    RevenueBookDialog dialog(nullptr, {u"Mã số thuế"_s, u"Địa điểm kinh doanh"_s}, u"01/03/2025 – 07/03/2025"_s);
    const auto *missing = dialog.findChild<QLabel *>(u"revenueBookMissing"_s);
    ASSERT_NE(missing, nullptr);
    // Missing details do not forbid the export: they are named, and the tick alone decides whether
    // the button works.
    EXPECT_EQ(missing->text(), u"Chưa điền: Mã số thuế, Địa điểm kinh doanh. Các mục này sẽ để dấu chấm "
                               u"trong sổ (điền ở Cài đặt → Thông tin quán)."_s);
    EXPECT_FALSE(dialog.acknowledgement()->isChecked());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    dialog.acknowledgement()->setChecked(true);
    EXPECT_TRUE(dialog.exportButton()->isEnabled());
    // Taking the tick away disables the button again, so it follows the box and does not just
    // unlock once.
    dialog.acknowledgement()->setChecked(false);
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
}

TEST_F(ReportsPageTest, screenshotsAtTheTwoSizes)
{
    // Gives between one and four orders a day, 16 in all, so the bars differ in height. With d = 3
    // and k = 3, for example, the total is 45,000 + 51,000 + 27,000 = 123,000, at 11 o'clock.
    for (int d = 0; d < 7; ++d)
        for (int k = 0; k <= d % 4; ++k)
            addOrder(today().addDays(-d), OrderStatus::paid, 45'000 + 17'000 * k + 9'000 * d, 8 + k);
    addOrder(today(), OrderStatus::voided, 30'000);
    const auto page = openPage();
    // Waits a little longer than the chart's animation, so the pictures show bars at their full
    // height.
    QTest::qWait(RevenueChart::kAnimationMs + 100);
    // Without the variable the pictures go to the system's temporary folder, and each one is
    // removed below after it has been read back.
    const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
        ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
        : QDir::tempPath();
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        page->resize(size);
        // Lets the resize and its layout take effect before the picture is taken.
        QCoreApplication::processEvents();
        const QString file = QDir(dir).filePath(u"reports-%1x%2.png"_s.arg(size.width()).arg(size.height()));
        ASSERT_TRUE(saveScreenshot(page.get(), file));
        EXPECT_FALSE(QImage(file).isNull());
        if (!qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR"))
            QFile::remove(file);
    }
    page->setDailyMode(ReportsPage::DailyMode::table);
    page->tabBar()->setCurrentIndex(2);
    page->resize(1024, 600);
    QCoreApplication::processEvents();
    // The picture of this tab is only for people to look at, so it is taken only when a folder has
    // been named to keep it.
    if (qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR"))
        saveScreenshot(page.get(), QDir(dir).filePath(u"reports-tab3-1024x600.png"_s));
}
