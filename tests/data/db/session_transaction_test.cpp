/*
 * Checks how the database worker orders jobs around an open transaction. Jobs are queued with
 * runAs for a session or run for none, and their callbacks set flags that waitFor watches. While a
 * session holds a transaction, only its own jobs go on; the others stay queued until it commits or
 * ends.
 */
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A transaction that a session keeps open across several worker jobs, as a LAN client's
// does on the host.
class SessionTransaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.hostSql(u"CREATE TABLE IF NOT EXISTS probe (v INTEGER)"_s);
    }

    // Queues a job for the session and waits until it has ended. True means that it ended, by
    // success or by an exception; the tag is logged on success only.
    template<class Job> bool runAs(AppDatabase::SessionId session, Job job, QStringList *log, QString tag)
    {
        bool done = false;
        db->runAs(
            session, std::move(job), &context,
            [&done, log, tag] {
                done = true;
                log->append(tag);
            },
            [&done](const std::exception_ptr &) { done = true; });
        return waitFor([&] { return done; });
    }

    qint64 count()
    {
        return std::get<qint64>(db->select(u"SELECT COUNT(*) FROM probe"_s).rows.at(0).at(0));
    }

    TempDatabase db;
    // Declared after `db`, so it is destroyed first, while the database still exists.
    QObject context;
};

TEST_F(SessionTransaction, OtherJobsWaitInTheQueueUntilTheSessionCommits)
{
    const auto a = AppDatabase::newSession();
    const auto b = AppDatabase::newSession();
    QStringList log;
    int depth = 0;
    ASSERT_TRUE(runAs(a, [&] {
        depth = db->beginSessionTransaction();
        db->execute(u"INSERT INTO probe VALUES (1)"_s);
    }, &log, u"a-begin"_s));
    EXPECT_EQ(depth, 1);

    // Jobs of another session and plain jobs queue up behind the open transaction without
    // blocking the worker: the session's own next job still runs.
    bool otherDone = false, plainDone = false;
    qint64 seenByOther = -1;
    db->runAs(b, [&] { seenByOther = count(); }, &context, [&] { otherDone = true; },
        [](const std::exception_ptr &) { });
    db->run([&] { db->execute(u"INSERT INTO probe VALUES (3)"_s); }, &context,
        [&] { plainDone = true; }, [](const std::exception_ptr &) { });
    ASSERT_TRUE(runAs(a, [&] { db->execute(u"INSERT INTO probe VALUES (2)"_s); }, &log, u"a-more"_s));
    EXPECT_FALSE(otherDone);
    EXPECT_FALSE(plainDone);

    // The argument is the depth that the begin returned.
    ASSERT_TRUE(runAs(a, [&] { db->commitSessionTransaction(1); }, &log, u"a-commit"_s));
    ASSERT_TRUE(waitFor([&] { return otherDone && plainDone; }));
    // The session's two rows are there but not the third: the reading job was queued before the
    // plain insert and ran before it.
    EXPECT_EQ(seenByOther, 2);
    EXPECT_EQ(count(), 3);
}

TEST_F(SessionTransaction, EndingASessionRollsItsTransactionBack)
{
    const auto a = AppDatabase::newSession();
    QStringList log;
    ASSERT_TRUE(runAs(a, [&] {
        // Two nested levels are opened and neither is committed, so ending the session has to undo
        // both inserts.
        db->beginSessionTransaction();
        db->execute(u"INSERT INTO probe VALUES (1)"_s);
        db->beginSessionTransaction();
        db->execute(u"INSERT INTO probe VALUES (2)"_s);
    }, &log, u"a"_s));
    db->endSession(a);
    bool read = false;
    // Starts at -1 so that the 0 expected below can only come from the count.
    qint64 rows = -1;
    db->run([&] { return count(); }, &context, [&](qint64 n) { rows = n; read = true; },
        [](const std::exception_ptr &) { });
    ASSERT_TRUE(waitFor([&] { return read; }));
    EXPECT_EQ(rows, 0);
}

TEST_F(SessionTransaction, SessionJobsWaitForAnotherThreadsTransaction)
{
    const auto a = AppDatabase::newSession();
    bool done = false;
    {
        // This transaction belongs to the test's own thread and not to a session.
        Transaction tx(db.db());
        db->execute(u"INSERT INTO probe VALUES (1)"_s);
        db->runAs(a, [&] { db->execute(u"INSERT INTO probe VALUES (2)"_s); }, &context,
            [&] { done = true; }, [](const std::exception_ptr &) { });
        // The session job waits instead of running inside this thread's transaction.
        EXPECT_FALSE(waitFor([&] { return done; }, 200));
        // The commit releases the waiting job, and its insert then makes the second row.
        tx.commit();
    }
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(count(), 2);
}

} // namespace
