#include "cascade_database.h"
#include "data/db/database_error.h"
#include "data/db/live_query.h"
#include "data/db/read_ahead.h"
#include "support/job_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// A live count of one table that also counts its own runs.
struct CountingQuery
{
    CountingQuery(CascadeDatabase &t, const QString &table)
        : query(t.db(), {table}, [&t, table, this] {
            ++runs;
            return t.count(table);
        })
    {
        QObject::connect(&query, &LiveQueryBase::changed, [this] { ++changes; });
    }

    bool settled(int expectedRuns)
    {
        return waitFor([&] { return changes == expectedRuns; }) && runs == expectedRuns;
    }

    std::atomic<int> runs = 0;
    int changes = 0;
    LiveQuery<qint64> query;
};

TEST(LiveQuery, RunsAtOnceAndOnceMoreForEachTransactionThatTouchesItsTable)
{
    CascadeDatabase t;
    CountingQuery orders(t, QStringLiteral("orders"));
    EXPECT_TRUE(orders.query.isLoading());
    ASSERT_TRUE(orders.settled(1));
    EXPECT_FALSE(orders.query.isLoading());
    EXPECT_EQ(orders.query.value(), 0);

    t->transaction([&] {
        for (int i = 0; i < 3; ++i)
            t.addOrder();
    });
    ASSERT_TRUE(orders.settled(2));
    EXPECT_EQ(orders.query.value(), 3);

    t.addItem(1); // another table: no run
    t->customSelect(QStringLiteral("SELECT 1"));
    CountingQuery items(t, QStringLiteral("order_items"));
    ASSERT_TRUE(items.settled(1));
    EXPECT_EQ(orders.runs, 2);
}

TEST(LiveQuery, ADeleteOfAParentRefreshesQueriesOnItsChildren)
{
    CascadeDatabase t;
    t.addItem(t.addOrder());
    CountingQuery items(t, QStringLiteral("order_items"));
    ASSERT_TRUE(items.settled(1));
    EXPECT_EQ(items.query.value(), 1);

    t->updateReturningCount(
        QStringLiteral("DELETE FROM orders"), {}, {{QStringLiteral("orders"), UpdateKind::remove}});
    ASSERT_TRUE(items.settled(2));
    EXPECT_EQ(items.query.value(), 0);
}

TEST(LiveQuery, ABurstOfChangesDuringARunCausesOneMoreRun)
{
    CascadeDatabase t;
    std::atomic<bool> release = false;
    std::atomic<int> runs = 0;
    LiveQuery<int> query(t.db(), {QStringLiteral("orders")}, [&] {
        if (++runs == 1)
            while (!release)
                QThread::msleep(1);
        return runs.load();
    });
    // The burst comes once the run has begun: it did not read these changes.
    ASSERT_TRUE(waitFor([&] { return runs == 1; }));
    for (int i = 0; i < 5; ++i)
        t->markTablesUpdated({QStringLiteral("orders")});
    release = true;
    ASSERT_TRUE(waitFor([&] { return query.value() == 2; }));
    // Give a wrong extra run every chance to show.
    QObject context;
    bool drained = false;
    t->run([] {}, &context, [&] { drained = true; }, [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&] { return drained; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

// As at the counter: a take-away order is opened and its first line added in two transactions
// right after each other on the worker, while the open orders and the shift's takings watch.
TEST(LiveQuery, NoticesOfChangesARunAlreadyReadCauseNoOtherRun)
{
    CascadeDatabase t;
    CountingQuery orders(t, QStringLiteral("orders"));
    ASSERT_TRUE(orders.settled(1));

    // The first notice posts a run, which the worker starts once both are committed; the
    // second notice reaches the query while that run is under way.
    QObject context;
    t->run(
        [&t] {
            t.addOrder();
            t.addOrder();
        },
        &context, [] {}, [](std::exception_ptr) {});
    ASSERT_TRUE(orders.settled(2));
    EXPECT_EQ(orders.query.value(), 2);

    // Give a wrong extra run every chance to show.
    bool drained = false;
    t->run([] {}, &context, [&] { drained = true; }, [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&] { return drained; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(orders.runs, 2);
}

TEST(LiveQuery, WithAMinimumIntervalABurstOfNoticesWaitsAndCausesOneRunThatSeesThemAll)
{
    CascadeDatabase t;
    CountingQuery orders(t, QStringLiteral("orders"));
    ASSERT_TRUE(orders.settled(1));
    orders.query.setMinimumInterval(std::chrono::seconds(1));

    // Five transactions, each reported on its own, right after the first run ended.
    for (int i = 0; i < 5; ++i)
        t.addOrder();
    EXPECT_EQ(orders.runs, 1);
    ASSERT_TRUE(orders.settled(2));
    EXPECT_EQ(orders.query.value(), 5);

    // Give a wrong extra run every chance to show.
    QObject context;
    bool drained = false;
    t->run([] {}, &context, [&] { drained = true; }, [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&] { return drained; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(orders.runs, 2);
}

TEST(LiveQuery, AFailedRunKeepsTheLastValueAndReportsTheError)
{
    CascadeDatabase t;
    auto rows = watchCustomSelect(t.db(), QStringLiteral("SELECT note FROM orders WHERE id = ?1"),
        {qint64(1)}, {QStringLiteral("orders")});
    t.addOrder(QStringLiteral("first"));
    ASSERT_TRUE(waitFor([&] { return rows->value() && rows->value()->size() == 1; }));

    t.hostSql(QStringLiteral("DROP TABLE kitchen_cancels"));
    t.hostSql(QStringLiteral("DROP TABLE order_items"));
    t.hostSql(QStringLiteral("DROP TABLE orders"));
    t->markTablesUpdated({QStringLiteral("orders")});
    ASSERT_TRUE(waitFor([&] { return rows->error() != nullptr; }));
    EXPECT_EQ(rows->value()->size(), 1);
    EXPECT_THROW(std::rethrow_exception(rows->error()), SqlError);
}

} // namespace

// A person's change waits for the jobs before it, but not for the lists' re-reads queued at the
// end of the worker's queue: over the LAN each of those is a crossing of the link, and the lists
// read the change anyway when they run after it. A plain job keeps its turn behind them.
TEST(LiveQuery, APersonsChangeGoesAheadOfTheListsReReadsButNotOfOtherJobs)
{
    CascadeDatabase t;
    std::mutex mutex;
    QStringList ran; // on the worker, in the order the jobs ran
    const auto note = [&](const QString &what) {
        const std::lock_guard lock(mutex);
        ran.append(what);
    };
    LiveQuery<qint64> orders(t.db(), {QStringLiteral("orders")}, [&] {
        note(QStringLiteral("orders list"));
        return t.count(QStringLiteral("orders"));
    });
    LiveQuery<qint64> items(t.db(), {QStringLiteral("orders"), QStringLiteral("order_items")},
        [&] {
            note(QStringLiteral("lines list"));
            return t.count(QStringLiteral("order_items"));
        });
    int ordersRuns = 0;
    int itemsRuns = 0;
    QObject::connect(&orders, &LiveQueryBase::changed, [&] { ++ordersRuns; });
    QObject::connect(&items, &LiveQueryBase::changed, [&] { ++itemsRuns; });
    ASSERT_TRUE(waitFor([&] { return ordersRuns == 1 && itemsRuns == 1; }));
    {
        const std::lock_guard lock(mutex);
        ran.clear();
    }

    // Holds the worker with one job, lets an order's notice queue both lists' runs behind it,
    // then posts `last` in its turn, and returns the order in which they all ran.
    const auto order = [&](const QString &lastName, DatabaseWorker::Turn turn) {
        {
            const std::lock_guard lock(mutex);
            ran.clear();
        }
        const JobGate gate;
        EXPECT_TRUE(t.db().post([&, wait = gate.waiter()] {
            wait();
            note(QStringLiteral("job before"));
        }));
        t.addOrder(); // told here at once: both lists post their runs behind the job
        EXPECT_TRUE(t.db().post([&, lastName] { note(lastName); }, turn));
        gate.open();
        // Each list has told its run, so the next notice starts a run of its own.
        const int ordersBefore = ordersRuns;
        const int itemsBefore = itemsRuns;
        EXPECT_TRUE(waitFor([&] {
            const std::lock_guard lock(mutex);
            return ran.size() == 4 && ordersRuns > ordersBefore && itemsRuns > itemsBefore;
        }));
        const std::lock_guard lock(mutex);
        return ran;
    };
    const QString before = QStringLiteral("job before");
    const QString ordersList = QStringLiteral("orders list");
    const QString linesList = QStringLiteral("lines list");
    EXPECT_EQ(order(QStringLiteral("change"), DatabaseWorker::Turn::aheadOfReReads),
        QStringList({before, QStringLiteral("change"), ordersList, linesList}));
    EXPECT_EQ(order(QStringLiteral("plain job"), DatabaseWorker::Turn::inOrder),
        QStringList({before, ordersList, linesList, QStringLiteral("plain job")}));
}

// The host answers the selects read ahead in the order they are sent: those of the lists made
// last (the cart of the order just chosen) go first, ahead of a day's lists made with the
// screen, whichever was due first; reads kept for a later step (a payment's, made with the
// cart) go after all of them.
TEST(ReadAhead, TheListsMadeLastAreReadFirst)
{
    ReadAhead readAhead(true);
    const int dayList = 0, cartLines = 0, paymentReads = 0;
    const SqlStatement day {QStringLiteral("SELECT * FROM orders"), {}};
    const SqlStatement lines {QStringLiteral("SELECT * FROM order_items WHERE order_id = ?1"), {7}};
    const SqlStatement payment {QStringLiteral("SELECT * FROM orders WHERE id = ?1"), {7}};
    readAhead.watch(&dayList, {QStringLiteral("orders")});
    readAhead.watch(&cartLines, {QStringLiteral("order_items")});
    readAhead.watch(&paymentReads, {QStringLiteral("orders"), QStringLiteral("order_items")});
    readAhead.readAfterOthers(&paymentReads);
    readAhead.expect(&dayList, {day});
    readAhead.expect(&cartLines, {lines});
    readAhead.expect(&paymentReads, {payment});

    readAhead.due(&paymentReads);
    readAhead.due(&dayList);
    readAhead.due(&cartLines);
    const QList<SqlStatement> sent = readAhead.take();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).sql, lines.sql);
    EXPECT_EQ(sent.at(1).sql, day.sql);
    EXPECT_EQ(sent.at(2).sql, payment.sql);
    EXPECT_TRUE(readAhead.take().isEmpty()) << "none is due once taken";
}

// Lists made together (a cart's order, lines and take-backs) ask together: a take() on the
// worker while they are being made, for another list's run, sends none of them, and once the
// code that made them is done the first to run takes the reads of all.
TEST(ReadAhead, ListsBeingMadeTogetherAreTakenTogether)
{
    ReadAhead readAhead(true);
    const int dayList = 0, cartOrder = 0, cartLines = 0;
    const SqlStatement day {QStringLiteral("SELECT * FROM orders"), {}};
    const SqlStatement order {QStringLiteral("SELECT * FROM orders WHERE id = ?1"), {7}};
    const SqlStatement lines {QStringLiteral("SELECT * FROM order_items WHERE order_id = ?1"), {7}};
    readAhead.watch(&dayList, {QStringLiteral("orders")});
    readAhead.expect(&dayList, {day});
    readAhead.due(&dayList);
    for (const auto &[watcher, read] :
        {std::pair {&cartOrder, order}, std::pair {&cartLines, lines}}) {
        readAhead.watch(watcher, {QStringLiteral("orders"), QStringLiteral("order_items")});
        readAhead.expect(watcher, {read});
        readAhead.starting(watcher);
        if (watcher == &cartOrder) {
            const QList<SqlStatement> meanwhile = readAhead.take();
            ASSERT_EQ(meanwhile.size(), 1) << "the day's list alone";
            EXPECT_EQ(meanwhile.first().sql, day.sql);
        }
    }
    EXPECT_TRUE(readAhead.take().isEmpty()) << "the cart's lists are still being made";
    readAhead.startingDone();
    const QList<SqlStatement> together = readAhead.take();
    ASSERT_EQ(together.size(), 2);
    EXPECT_EQ(together.at(0).sql, lines.sql);
    EXPECT_EQ(together.at(1).sql, order.sql);

    readAhead.starting(&cartOrder);
    readAhead.forget(&cartOrder);
    readAhead.startingDone();
    EXPECT_TRUE(readAhead.take().isEmpty()) << "a list gone before its first run reads nothing";
}
