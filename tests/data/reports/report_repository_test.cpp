/*
 * Checks the report reads against a real SQLite file. The fixture writes orders, vouchers, shifts
 * and stock through the application's own tables and stores, then a test loads a range as a
 * ReportInput or as finished groups and compares the result with literal figures or with what the
 * sqlite3 program computes from the same file. A trace hook records the statements SQLite starts,
 * which lets tests limit how many run and inspect their plans. Stock tests move the shared fake
 * clock before each write, because the business date of a movement comes from it unless a receipt
 * is dated explicitly.
 */
#include "data/reports/report_repository.h"

#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/reports/inventory_report.h"
#include "data/reports/report_groups.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/shift_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "report_fixture.h"
#include "support/fake_clock.h"
#include "support/query_plan.h"
#include "support/refusal.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace reportfx;

namespace {

// A shop database on a real file whose statements are counted as SQLite starts them.
class ReportStoreTest : public ::testing::Test
{
protected:
    // The hook is set while the executor is still owned here, since it is moved into the database
    // right after. It therefore also counts the set-up statements, and a test has to reset the
    // counter or the list before the call it measures. The categories are inserted against their
    // sort order (coffee 1, tea 0), so a read that sorted by id would be noticed. Table 2 is
    // inactive so that the label list and the active list differ.
    ReportStoreTest()
    {
        auto executor = std::make_unique<SqliteExecutor>(dir.filePath(u"shop.sqlite"_s));
        executor->setTraceHook([this](const QString &sql) {
            ++statements;
            traced.append(sql);
        });
        db = std::make_unique<AppDatabase>(std::move(executor));
        session.signIn(manager);
        coffee = addCategory(u"Cà phê"_s, 1);
        tea = addCategory(u"Trà"_s, 0);
        latte = addProduct(coffee, u"Cà phê sữa"_s, 29'000, 1);
        peach = addProduct(tea, u"Trà đào"_s, 35'000, 0);
        table1 = db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
        table2 = db->diningTables().insert(
            DiningTablesCompanion::insert({.label = u"Bàn 2"_s, .isActive = false}));
    }

    qint64 addCategory(const QString &name, qint64 sort)
    {
        return db->categories().insert(
            CategoriesCompanion::insert({.name = name, .sortOrder = sort}));
    }
    qint64 addProduct(qint64 category, const QString &name, qint64 price, qint64 sort)
    {
        return db->products().insert(ProductsCompanion::insert(
            {.categoryId = category, .name = name, .priceVnd = price, .sortOrder = sort}));
    }
    // An order of `date` created at `hour`:00 local time.
    qint64 addOrder(const QString &date, OrderStatus status, qint64 total,
        std::optional<PaymentMethod> method = PaymentMethod::cash, int hour = 10,
        std::optional<qint64> shift = std::nullopt, qint64 subtotal = -1)
    {
        // The hour is padded to two digits because at() parses a fixed pattern: 9 becomes
        // 09:00:00.
        const QDateTime created = at(date + u" %1:00:00"_s.arg(hour, 2, 10, QChar(u'0')));
        // Payment time and method are stored for paid orders only, whatever method the caller
        // passes, and payment falls ten minutes after creation. A negative subtotal means the same
        // as the total. The code counter goes up with each order, so codes never repeat within a
        // test.
        return db->orders().insert(OrdersCompanion::insert({
            .businessDate = date,
            .code = ++code,
            .status = status,
            .subtotalVnd = subtotal < 0 ? total : subtotal,
            .totalVnd = total,
            .createdAt = created,
            .paidAt = status == OrderStatus::paid ? std::optional(created.addSecs(600))
                                                  : std::nullopt,
            .paymentMethod = status == OrderStatus::paid ? method : std::nullopt,
            .shiftId = shift,
        }));
    }
    void addLine(qint64 order, std::optional<qint64> product, const QString &name, qint64 qty,
        qint64 total)
    {
        // The unit price comes from an integer division, for example 58,000 / 2 = 29,000, so `qty`
        // must not be zero.
        db->orderItems().insert(OrderItemsCompanion::insert({.orderId = order,
            .productId = product,
            .productNameSnapshot = name,
            .unitPriceVnd = total / qty,
            .quantity = qty,
            .lineTotalVnd = total}));
    }
    qint64 addMoneyCategory(const QString &name, MoneyKind kind)
    {
        return db->moneyCategories().insert(
            MoneyCategoriesCompanion::insert({.name = name, .kind = kind}));
    }
    qint64 addVoucher(MoneyKind kind, qint64 amount, qint64 category, MoneySource source,
        const QString &date, bool voided = false)
    {
        // A voided voucher keeps its row and amount and differs only in having a void time, so
        // each read has to leave it out by itself.
        return db->moneyEntries().insert(MoneyEntriesCompanion::insert({.kind = kind,
            .amountVnd = amount,
            .categoryId = category,
            .source = source,
            .businessDate = date,
            .createdAt = at(date + u" 08:00:00"_s),
            .voidedAt = voided ? std::optional(at(date + u" 09:00:00"_s)) : std::nullopt}));
    }
    void setSetting(const QString &key, const QString &value)
    {
        // Inserts or overwrites, because a test may set the same key twice, as the money test does
        // with the book's start date.
        db->appSettings().insertOnConflictUpdate(AppSettingsCompanion::insert({key, value}));
    }

    ReportRepository screen()
    {
        // Reads made through this repository are checked against whoever is signed in to the
        // session when they run.
        return ReportRepository(StoreContext(*db, clock.clock(), session.actorFn()));
    }
    ReportRepository exportReads()
    {
        // The internal context carries no actor, so these reads work whoever is signed in, or
        // nobody.
        return ReportRepository(StoreContext::internal(*db, clock.clock()));
    }

    // Rows of a query run by the sqlite3 program on the same file, cells split on "|".
    QList<QStringList> oracle(const QString &sql)
    {
        // Needs the sqlite3 program on the search path. It opens the file read-only, so it cannot
        // disturb the data under test, and it sees only what has been committed. Its answer does
        // not pass through the application's own SQL or mapping, which is what makes it an
        // independent reference.
        QProcess p;
        p.start(u"sqlite3"_s, {u"-readonly"_s, dir.filePath(u"shop.sqlite"_s), sql});
        EXPECT_TRUE(p.waitForFinished(30'000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QList<QStringList> rows;
        // Cells are cut at each "|", so a queried text must not contain that character or a line
        // break. Empty output lines are dropped, which means that a query whose single cell is
        // NULL gives no row at all.
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            if (!line.isEmpty())
                rows.append(line.split(u'|'));
        }
        return rows;
    }

    // Declared before the database on purpose: members are destroyed in reverse order, so the file
    // is closed before its directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int statements = 0;
    QStringList traced; // every statement's text, as SQLite starts it
    TestSession session;
    FakeClock clock;
    // The manager may view reports and the cashier may not; the permission test relies on this
    // pair.
    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    qint64 code = 0;
    qint64 coffee = 0, tea = 0, latte = 0, peach = 0, table1 = 0, table2 = 0;
};

} // namespace

TEST_F(ReportStoreTest, AggregatesCountPaidOrdersOnlyAndRoundAveragesHalfUp)
{
    addOrder(u"2025-03-05"_s, OrderStatus::paid, 12'500);
    addOrder(u"2025-03-05"_s, OrderStatus::paid, 12'501, PaymentMethod::transfer);
    // Paid but without a method: it counts in the summary and the daily revenue and is missing
    // from the split by method, which therefore adds up to 25,001 and not 32,001.
    addOrder(u"2025-03-06"_s, OrderStatus::paid, 7'000, std::nullopt);
    addOrder(u"2025-03-06"_s, OrderStatus::voided, 99'000);
    addOrder(u"2025-03-06"_s, OrderStatus::open, 88'000);
    addOrder(u"2025-03-07"_s, OrderStatus::paid, 1'000'000); // outside the range

    const ReportRepository reports = screen();
    const ReportSummary s = reports.summary(u"2025-03-05"_s, u"2025-03-06"_s);
    EXPECT_EQ(s, (ReportSummary {3, 32'001, 1}));
    // 32,001 / 3 is exactly 10,667. The two literal summaries below test the rounding: 25,001 / 2
    // = 12,500.5 goes up to 12,501, and 100,000 / 3 = 33,333.3 goes down.
    EXPECT_EQ(s.averageVnd(), 10'667);
    EXPECT_EQ((ReportSummary {2, 25'001, 0}).averageVnd(), 12'501);
    EXPECT_EQ((ReportSummary {3, 100'000, 0}).averageVnd(), 33'333);
    EXPECT_EQ(reports.dailyRevenue(u"2025-03-05"_s, u"2025-03-06"_s),
        (QList<DailyRevenue> {{u"2025-03-05"_s, 2, 25'001}, {u"2025-03-06"_s, 1, 7'000}}));
    EXPECT_EQ(reports.revenueByMethod(u"2025-03-05"_s, u"2025-03-06"_s),
        (QMap<PaymentMethod, qint64> {{PaymentMethod::cash, 12'500},
            {PaymentMethod::transfer, 12'501}}));

    EXPECT_EQ(reports.summary(u"2025-04-01"_s, u"2025-04-30"_s), (ReportSummary {}));
    // No orders must give an average of 0 and no division by zero.
    EXPECT_EQ(reports.summary(u"2025-04-01"_s, u"2025-04-30"_s).averageVnd(), 0);
    EXPECT_TRUE(reports.dailyRevenue(u"2025-04-01"_s, u"2025-04-30"_s).isEmpty());
    EXPECT_TRUE(reports.topProducts(u"2025-04-01"_s, u"2025-04-30"_s).isEmpty());
    EXPECT_TRUE(reports.revenueByMethod(u"2025-04-01"_s, u"2025-04-30"_s).isEmpty());
}

TEST_F(ReportStoreTest, LinesCarryTheNameSnapshotAndTheCurrentCategory)
{
    const qint64 a = addOrder(u"2025-03-05"_s, OrderStatus::paid, 87'000);
    addLine(a, latte, u"Cà phê"_s, 2, 58'000); // sold before the rename
    addLine(a, latte, u"Cà phê sữa"_s, 1, 29'000);
    addLine(a, std::nullopt, u"Bánh"_s, 3, 30'000);
    const qint64 v = addOrder(u"2025-03-05"_s, OrderStatus::voided, 35'000);
    // Five units are more than any paid line has, so the peach tea would lead the product ranking
    // if voided or open orders were counted.
    addLine(v, peach, u"Trà đào"_s, 5, 175'000);
    const qint64 o = addOrder(u"2025-03-05"_s, OrderStatus::open, 35'000);
    addLine(o, peach, u"Trà đào"_s, 5, 175'000);

    const ReportRepository reports = screen();
    // Grouped by the name at the time of sale and ranked by quantity: 3, 2, then 1. The limit of 2
    // cuts off the single latte under its new name, although it is the same product as the second
    // row.
    EXPECT_EQ(reports.topProducts(u"2025-03-05"_s, u"2025-03-05"_s, 2),
        (QList<TopProduct> {{u"Bánh"_s, 3, 30'000}, {u"Cà phê"_s, 2, 58'000}}));
    const ReportInput in = reports.loadInput(u"2025-03-05"_s, u"2025-03-05"_s);
    ASSERT_EQ(in.items.size(), 3);
    EXPECT_EQ(in.items.at(0).name, u"Cà phê"_s);
    EXPECT_EQ(in.items.at(0).category, u"Cà phê"_s);
    // A line without a product keeps its name but has no category, because the category is looked
    // up through the product and is not stored on the line.
    EXPECT_EQ(in.items.at(2).productId, std::nullopt);
    EXPECT_EQ(in.items.at(2).category, std::nullopt);
    // Active products by category order, then product order: tea's category sorts first.
    ASSERT_EQ(in.products.size(), 2);
    EXPECT_EQ(in.products.at(0).name, u"Trà đào"_s);
    EXPECT_EQ(in.products.at(1).category, u"Cà phê"_s);
    // Labels cover both tables, so that old orders of an inactive table can still be named; only
    // table 1 is listed as active.
    EXPECT_EQ(in.tableLabels.size(), 2);
    EXPECT_EQ(in.activeTableIds, QList<qint64> {table1});
}

TEST_F(ReportStoreTest, PaidAndVoidedOrdersByCreationThenId)
{
    // Inserted out of time order, so sorting by id would put this order first. The two at 09:00
    // tie on creation and must then follow their ids. The open order belongs to neither list.
    const qint64 late = addOrder(u"2025-03-05"_s, OrderStatus::paid, 1'000, PaymentMethod::cash, 15);
    const qint64 early = addOrder(u"2025-03-05"_s, OrderStatus::paid, 1'000, PaymentMethod::cash, 9);
    const qint64 tie = addOrder(u"2025-03-05"_s, OrderStatus::paid, 1'000, PaymentMethod::cash, 9);
    const qint64 voided = addOrder(u"2025-03-05"_s, OrderStatus::voided, 1'000);
    addOrder(u"2025-03-05"_s, OrderStatus::open, 1'000);
    const ReportInput in = screen().loadInput(u"2025-03-05"_s, u"2025-03-05"_s);
    QList<qint64> ids;
    for (const CafeOrder &o : in.paid)
        ids.append(o.id);
    EXPECT_EQ(ids, (QList<qint64> {early, tie, late}));
    ASSERT_EQ(in.voided.size(), 1);
    EXPECT_EQ(in.voided.first().id, voided);
}

TEST_F(ReportStoreTest, ShiftSummariesEqualTheShiftStoresList)
{
    const auto openShift = [&](const QString &when, std::optional<QString> closed) {
        return db->shifts().insert(ShiftsCompanion::insert({.openedAt = at(when),
            .openingCashVnd = 100'000,
            .closedAt = closed ? std::optional(at(*closed)) : std::nullopt}));
    };
    // It closes inside the range but opened the day before, and must be left out: a shift belongs
    // to a range by its opening time.
    const qint64 before = openShift(u"2025-03-04 18:00:00"_s, u"2025-03-05 02:00:00"_s);
    const qint64 first = openShift(u"2025-03-05 06:00:00"_s, u"2025-03-05 14:00:00"_s);
    const qint64 last = openShift(u"2025-03-06 14:00:00"_s, std::nullopt);
    addOrder(u"2025-03-04"_s, OrderStatus::paid, 5'000, PaymentMethod::cash, 23, before);
    addOrder(u"2025-03-05"_s, OrderStatus::paid, 6'000, PaymentMethod::card, 7, first);
    addOrder(u"2025-03-05"_s, OrderStatus::voided, 7'000, PaymentMethod::cash, 8, first);
    // This open order and the next carry no shift id. Each must still appear in the shift that was
    // running when it was created: 09:00 lies within 06:00 to 14:00, and 15:00 lies after the last
    // shift opened at 14:00.
    addOrder(u"2025-03-05"_s, OrderStatus::open, 8'000, PaymentMethod::cash, 9);
    addOrder(u"2025-03-06"_s, OrderStatus::open, 9'000, PaymentMethod::cash, 15);
    // Paid after midnight on the next business date, still in the shift of the range.
    addOrder(u"2025-03-07"_s, OrderStatus::paid, 10'000, PaymentMethod::cash, 1, last);

    const ReportInput in = screen().loadInput(u"2025-03-05"_s, u"2025-03-06"_s);
    const ShiftRepository shifts(StoreContext(*db, clock.clock(), session.actorFn()));
    // The report loads shifts in its own way, so it is held to the list of the shift store, order
    // included. The newest shift comes first.
    EXPECT_EQ(in.shifts, shifts.list(u"2025-03-05"_s, u"2025-03-06"_s));
    ASSERT_EQ(in.shifts.size(), 2);
    EXPECT_EQ(in.shifts.at(0).shift.id, last);
    EXPECT_EQ(in.shifts.at(0).paidOrders.size(), 1);
    EXPECT_EQ(in.shifts.at(0).openOrders.size(), 1);
    EXPECT_EQ(in.shifts.at(1).voidedOrders.size(), 1);
    EXPECT_EQ(in.shifts.at(1).openOrders.size(), 1);
    EXPECT_TRUE(screen().loadInput(u"2025-02-01"_s, u"2025-02-01"_s).shifts.isEmpty());
}

TEST_F(ReportStoreTest, MoneyInputReadsThePreviousPeriodAndTheBookStart)
{
    const qint64 ingredients = addMoneyCategory(u"Nguyên liệu"_s, MoneyKind::expense);
    // A second category of the same name. The previous period's expenses are keyed by name, so the
    // two must merge: 10,000 + 20,000 = 30,000.
    const qint64 twin = addMoneyCategory(u"Nguyên liệu"_s, MoneyKind::expense);
    const qint64 gone = addMoneyCategory(u"Cũ"_s, MoneyKind::expense);
    const qint64 other = addMoneyCategory(u"Thu khác"_s, MoneyKind::income);
    // Previous period of 2025-03-01 … 2025-03-31 is 2025-01-29 … 2025-02-28.
    addVoucher(MoneyKind::expense, 10'000, ingredients, MoneySource::cash, u"2025-01-29"_s);
    addVoucher(MoneyKind::expense, 20'000, twin, MoneySource::bank, u"2025-02-28"_s);
    addVoucher(MoneyKind::expense, 5'000, gone, MoneySource::cash, u"2025-02-10"_s);
    addVoucher(MoneyKind::expense, 70'000, ingredients, MoneySource::cash, u"2025-02-11"_s, true);
    addVoucher(MoneyKind::income, 3'000, other, MoneySource::ewallet, u"2025-02-12"_s);
    // One day before the previous period starts. It is missing from the previous expenses but
    // still lowers the balance before the range, since the book starts on 2025-01-01.
    addVoucher(MoneyKind::expense, 1'000, ingredients, MoneySource::cash, u"2025-01-28"_s);
    addOrder(u"2025-02-01"_s, OrderStatus::paid, 40'000, PaymentMethod::card);
    // Counts in the previous revenue, 40,000 + 2,000 = 42,000, but appears in none of the three
    // money sources, so netBefore does not contain it.
    addOrder(u"2025-02-02"_s, OrderStatus::paid, 2'000, PaymentMethod::other);
    addOrder(u"2025-01-10"_s, OrderStatus::paid, 50'000, PaymentMethod::cash);
    const qint64 inRange
        = addVoucher(MoneyKind::expense, 9'000, ingredients, MoneySource::cash, u"2025-03-02"_s);
    // Written after the voucher of 2 March but dated 1 March, so the entries come out right only
    // when sorted by date and not by id.
    const qint64 voidedInRange = addVoucher(
        MoneyKind::expense, 8'000, ingredients, MoneySource::cash, u"2025-03-01"_s, true);
    // The deleted category's vouchers stay; its name is gone.
    db->execute(u"PRAGMA foreign_keys = OFF"_s);
    // The voucher still refers to this category, so the delete is possible only while foreign keys
    // are off. They are switched on again at once, so that later writes are checked as usual.
    db->execute(u"DELETE FROM money_categories WHERE id = ?1"_s, {gone});
    db->execute(u"PRAGMA foreign_keys = ON"_s);
    setSetting(u"money_open_cash"_s, u"1000000"_s);
    // Not a whole number, so it must read as 0; taking the leading 12 would be wrong. The e-wallet
    // amount is not set at all and also gives 0.
    setSetting(u"money_open_bank"_s, u"12abc"_s);
    setSetting(u"money_open_date"_s, u"2025-01-01"_s);

    const MoneyInput m = screen().loadInput(u"2025-03-01"_s, u"2025-03-31"_s).money;
    // The previous period has the length of the range and ends the day before it: 31 days back
    // from 2025-02-28 is 3 days of January plus 28 of February.
    EXPECT_EQ(m.prevFrom, u"2025-01-29"_s);
    EXPECT_EQ(m.prevTo, u"2025-02-28"_s);
    EXPECT_EQ(m.prevRevenue, 42'000);
    EXPECT_EQ(m.prevIncome, 3'000);
    EXPECT_EQ(m.prevExpenseByCategory,
        (QMap<QString, qint64> {{u"Nguyên liệu"_s, 30'000}, {u"Danh mục đã xóa"_s, 5'000}}));
    EXPECT_EQ(m.opening, (OpeningBalances {1'000'000, 0, 0, u"2025-01-01"_s}));
    // 2025-01-01 … 2025-02-28: cash 50,000 − 1,000 − 10,000 − 5,000; bank 40,000 − 20,000.
    EXPECT_EQ(m.netBefore,
        (QMap<MoneySource, qint64> {{MoneySource::cash, 34'000}, {MoneySource::bank, 20'000},
            {MoneySource::ewallet, 3'000}}));
    ASSERT_EQ(m.entries.size(), 2);
    EXPECT_EQ(m.entries.at(0).id, voidedInRange); // by date, voided included
    EXPECT_EQ(m.entries.at(1).id, inRange);
    // Two expense categories and one income category remain; the deleted one has no name left.
    EXPECT_EQ(m.categoryNames.size(), 3);

    // One-day ranges; a start date on or after `from` gives no flow before the range.
    setSetting(u"money_open_date"_s, u"2025-03-05"_s);
    const MoneyInput day = screen().loadInput(u"2025-03-05"_s, u"2025-03-05"_s).money;
    EXPECT_EQ(day.prevFrom, u"2025-03-04"_s);
    EXPECT_EQ(day.prevTo, u"2025-03-04"_s);
    EXPECT_TRUE(day.netBefore.isEmpty());
}

TEST_F(ReportStoreTest, ScreenReadsNeedViewReportsAndExportReadsNeedNobody)
{
    const QString refused = u"Bạn không có quyền thực hiện thao tác này."_s;
    session.signIn(cashier);
    const ReportRepository reports = screen();
    // One entry for each public read used here. A new read of the repository needs its own entry,
    // or its permission check goes untested.
    const QList<std::function<void()>> reads {
        [&] { reports.summary(u"2025-03-01"_s, u"2025-03-01"_s); },
        [&] { reports.dailyRevenue(u"2025-03-01"_s, u"2025-03-01"_s); },
        [&] { reports.topProducts(u"2025-03-01"_s, u"2025-03-01"_s); },
        [&] { reports.revenueByMethod(u"2025-03-01"_s, u"2025-03-01"_s); },
        [&] { reports.loadInput(u"2025-03-01"_s, u"2025-03-01"_s); },
        [&] { reports.groups(u"2025-03-01"_s, u"2025-03-01"_s); },
    };
    for (const auto &read : reads) {
        // The counter is reset for each read, so a single statement started before the refusal is
        // enough to fail.
        statements = 0;
        EXPECT_EQ(refusalOf(read), refused);
        EXPECT_EQ(statements, 0); // refused before anything is read
    }
    session.signOut();
    // The repository was built while the cashier was signed in, yet it now asks for a sign-in. The
    // actor is looked up at each read and not kept from construction.
    EXPECT_EQ(refusalOf(reads.last()), u"Vui lòng đăng nhập."_s);
    // A people context without any actor function fails closed as well.
    const ReportRepository unwired(StoreContext(*db, clock.clock(), ActorFn {}));
    EXPECT_EQ(refusalOf([&] { unwired.summary(u"2025-03-01"_s, u"2025-03-01"_s); }),
        u"Vui lòng đăng nhập."_s);
    EXPECT_EQ(exportReads().groups(u"2025-03-01"_s, u"2025-03-01"_s).size(), 5);
}

TEST_F(ReportStoreTest, StatementsDoNotGrowWithOrdersAndTheBuildersRunNone)
{
    // Both start dates lie before the ranges, so the small and the large load have an opening
    // stock and an opening balance to work out and are comparable.
    setSetting(u"inventory_start"_s, u"2025-01-01"_s);
    setSetting(u"money_open_date"_s, u"2025-01-01"_s);
    const qint64 milk = db->ingredients().insert(IngredientsCompanion::insert(
        {.name = u"Sữa"_s, .unit = u"ml"_s, .createdAt = at(u"2025-01-01 08:00:00"_s)}));
    const auto addCount = [&](const QString &date) {
        // Each count has a line of its own, so reading the lines count by count would add a
        // statement for each day.
        const qint64 id = db->stockCounts().insert(StockCountsCompanion::insert(
            {.countedAt = at(date + u" 20:00:00"_s), .businessDate = date}));
        db->stockCountLines().insert(StockCountLinesCompanion::insert(
            {.countId = id, .ingredientId = milk, .systemQty = 1, .countedQty = 1, .diffQty = 0}));
    };
    const auto addDay = [&](const QString &date, int orders) {
        const qint64 shift = db->shifts().insert(
            ShiftsCompanion::insert({.openedAt = at(date + u" 06:00:00"_s)}));
        for (int i = 0; i < orders; ++i) {
            const qint64 o = addOrder(date, OrderStatus::paid, 10'000, PaymentMethod::cash, 10,
                shift);
            addLine(o, latte, u"Cà phê sữa"_s, 1, 10'000);
        }
        addCount(date);
    };
    addDay(u"2025-03-01"_s, 1);
    statements = 0;
    screen().loadInput(u"2025-03-01"_s, u"2025-03-01"_s);
    // One day with one order, one shift and one count sets the number of statements that the full
    // month has to match.
    const int small = statements;

    for (int d = 2; d <= 28; ++d)
        addDay(u"2025-03-%1"_s.arg(d, 2, 10, QChar(u'0')), 20);
    statements = 0;
    const ReportInput in = screen().loadInput(u"2025-03-01"_s, u"2025-03-31"_s);
    EXPECT_EQ(statements, small);
    // One order on the first day plus 20 on each of the other 27 days: 541. The size checks make
    // sure that the equal number of statements was not reached by reading less.
    EXPECT_EQ(in.paid.size(), 1 + 27 * 20);
    EXPECT_EQ(in.shifts.size(), 28);
    EXPECT_EQ(in.inventory.counts.size(), 28);

    statements = 0;
    const QList<ReportGroup> groups = allGroups(in);
    // The builders must work from the loaded input alone; a single query started while the tables
    // are built fails here.
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(groups.size(), 5);
}

TEST_F(ReportStoreTest, EmptyRangeYieldsFiveGroupsWithAllThirtySixTables)
{
    // The label set is stored as JSON in the settings and must reach the group titles through the
    // repository, without the caller passing it.
    setSetting(u"labels_json"_s, LabelSet::fromTemplate(u"salon"_s).toJson());
    const QList<ReportGroup> groups = exportReads().groups(u"2025-03-01"_s, u"2025-03-07"_s);
    QStringList ids, tableIds;
    int tables = 0;
    for (const ReportGroup &g : groups) {
        ids.append(g.id);
        for (const ReportTable &t : g.tables) {
            tableIds.append(t.id);
            ++tables;
        }
    }
    EXPECT_EQ(ids,
        (QStringList {u"sales"_s, u"menu"_s, u"operations"_s, u"money"_s, u"inventory"_s}));
    EXPECT_EQ(tables, 36);
    // Table ids must differ across all groups and not just within one; a set as large as the list
    // proves it.
    EXPECT_EQ(QSet<QString>(tableIds.begin(), tableIds.end()).size(), 36);
    EXPECT_EQ(groups.at(1).title, u"Dịch vụ"_s);
    EXPECT_EQ(groups.at(2).title, u"Ghế / phòng & Ca làm việc"_s);
    // Products still list as unsold; everything else shows its empty text.
    EXPECT_FALSE(groups.at(1).table(u"slow"_s)->isEmpty());
}

TEST_F(ReportStoreTest, CellsAgreeWithTheSqliteProgramOnTheSameFile)
{
    const qint64 cash = addMoneyCategory(u"Điện nước"_s, MoneyKind::expense);
    const qint64 income = addMoneyCategory(u"Thu khác"_s, MoneyKind::income);
    const QList<PaymentMethod> methods {PaymentMethod::cash, PaymentMethod::transfer,
        PaymentMethod::card, PaymentMethod::ewallet, PaymentMethod::other};
    // Nine days are written and days 2 to 8 are read, so rows lie on both sides of the range. The
    // totals vary by a fixed rule, for d = 1 and i = 0: 10,000 + 1,000 × (7 % 11) = 17,000, which
    // keeps the data the same in each run.
    for (int d = 1; d <= 9; ++d) {
        const QString date = u"2025-03-%1"_s.arg(d, 2, 10, QChar(u'0'));
        for (int i = 0; i < d + 2; ++i) {
            const qint64 total = 10'000 + 1'000 * ((d * 7 + i * 3) % 11);
            // The subtotal is 0, 500 or 1,000 above the total, so a table that summed the wrong
            // one of the two would not match the program's sums.
            const qint64 o = addOrder(date, OrderStatus::paid, total, methods.at((d + i) % 5),
                8 + (i % 12), std::nullopt, total + (i % 3) * 500);
            addLine(o, (i % 2) ? latte : peach, (i % 2) ? u"Cà phê sữa"_s : u"Trà đào"_s, 1,
                total);
        }
        addVoucher(MoneyKind::expense, 3'000 * d, cash, MoneySource((d) % 3), date);
        addVoucher(MoneyKind::income, 1'000 * d, income, MoneySource((d + 1) % 3), date, d == 4);
    }
    const QList<ReportGroup> groups = exportReads().groups(u"2025-03-02"_s, u"2025-03-08"_s);
    // Returns a copy. A group that is not found gives a table without rows, which the row counts
    // compared below turn into a failure.
    const auto table = [&](const QString &group, const QString &id) {
        for (const ReportGroup &g : groups) {
            if (g.id == group)
                return *g.table(id);
        }
        return ReportTable {};
    };

    const ReportTable days = table(u"sales"_s, u"revenue_day"_s);
    const auto byDay = oracle(u"SELECT strftime('%d/%m/%Y', business_date), COUNT(*), "
                              u"SUM(total_vnd) FROM orders WHERE status = 1 AND business_date "
                              u"BETWEEN '2025-03-02' AND '2025-03-08' GROUP BY business_date "
                              u"ORDER BY business_date"_s);
    ASSERT_EQ(days.rows.size(), byDay.size());
    for (qsizetype i = 0; i < byDay.size(); ++i)
        EXPECT_EQ(rowTexts(days, i).mid(0, 3),
            (QStringList {byDay[i][0], byDay[i][1], money(byDay[i][2].toLongLong())}));

    const ReportTable channel = table(u"sales"_s, u"payment"_s);
    const auto byMethod = oracle(u"SELECT COUNT(*), SUM(total_vnd) FROM orders WHERE status = 1 "
                                 u"AND business_date BETWEEN '2025-03-02' AND '2025-03-08' "
                                 u"GROUP BY payment_method ORDER BY payment_method"_s);
    // Rows are compared by position, so the table has to list payment methods in the order of
    // their stored numbers. The first cell is the method's name and is skipped, since the query
    // returns numbers only.
    ASSERT_EQ(channel.rows.size(), byMethod.size());
    for (qsizetype i = 0; i < byMethod.size(); ++i)
        EXPECT_EQ(rowTexts(channel, i).mid(1, 2),
            (QStringList {byMethod[i][0], money(byMethod[i][1].toLongLong())}));

    const ReportTable categories = table(u"menu"_s, u"category"_s);
    // Uses the product's present category and sorts by revenue, largest first, the order the table
    // must also have.
    const auto byCategory = oracle(
        u"SELECT c.name, SUM(i.quantity), SUM(i.line_total_vnd) FROM order_items i "
        u"JOIN orders o ON o.id = i.order_id JOIN products p ON p.id = i.product_id "
        u"JOIN categories c ON c.id = p.category_id WHERE o.status = 1 AND o.business_date "
        u"BETWEEN '2025-03-02' AND '2025-03-08' GROUP BY c.name ORDER BY SUM(i.line_total_vnd) "
        u"DESC"_s);
    ASSERT_EQ(categories.rows.size(), byCategory.size());
    for (qsizetype i = 0; i < byCategory.size(); ++i)
        EXPECT_EQ(rowTexts(categories, i).mid(0, 3),
            (QStringList {byCategory[i][0], byCategory[i][1],
                money(byCategory[i][2].toLongLong())}));

    const ReportTable book = table(u"money"_s, u"cashbook"_s);
    const auto sums = oracle(
        u"SELECT (SELECT SUM(total_vnd) FROM orders WHERE status = 1 AND business_date BETWEEN "
        u"'2025-03-02' AND '2025-03-08'), (SELECT SUM(amount_vnd) FROM money_entries WHERE "
        u"voided_at IS NULL AND kind = 0 AND business_date BETWEEN '2025-03-02' AND "
        u"'2025-03-08'), (SELECT SUM(amount_vnd) FROM money_entries WHERE voided_at IS NULL AND "
        u"kind = 1 AND business_date BETWEEN '2025-03-02' AND '2025-03-08')"_s);
    ASSERT_EQ(sums.size(), 1);
    // The three cells are revenue, other income and expenses. Income leaves out the voucher voided
    // on day 4: 2 + 3 + 5 + 6 + 7 + 8 = 31, so 31,000. Expenses are 3,000 × 35 = 105,000.
    EXPECT_EQ(totalTexts(book).mid(1, 3),
        (QStringList {money(sums[0][0].toLongLong()), money(sums[0][1].toLongLong()),
            money(sums[0][2].toLongLong())}));
}

TEST_F(ReportStoreTest, LedgerClosingBalanceEqualsTheBookBalanceUpToToday)
{
    const qint64 rent = addMoneyCategory(u"Mặt bằng"_s, MoneyKind::expense);
    setSetting(u"money_open_cash"_s, u"2000000"_s);
    setSetting(u"money_open_bank"_s, u"500000"_s);
    setSetting(u"money_open_ewallet"_s, u"-3000"_s);
    setSetting(u"money_open_date"_s, u"2025-02-20"_s);
    // Comes one day before the declared balance, which already includes it; counting it would add
    // the 99,000 twice.
    addOrder(u"2025-02-19"_s, OrderStatus::paid, 99'000); // before the book started
    addOrder(u"2025-02-21"_s, OrderStatus::paid, 30'000);
    addOrder(u"2025-02-25"_s, OrderStatus::paid, 40'000, PaymentMethod::card);
    addOrder(u"2025-03-02"_s, OrderStatus::paid, 50'000, PaymentMethod::ewallet);
    addOrder(u"2025-03-03"_s, OrderStatus::paid, 60'000, PaymentMethod::transfer);
    addVoucher(MoneyKind::expense, 700'000, rent, MoneySource::cash, u"2025-02-28"_s);
    addVoucher(MoneyKind::expense, 100'000, rent, MoneySource::bank, u"2025-03-03"_s);
    addVoucher(MoneyKind::expense, 5'000, rent, MoneySource::cash, u"2025-03-03"_s, true);

    const QString today = u"2025-03-05"_s;
    const QList<ReportGroup> groups = exportReads().groups(u"2025-03-01"_s, today);
    // The money group is the fourth of the five, in the order that the test of the empty range
    // fixes.
    const ReportGroup &book = groups.at(3);
    const QList<std::pair<QString, QString>> ledgers {{u"ledger_cash"_s, u"cash"_s},
        {u"ledger_bank"_s, u"bank"_s}, {u"ledger_ewallet"_s, u"ewallet"_s}};
    // By hand, cash closes at 2,000,000 + 30,000 − 700,000 = 1,330,000, bank at 500,000 + 40,000 +
    // 60,000 − 100,000 = 500,000, and e-wallet at −3,000 + 50,000 = 47,000. Card and transfer
    // payments both go to the bank, and a negative declared amount is allowed.
    for (const auto &[id, key] : ledgers) {
        const ReportTable &t = *book.table(id);
        // The book's balance: declared amount plus every flow of its source from the start
        // date to today, computed by the sqlite3 program.
        const QString source = key == u"cash"_s ? u"0"_s : key == u"bank"_s ? u"1"_s : u"2"_s;
        const QString methods = key == u"cash"_s ? u"(0)"_s
            : key == u"bank"_s                   ? u"(1, 3)"_s
                                                 : u"(4)"_s;
        const auto balance = oracle(
            u"SELECT CAST(value AS INTEGER) + (SELECT COALESCE(SUM(total_vnd), 0) FROM orders "
            u"WHERE status = 1 AND payment_method IN "_s
            + methods
            + u" AND business_date BETWEEN '2025-02-20' AND '2025-03-05') + (SELECT "
              u"COALESCE(SUM(CASE kind WHEN 0 THEN amount_vnd ELSE -amount_vnd END), 0) FROM "
              u"money_entries WHERE voided_at IS NULL AND source = "_s
            + source
            + u" AND business_date BETWEEN '2025-02-20' AND '2025-03-05') FROM app_settings "
              u"WHERE key = 'money_open_"_s
            + key + u"'"_s);
        ASSERT_EQ(balance.size(), 1);
        // The closing balance is the ledger's last row. It covers flows from before the range too,
        // so it matches only if the opening balance carried into 1 March is right.
        EXPECT_EQ(rowTexts(t, t.rows.size() - 1),
            (QStringList {u"Số dư cuối kỳ"_s, u""_s, u""_s, u""_s, u""_s,
                money(balance[0][0].toLongLong())}))
            << id.toStdString();
    }
}

// The opening stock is summed from the stock index and the range's movements are found
// through their ids; both must give exactly what a plain pass over every movement gives.
// The ledger here holds every kind of movement the store writes (opening, receipts, sales and
// their return, waste, internal use, count adjustments, reversals) before, inside and after
// the ranges, some of them stock-outs past zero, and receipts dated back so that their ids
// lie out of date order.
TEST_F(ReportStoreTest, OpeningStockAndRangeMovementsEqualAPlainPassOverTheLedger)
{
    setSetting(u"inventory_start"_s, u"2025-03-01"_s);
    const StoreContext people(*db, clock.clock(), session.actorFn());
    const InventoryRepository stock(people);
    // Stock is deducted for an order without a signed-in user here; the person responsible is
    // passed in with each call.
    const InventoryRepository bare(StoreContext::internal(*db, clock.clock()));
    // Sets the clock that both stores share. It has to run before the writes of a day, or they
    // would be dated to the day before.
    const auto day = [&](int d, int hour = 9) {
        clock.set(QDateTime(QDate(2025, 3, d), QTime(hour, 0)));
    };
    day(1);
    const qint64 milk = stock.addIngredient(u"Sữa"_s, u"ml"_s, 100);
    const qint64 beans = stock.addIngredient(u"Cà phê hạt"_s, u"g"_s, 0);
    const qint64 ice = stock.addIngredient(u"Đá"_s, u"g"_s, 0);
    // One latte takes 150 ml of milk and 20 g of beans; without these lines a sale would move no
    // stock.
    db->execute(u"INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES "
                "(?1, ?2, 150), (?1, ?3, 20)"_s,
        {latte, milk, beans});
    stock.addOpening(milk, 1'000, 30'000, std::nullopt, u"Đầu kỳ"_s);
    stock.addOpening(beans, 500, 100'000, std::nullopt, QString());
    for (int d = 2; d <= 10; ++d) {
        day(d);
        // Quantity and value do not divide evenly, for day 2 it is 21,014 for 702 ml, so costs
        // have to be rounded and a difference in the rounding would show.
        stock.receive(milk, 700 + d, 21'000 + 7 * d, std::nullopt, QString(), std::nullopt, QString());
        const qint64 order = addOrder(ymd(QDate(2025, 3, d)), OrderStatus::paid, 29'000);
        addLine(order, latte, u"Cà phê sữa"_s, 1 + d % 3, 29'000 * (1 + d % 3));
        bare.deductForOrder(order, manager);
        // Runs on days 3, 6 and 9, with the flag true on day 6 only, so both ways of returning an
        // order are in the ledger.
        if (d % 3 == 0)
            bare.returnForOrder(order, d % 2 == 0, manager, u"Khách đổi ý"_s);
        stock.writeOff(beans, 7 * d, u"Rơi vãi"_s, d % 2 == 0);
        // Ice runs out and below zero before any of it arrives.
        stock.writeOff(ice, 40, u"Tan"_s, false);
        if (d % 4 == 0)
            stock.confirmCount({{milk, 1'234}, {beans, 10}, {ice, 0}}, u"Cuối tuần"_s);
        if (d == 5) {
            const qint64 wrong = stock.receive(beans, 90, 9'000, std::nullopt, QString(),
                std::nullopt, QString());
            stock.reverse(wrong, u"Nhập nhầm"_s);
        }
        // Later in the day, a receipt written today but dated two days back.
        if (d >= 4) {
            // The clock moves on to the afternoon, while the receipt gets a date two days earlier.
            // On day 4 it is dated 2 March, although its id is higher than those of the day's
            // earlier movements.
            day(d, 15);
            stock.receive(ice, 300, 6'000, QDateTime(QDate(2025, 3, d - 2), QTime(8, 0)),
                QString(), std::nullopt, QString());
        }
    }
    // The first day's movements, and one more dated back to it at the end: far apart in id,
    // few in number, so that day is found through the index rather than by its id span.
    day(10, 16);
    for (int i = 0; i < 40; ++i)
        stock.receive(ice, 10, 200, std::nullopt, QString(), std::nullopt, QString());
    stock.receive(milk, 5, 150, QDateTime(QDate(2025, 3, 1), QTime(8, 0)), QString(),
        std::nullopt, QString());
    // The back-dated receipts land inside the ranges: the ranges' ids are not contiguous.
    ASSERT_GT(oracle(u"SELECT COUNT(*) FROM stock_movements a JOIN stock_movements b "
                     "ON b.id > a.id AND b.business_date < a.business_date"_s)
                  .first()
                  .first()
                  .toInt(),
        0);

    struct Range
    {
        const char *from, *to;
    };
    // The ranges cover the time before any movement, the first day, a middle part, a single day,
    // nearly everything, and the time after the last movement, when the whole ledger is opening
    // stock.
    for (const Range &r : {Range {"2025-02-01", "2025-02-28"}, Range {"2025-03-01", "2025-03-01"},
             Range {"2025-03-04", "2025-03-06"}, Range {"2025-03-07", "2025-03-07"},
             Range {"2025-03-02", "2025-03-31"}, Range {"2025-03-11", "2025-03-20"}}) {
        const QString from = QString::fromLatin1(r.from), to = QString::fromLatin1(r.to);
        const InventoryInput inv = screen().loadInput(from, to).inventory;
        QList<QStringList> before;
        for (const Ingredient &i : inv.ingredients) {
            // An ingredient that has not moved before the range must be absent and not zero, just
            // as GROUP BY gives no row for it. The lists are compared in order, so the ingredients
            // have to come by ascending id.
            if (inv.qtyBefore.contains(i.id))
                before.append({QString::number(i.id), QString::number(inv.qtyBefore.value(i.id)),
                    QString::number(inv.valueBefore.value(i.id))});
        }
        // NOT INDEXED keeps the reference query off the stock index, so both sides cannot share a
        // result taken from it.
        EXPECT_EQ(before,
            oracle(u"SELECT ingredient_id, SUM(qty), SUM(value_vnd) FROM stock_movements "
                   "NOT INDEXED WHERE business_date < '"_s
                + from + u"' GROUP BY ingredient_id ORDER BY ingredient_id"_s))
            << r.from;
        QList<QStringList> movements;
        for (const StockMovement &m : inv.movements)
            movements.append({QString::number(m.id), QString::number(m.qty),
                QString::number(m.valueVnd), m.businessDate});
        // The comparison covers ids, amounts and dates in id order, so a movement that is missing,
        // doubled or out of place fails.
        EXPECT_EQ(movements,
            oracle(u"SELECT id, qty, value_vnd, business_date FROM stock_movements NOT INDEXED "
                   "WHERE business_date BETWEEN '"_s
                + from + u"' AND '"_s + to + u"' ORDER BY id"_s))
            << r.from;
    }
}

// The report groups take their input in the compact form (the sale movements summed by the
// database, a shift's orders of the range left with the range's orders): every table must
// come out exactly as from the complete input. The shifts have orders dated in and outside
// the ranges, paid and voided; the ledger holds
// sales before and after the day stock tracking started, of a product renamed mid-range and
// sold under both names in one order, returns with and without a write-off, an ingredient
// moved only by hand, a reversed receipt, counts and a receipt dated back.
TEST_F(ReportStoreTest, GroupsFromTheCompactInputEqualThoseFromTheCompleteOne)
{
    setSetting(u"inventory_start"_s, u"2025-03-03"_s);
    const InventoryRepository stock(StoreContext(*db, clock.clock(), session.actorFn()));
    const InventoryRepository bare(StoreContext::internal(*db, clock.clock()));
    const auto day
        = [&](int d, int hour = 9) { clock.set(QDateTime(QDate(2025, 3, d), QTime(hour, 0))); };
    day(1);
    const qint64 milk = stock.addIngredient(u"Sữa"_s, u"ml"_s, 100);
    const qint64 beans = stock.addIngredient(u"Cà phê hạt"_s, u"g"_s, 0);
    const qint64 ice = stock.addIngredient(u"Đá"_s, u"g"_s, 0);
    // No recipe uses the cups, so only opening stock and write-offs move them.
    const qint64 cups = stock.addIngredient(u"Ly giấy"_s, u"cái"_s, 0);
    db->execute(u"INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES "
                "(?1, ?2, 150), (?1, ?3, 20), (?4, ?5, 200)"_s,
        {latte, milk, beans, peach, ice});
    stock.addOpening(milk, 5'000, 150'000, std::nullopt, QString());
    stock.addOpening(beans, 2'000, 400'000, std::nullopt, QString());
    stock.addOpening(cups, 100, 50'000, std::nullopt, QString());
    for (int d = 1; d <= 8; ++d) {
        day(d);
        if (d == 5)
            db->execute(u"UPDATE products SET name = ?1 WHERE id = ?2"_s, {u"Bạc xỉu"_s, latte});
        // The ISO form of the date sorts as text in date order, which the range checks further
        // down rely on.
        const QString date = ymd(QDate(2025, 3, d));
        // A shift a day but the last: each with an order paid after midnight, dated the next
        // day, and a voided one.
        const auto shift = d == 8
            ? std::nullopt
            : std::optional(
                db->shifts().insert(ShiftsCompanion::insert({.openedAt = at(date + u" 06:00:00"_s),
                    .openingCashVnd = 100'000,
                    .closedAt = at(date + u" 23:59:00"_s)})));
        // On the last day `shift` is empty, so this order belongs to no shift and must still be
        // counted in the day's sales.
        const qint64 order = addOrder(date, OrderStatus::paid, 99'000,
            d % 2 ? PaymentMethod::cash : PaymentMethod::card, 10, shift);
        if (shift) {
            // Belongs to the shift by its id but to the next business day by its date. For a range
            // that ends on the day of the shift it is the kind of order that must stay with the
            // shift, because the range's own lists do not have it.
            addOrder(ymd(QDate(2025, 3, d + 1)), OrderStatus::paid, 12'000, PaymentMethod::cash, 0,
                shift);
            addOrder(date, OrderStatus::voided, 7'000, std::nullopt, 11, shift);
        }
        addLine(order, latte, d < 5 ? u"Cà phê sữa"_s : u"Bạc xỉu"_s, 1 + d % 3, 29'000);
        // Day 6 sells the latte under its old and its new name in one order, so its cost has to be
        // divided between two names.
        if (d == 6)
            addLine(order, latte, u"Cà phê sữa"_s, 2, 58'000);
        addLine(order, peach, u"Trà đào"_s, 1, 35'000);
        addLine(order, std::nullopt, u"Bánh"_s, 1, 20'000);
        bare.deductForOrder(order, manager);
        if (d % 3 == 0)
            bare.returnForOrder(order, d % 2 == 0, manager, u"Khách đổi ý"_s);
        stock.receive(ice, 1'000, 20'000 + d, std::nullopt, QString(), std::nullopt, u"Đá Sạch"_s);
        stock.writeOff(beans, 5 * d, u"Rơi vãi"_s, d % 2 == 0);
        stock.writeOff(cups, 3, u"Hỏng"_s, false);
        if (d == 4)
            stock.confirmCount({{milk, 4'000}, {beans, 1'500}, {ice, 10}}, u"Giữa tuần"_s);
        if (d == 5)
            stock.reverse(
                stock.receive(beans, 90, 9'000, std::nullopt, QString(), std::nullopt, QString()),
                u"Nhập nhầm"_s);
        if (d >= 3) {
            day(d, 15);
            // On day 3 this is dated 1 March, before stock tracking starts, so the opening
            // quantities have to take in movements that were written late.
            stock.receive(milk, 300, 9'000, QDateTime(QDate(2025, 3, d - 2), QTime(8, 0)),
                QString(), std::nullopt, QString());
        }
    }

    // Flattens all groups into lists of text: ids, titles, notes, empty texts, formatted cells and
    // totals, in their order. One comparison then covers wording and sorting as well as figures.
    const auto tablesOf = [](const QList<ReportGroup> &groups) {
        QList<QStringList> out;
        for (const ReportGroup &g : groups) {
            for (const ReportTable &t : g.tables) {
                out.append({t.id, t.title, t.notes.join(u'\n'), t.emptyText});
                for (const ReportRow &row : t.rows)
                    out.append(texts(t, row));
                out.append(totalTexts(t));
            }
        }
        return out;
    };
    struct Range
    {
        const char *from, *to;
    };
    for (const Range &r : {Range {"2025-02-01", "2025-02-28"}, Range {"2025-03-02", "2025-03-02"},
             Range {"2025-03-03", "2025-03-05"}, Range {"2025-03-06", "2025-03-06"},
             Range {"2025-03-01", "2025-03-31"}}) {
        const QString from = QString::fromLatin1(r.from), to = QString::fromLatin1(r.to);
        const ReportInput compact = screen().loadInput(from, to, InputForm::compact);
        const InventoryInput &summed = compact.inventory;
        for (const StockMovement &m : summed.movements)
            EXPECT_TRUE(m.kind != StockKind::sale && m.kind != StockKind::saleReturn) << r.from;
        for (const ShiftSummary &s : compact.shifts) {
            // For 3 to 5 March, the order of shift 5 dated 6 March stays in the shift, while the
            // one dated 5 March must appear only among the range's own orders. Keeping it in both
            // places would load it twice.
            for (const QList<CafeOrder> *orders : {&s.paidOrders, &s.voidedOrders}) {
                for (const CafeOrder &o : *orders)
                    EXPECT_FALSE(o.businessDate >= from && o.businessDate <= to) << r.from;
            }
        }
        // Skipped for ranges that end before tracking starts, where no sale moved stock and both
        // sums may be empty. In the others they must be filled, or the comparison below would not
        // exercise the summed form.
        if (to >= u"2025-03-03"_s) { // stock is deducted from that day on
            EXPECT_FALSE(summed.saleFlows.isEmpty() || summed.saleCosts.isEmpty()) << r.from;
        }
        // The left side goes through the repository's own path to the groups, the right side
        // builds them from the complete input, so a figure lost by the short form shows up as a
        // difference.
        EXPECT_EQ(tablesOf(exportReads().groups(from, to)),
            tablesOf(allGroups(screen().loadInput(from, to))))
            << r.from;
    }
}

// A product renamed in the middle of the range is sold under both names, once both in one
// order (opened before the rename, completed after it). Each name's row carries the cost of
// its own lines, and the rows add up to the ledger's sale movements.
TEST_F(ReportStoreTest, CostOfAProductSoldUnderTwoNamesIsSplitAndSumsToTheLedger)
{
    setSetting(u"inventory_start"_s, u"2025-03-01"_s);
    const InventoryRepository stock(StoreContext(*db, clock.clock(), session.actorFn()));
    const InventoryRepository bare(StoreContext::internal(*db, clock.clock()));
    const auto day = [&](int d) { clock.set(QDateTime(QDate(2025, 3, d), QTime(10, 0))); };
    day(1);
    const qint64 milk = stock.addIngredient(u"Sữa"_s, u"ml"_s, 0);
    const qint64 beans = stock.addIngredient(u"Cà phê hạt"_s, u"g"_s, 0);
    db->execute(u"INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES "
                "(?1, ?2, 150), (?1, ?3, 20)"_s,
        {latte, milk, beans});
    stock.addOpening(milk, 1'000, 30'000, std::nullopt, QString());
    stock.addOpening(beans, 500, 100'000, std::nullopt, QString());
    // Writes one order with a line for each name and deducts its stock once. The ledger therefore
    // has one cost for the order, which the report must divide among the names.
    const auto sell = [&](int d, const QList<std::pair<QString, qint64>> &lines) {
        day(d);
        qint64 units = 0;
        for (const auto &[name, qty] : lines)
            units += qty;
        const qint64 order = addOrder(ymd(QDate(2025, 3, d)), OrderStatus::paid, 29'000 * units);
        for (const auto &[name, qty] : lines)
            addLine(order, latte, name, qty, 29'000 * qty);
        bare.deductForOrder(order, manager);
    };
    sell(2, {{u"Cà phê sữa"_s, 2}});
    day(3);
    // Milk goes from 700 ml worth 21,000 to 1,700 ml worth 61,000. A latte cost 150 × 30 + 20 ×
    // 200 = 8,500 before; now the milk costs about 5,382, which makes 9,382.
    stock.receive(milk, 1'000, 40'000, std::nullopt, QString(), std::nullopt, QString());
    db->execute(u"UPDATE products SET name = ?1 WHERE id = ?2"_s, {u"Bạc xỉu"_s, latte});
    sell(4, {{u"Bạc xỉu"_s, 1}});
    sell(5, {{u"Cà phê sữa"_s, 1}, {u"Bạc xỉu"_s, 2}});

    // Sales are stored with a negative value, so the sign is turned to get a cost. The sum is
    // fixed first, 17,000 + 9,382 + 28,147 = 54,529, so that a change in the ledger is not
    // mistaken for an error in the report.
    const auto ledger = oracle(u"SELECT -SUM(value_vnd) FROM stock_movements WHERE kind = 2"_s);
    ASSERT_EQ(ledger, (QList<QStringList> {{u"54529"_s}}));
    const QList<ReportGroup> groups = exportReads().groups(u"2025-03-01"_s, u"2025-03-31"_s);
    const ReportTable &cogs = *groups.at(4).table(u"inv_cogs"_s);
    // The ledger's costs by order: 17.000 (day 2), 9.382 (day 4), 28.147 (day 5, whose three
    // units are shared 9.382 and 18.765 between its two lines).
    EXPECT_EQ(rowTexts(cogs, 0),
        (QStringList {u"Cà phê sữa"_s, u"3"_s, money(87'000), money(26'382), money(60'618),
            u"69,7%"_s}));
    EXPECT_EQ(rowTexts(cogs, 1),
        (QStringList {u"Bạc xỉu"_s, u"3"_s, money(87'000), money(28'147), money(58'853),
            u"67,6%"_s}));
    // The shares of 28,147 are 9,382.3 and 18,764.7. Rounded to 9,382 and 18,765 they still add
    // up, so the total equals the ledger exactly.
    EXPECT_EQ(totalTexts(cogs),
        (QStringList {u"Tổng"_s, u"6"_s, money(174'000), money(54'529), money(119'471),
            u"68,7%"_s}));
}

// A mistyped receipt that was reversed is listed as reversed and buys nothing: the purchase
// total is what was really bought, whether the reversal falls in the range or after it.
TEST_F(ReportStoreTest, AReversedReceiptIsMarkedAndLeftOutOfThePurchaseTotal)
{
    setSetting(u"inventory_start"_s, u"2025-03-01"_s);
    const InventoryRepository stock(StoreContext(*db, clock.clock(), session.actorFn()));
    clock.set(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    const qint64 milk = stock.addIngredient(u"Sữa"_s, u"ml"_s, 0);
    stock.receive(milk, 1'000, 30'000, std::nullopt, QString(), std::nullopt, u"Vinamilk"_s);
    const qint64 wrong
        = stock.receive(milk, 1'000, 300'000, std::nullopt, QString(), std::nullopt, u"Vinamilk"_s);
    const qint64 late
        = stock.receive(milk, 500, 15'000, std::nullopt, QString(), std::nullopt, QString());
    stock.reverse(wrong, u"Nhập nhầm"_s);
    clock.set(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
    // Falls on 5 March, two days after the range ends. The receipt inside the range must be marked
    // all the same, so the search for reversals cannot stop at the end of the range.
    stock.reverse(late, u"Trả hàng"_s);

    const ReportTable receipts
        = inventoryReceipts(screen().loadInput(u"2025-03-01"_s, u"2025-03-03"_s));
    ASSERT_EQ(receipts.rows.size(), 3);
    EXPECT_EQ(column(receipts, 0),
        (QStringList {u"02/03/2025"_s, u"02/03/2025 · ĐÃ ĐẢO"_s, u"02/03/2025 · ĐÃ ĐẢO"_s}));
    EXPECT_EQ(column(receipts, 6), (QStringList {money(30'000), money(300'000), money(15'000)}));
    // The reversed rows keep their amounts in the column above but add nothing here: the total is
    // 30,000 and not 345,000.
    EXPECT_EQ(totalTexts(receipts).at(6), money(30'000));
}

// A day's stock report pairs that day's reversals with what they reverse, found through the
// reversals' own index, never by reading the whole ledger, and leaves other days' reversals
// out.
TEST_F(ReportStoreTest, ADaysReportReadsItsOwnReversalsThroughTheirIndex)
{
    setSetting(u"inventory_start"_s, u"2025-03-01"_s);
    const InventoryRepository stock(StoreContext(*db, clock.clock(), session.actorFn()));
    const auto onDay = [&](int day) { clock.set(QDateTime(QDate(2025, 3, day), QTime(9, 0))); };
    onDay(2);
    const qint64 milk = stock.addIngredient(u"Sữa"_s, u"ml"_s, 0);
    const qint64 early = stock.receive(milk, 1'000, 30'000, std::nullopt, {}, std::nullopt, {});
    const qint64 waste = stock.writeOff(milk, 100, u"Hỏng"_s, false);
    onDay(3);
    // Of the two reversals made on 3 March, this one undoes a receipt and the next undoes a
    // write-off. Only the first may appear in receiptReversalIds, although both belong to the same
    // day.
    const qint64 earlyBack = stock.reverse(early, u"Nhập nhầm"_s);
    const qint64 wasteBack = stock.reverse(waste, u"Nhầm"_s);
    const qint64 today = stock.receive(milk, 500, 15'000, std::nullopt, {}, std::nullopt, {});
    onDay(4);
    const qint64 todayBack = stock.reverse(today, u"Trả hàng"_s);

    for (const InputForm form : {InputForm::complete, InputForm::compact}) {
        // Drops the statements of the set-up and of the previous form, so only those of the
        // following load are looked at.
        traced.clear();
        const ReportInput input = screen().loadInput(u"2025-03-03"_s, u"2025-03-03"_s, form);
        // The day's reversal of a receipt of the day before counts against it; the next
        // day's reversal is no reversal of this day, though what it reverses is marked.
        EXPECT_EQ(input.inventory.receiptReversalIds, QSet<qint64> {earlyBack});
        EXPECT_FALSE(input.inventory.receiptReversalIds.contains(wasteBack));
        EXPECT_TRUE(input.inventory.reversedIds.contains(today));
        EXPECT_FALSE(input.inventory.receiptReversalIds.contains(todayBack));

        int reads = 0;
        for (const QString &sql : std::as_const(traced)) {
            if (!sql.contains(u"reverses_id"_s))
                continue;
            ++reads;
            const QString plan = queryPlan(*db, sql);
            EXPECT_TRUE(plan.contains(u"idx_stock_mov_reversal"_s)) << plan.toStdString();
            // The day's reversals are searched by date; what they reverse, by id; only the
            // list of what was ever reversed is the whole index of reversals.
            for (const QString &step : plan.split(u'\n', Qt::SkipEmptyParts)) {
                // A search step is fine as it is. A full scan is accepted only over the reversal
                // index alone, without touching the table's rows, and only in the statement that
                // has no date range.
                if (!step.startsWith(u"SCAN"_s))
                    continue;
                EXPECT_TRUE(step.contains(u"COVERING INDEX idx_stock_mov_reversal"_s)
                    && !sql.contains(u"BETWEEN"_s))
                    << sql.toStdString() << "\n" << plan.toStdString();
            }
        }
        // Exactly two statements may touch reversals: one for the day's own and one for the list
        // of what was ever reversed. The number also guards against the loop matching nothing and
        // passing without a check.
        EXPECT_EQ(reads, 2) << traced.join(u'\n').toStdString();
    }
}
