/*
 * Drives AppDatabase through the three-table CascadeDatabase fixture, whose `notices` list
 * collects each emission of tablesUpdated. The first group writes, or only reports, and compares
 * the collected sets with the expected ones, cascades included. The thread group posts jobs with
 * run(), which go to the worker while their callbacks come back to the calling thread, so a test
 * sets a local in the callback and waits for it with waitFor. The closing group checks what
 * close() does to jobs posted before and after it.
 */
#include "cascade_database.h"
#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "support/wait_for.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TableUpdate upd(const char *table, std::optional<UpdateKind> kind)
{
    // A kind of std::nullopt stands for a change whose nature the reporter did not say.
    return TableUpdate {QString::fromLatin1(table), kind};
}

// ---- Change notices

TEST(AppDatabaseNotices, EachWriteReportsItsTablesWidenedByTheCascades)
{
    CascadeDatabase t;
    // The first insert into an empty table gets id 1, which the item below refers to and the
    // delete later removes.
    const qint64 order = t.addOrder();
    t.addItem(order);
    // The foreign keys cascade on delete only, so this notice stays at the one table.
    t->updateReturningCount(QStringLiteral("UPDATE orders SET note = 'x' WHERE id = ?1"), {order},
        {upd("orders", UpdateKind::update)});
    // The widening follows the schema, not the rows: kitchen_cancels is reported as well although
    // it holds no row here.
    t->updateReturningCount(QStringLiteral("DELETE FROM orders WHERE id = ?1"), {order},
        {upd("orders", UpdateKind::remove)});
    EXPECT_EQ(t.notices,
        (QList<TableUpdates> {
            {upd("orders", UpdateKind::insert)},
            {upd("order_items", UpdateKind::insert)},
            {upd("orders", UpdateKind::update)},
            {upd("orders", UpdateKind::remove), upd("order_items", UpdateKind::remove),
                upd("kitchen_cancels", UpdateKind::remove)},
        }));
    EXPECT_EQ(t.count(QStringLiteral("order_items")), 0) << "the cascade itself ran";
}

TEST(AppDatabaseNotices, CustomStatementsReportWhatTheirCallerNames)
{
    // Notes are unique in this schema, hence the different texts "a", "b" and "c" below.
    CascadeDatabase t;
    // Neither of these two calls names a table, so both rows are stored but nothing is reported.
    t->customStatement(
        QStringLiteral("INSERT INTO orders (note) VALUES (?1)"), {QStringLiteral("a")});
    t->customInsert(QStringLiteral("INSERT INTO orders (note) VALUES (?1)"), {QStringLiteral("b")});
    EXPECT_TRUE(t.notices.isEmpty());

    const qint64 id = t->customInsert(QStringLiteral("INSERT INTO orders (note) VALUES (?1)"),
        {QStringLiteral("c")}, {QStringLiteral("orders")});
    // Ids 1 and 2 went to the two unreported inserts, which shows that they were stored.
    EXPECT_EQ(id, 3);
    const qint64 changed = t->customUpdate(QStringLiteral("UPDATE orders SET note = note || ?1"),
        {QStringLiteral("!")}, {QStringLiteral("orders")});
    EXPECT_EQ(changed, 3);
    // No SQL runs here: the report alone makes the notice, and since no table refers to
    // kitchen_cancels it is not widened.
    t->markTablesUpdated({QStringLiteral("kitchen_cancels")});
    EXPECT_EQ(t.notices,
        (QList<TableUpdates> {
            {upd("orders", UpdateKind::insert)},
            // Without a kind, an update might have deleted: it widens.
            {upd("orders", std::nullopt), upd("order_items", UpdateKind::remove),
                upd("kitchen_cancels", UpdateKind::remove)},
            {upd("kitchen_cancels", std::nullopt)},
        }));

    // Of the ids 1 to 3 this leaves 2 and 3, and the update above has turned "b" into "b!".
    const QList<SqlRow> rows = t->customSelect(
        QStringLiteral("SELECT note FROM orders WHERE id > ?1 ORDER BY id"), {qint64(1)});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0).value(QStringLiteral("note")) == SqlValue(QStringLiteral("b!")));
}

TEST(AppDatabaseNotices, ReportsInsideATransactionWaitForItsEnd)
{
    CascadeDatabase t;
    // Both reports come out as one notice after the transaction. order_items stands in it twice:
    // once without a kind from the mark, once as a remove from widening the delete of orders.
    t->transaction([&] {
        t->markTablesUpdated({QStringLiteral("order_items")});
        t->notifyUpdates({upd("orders", UpdateKind::remove)});
        EXPECT_TRUE(t.notices.isEmpty());
    });
    EXPECT_EQ(t.notices,
        (QList<TableUpdates> {{upd("order_items", std::nullopt), upd("orders", UpdateKind::remove),
            upd("order_items", UpdateKind::remove), upd("kitchen_cancels", UpdateKind::remove)}}));
}

TEST(AppDatabaseNotices, EveryTableCanBeReportedAtOnce)
{
    // This case needs the schema TempDatabase opens by default, not the three cascade tables, so
    // it also collects its notices itself.
    TempDatabase temp;
    QList<TableUpdates> notices;
    QObject::connect(&temp.db(), &AppDatabase::tablesUpdated,
        [&](const TableUpdates &updates) { notices.append(updates); });
    temp->markAllTablesUpdated();
    ASSERT_EQ(notices.size(), 1);
    // One table can be reported under several kinds; the set keeps each name once, so 23 counts
    // distinct tables and must change when the schema gains or loses one.
    QSet<QString> tables;
    for (const TableUpdate &u : notices.at(0))
        tables.insert(u.table);
    EXPECT_EQ(tables.size(), 23);
    EXPECT_TRUE(notices.at(0).contains(upd("stock_count_lines", UpdateKind::remove)));
}

// ---- Threads and jobs

TEST(AppDatabaseThreads, AnotherThreadsStatementWaitsForTheOpenTransaction)
{
    CascadeDatabase t;
    t.addOrder();
    // A count is never negative, so -1 means that the reader has not got its answer yet. It is
    // atomic because two threads use it.
    std::atomic<qint64> seen = -1;
    // Declared outside the transaction so that it can be joined after it: a join inside would wait
    // for a reader that itself waits for the transaction to end.
    std::thread reader;
    t->transaction([&] {
        t.addOrder();
        // Sharing the connection, the reader would see this half-done transaction if it
        // were let in now.
        reader = std::thread([&] { seen = t.count(QStringLiteral("orders")); });
        // Gives the reader time to try. Had it been let in, it would have counted 2: the order
        // from before and the uncommitted one.
        QThread::msleep(50);
        EXPECT_EQ(seen, -1);
        t.addOrder();
    });
    reader.join();
    // One order from before the transaction and both from inside it, never a number between.
    EXPECT_EQ(seen, 3);
}

TEST(AppDatabaseThreads, AJobRunsOnTheWorkerAndItsResultArrivesOnTheCallersThread)
{
    CascadeDatabase t;
    QObject context;
    QThread *jobThread = nullptr;
    QThread *doneThread = nullptr;
    std::optional<qint64> result;
    t->run(
        [&] {
            // Written on the worker without a lock; the test reads it only after the result, which
            // follows the job, has arrived.
            jobThread = QThread::currentThread();
            return t.addOrder();
        },
        &context,
        [&](qint64 id) {
            doneThread = QThread::currentThread();
            result = id;
        },
        [](std::exception_ptr) { FAIL() << "the job failed"; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 1);
    // Different threads for the job and the test, but the same one for the callback and the test.
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(doneThread, QThread::currentThread());
    // The write's notice comes to this thread too.
    ASSERT_TRUE(waitFor([&] { return !t.notices.isEmpty(); }));
}

TEST(AppDatabaseThreads, AJobsExceptionArrivesOnTheCallersThread)
{
    CascadeDatabase t;
    QObject context;
    QString message;
    // The lambda only throws, so its return type has to be spelled out to match the result
    // callback's int.
    t->run([]() -> int { throw AppException(QStringLiteral("Không được phép.")); }, &context,
        [](int) { FAIL() << "a failed job reported a result"; },
        [&](std::exception_ptr error) {
            // An exception_ptr can be examined only by rethrowing it; the catch shows that the
            // type thrown on the worker has survived the crossing.
            try {
                std::rethrow_exception(error);
            } catch (const AppException &e) {
                message = e.message();
            }
        });
    ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Không được phép."));
}

TEST(AppDatabaseThreads, JobsRunInTheOrderPostedAndSkipTheCallbackOfAGoneContext)
{
    CascadeDatabase t;
    QList<int> order;
    QObject context;
    // Held by pointer so that the context can be destroyed while its job is still pending or
    // running.
    auto gone = std::make_unique<QObject>();
    bool goneCalled = false;
    // The sleep keeps this job from finishing before the context is reset just below.
    t->run([] { QThread::msleep(20); }, gone.get(), [&] { goneCalled = true; },
        [](std::exception_ptr) {});
    gone.reset();
    for (int i = 0; i < 5; ++i)
        t->run([i] { return i; }, &context, [&](int value) { order << value; },
            [](std::exception_ptr) {});
    // The slow job was posted first, so once all five later results are in, its callback has had
    // its chance to run.
    ASSERT_TRUE(waitFor([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (QList<int> {0, 1, 2, 3, 4}));
    EXPECT_FALSE(goneCalled);
}

TEST(AppDatabaseThreads, StatementsOnAForbiddenThreadAreRefused)
{
    CascadeDatabase t;
    // From here on the fixture's own helpers throw too when called directly from the test, so the
    // insert that must succeed goes through run().
    t->forbidStatementsOn(QThread::currentThread());
    EXPECT_THROW(t.addOrder(), DatabaseError);
    QObject context;
    std::optional<qint64> id;
    t->run([&] { return t.addOrder(); }, &context, [&](qint64 v) { id = v; },
        [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&] { return id.has_value(); }));
}

// ---- Closing

TEST(AppDatabaseClose, JobsPostedBeforeFinishAndEverythingAfterFailsCleanly)
{
    CascadeDatabase t;
    QObject context;
    bool earlierDone = false;
    // The sleep makes it likely that close() comes while this job is still unfinished.
    t->run(
        [&] {
            QThread::msleep(20);
            return t.addOrder();
        },
        &context, [&](qint64) { earlierDone = true; }, [](std::exception_ptr) {});
    t->close();
    EXPECT_THROW(t->select(QStringLiteral("SELECT 1")), DatabaseError);
    EXPECT_THROW(t->transaction([] {}), DatabaseError);
    // Closing again is allowed and does nothing harmful, unlike the statements above, which throw.
    EXPECT_NO_THROW(t->close());

    bool laterFailed = false;
    // A job posted after the close is not run, and the refusal arrives through the error callback
    // instead of being thrown by run() itself.
    t->run([] { return 1; }, &context, [](int) { FAIL() << "ran after close"; },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const DatabaseError &) {
                laterFailed = true;
            }
        });
    ASSERT_TRUE(waitFor([&] { return earlierDone && laterFailed; }));
}

TEST(AppDatabaseClose, IsRefusedInsideATransaction)
{
    CascadeDatabase t;
    t->transaction([&] {
        // The exception is caught here, inside the transaction, so the transaction goes on and
        // commits; the count of 1 afterwards shows that the refused close left the database
        // usable.
        EXPECT_THROW(t->close(), DatabaseError);
        t.addOrder();
    });
    EXPECT_EQ(t.count(QStringLiteral("orders")), 1);
}

} // namespace
