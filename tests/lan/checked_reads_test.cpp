#include "data/db/database_error.h"
#include "lan/link_relay.h"
#include "remote_link.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tablets whose transactions read before they open at the host, over TCP on 127.0.0.1 through
// the secure channel; the host checks those reads inside the transaction when it opens. What
// they read and change are two numbers of the host's file, a and b (the order of two
// categories).
class CheckedReads : public ::testing::Test
{
protected:
    explicit CheckedReads(
        bool throughARelay = false, const RemoteHostLimits &limits = RemoteServer::defaultLimits())
        : server(host.db(), limits)
    {
        const auto route = [this](quint16 port) {
            relay = std::make_unique<LinkRelay>(port);
            return relay->port();
        };
        connection = connectTo(server, QString(),
            throughARelay ? SocketPair::open(route) : SocketPair::open());
        db = remoteDatabase(*connection);
        run([this] { db->ensureOpen(); });
        host->customStatement(
            u"INSERT INTO categories (id, name, sort_order) VALUES (1, 'A', 0), (2, 'B', 0)"_s);
    }
    ~CheckedReads() override { closeLinkThenDatabase(connection, db); }

    template<class Job> auto run(Job job) -> decltype(job()) { return runOnWorker(*db, context, job); }

    // a and b as the host holds them.
    std::pair<qint64, qint64> hostRow() { return {readA(host.db()), readB(host.db())}; }

    static qint64 readNumber(AppDatabase &on, qint64 id)
    {
        return std::get<qint64>(
            on.select(u"SELECT sort_order FROM categories WHERE id = ?1"_s, {id}).rows.at(0).at(0));
    }
    static qint64 readA(AppDatabase &on) { return readNumber(on, 1); }
    static qint64 readB(AppDatabase &on) { return readNumber(on, 2); }
    static void writeA(AppDatabase &on, qint64 a)
    {
        on.writeUnanswered(u"UPDATE categories SET sort_order = ?1 WHERE id = 1"_s, {a},
            {TableUpdate {u"categories"_s, UpdateKind::update}});
    }

    // Another machine's change of what the tablet read, made while the tablet's transaction has
    // not opened at the host (so the host holds nothing for it).
    void hostChangesBoth()
    {
        host->customStatement(u"UPDATE categories SET sort_order = sort_order + 100"_s);
    }

    TempDatabase host;
    RemoteServer server;
    std::unique_ptr<LinkRelay> relay;
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> db;
    QObject context;
};

// A tablet adds one to what it read. Whenever another machine changed that read before the
// transaction opened at the host, nothing of that run stays and the transaction runs again,
// reading afresh; a read that changes at every run it is given ends it with a sentence that
// says nothing was stored, and the row holds what the other machine wrote.
TEST_F(CheckedReads, ARunWhoseReadChangedRunsAgainUntilItHoldsOrTellsThatNothingWasStored)
{
    struct Case
    {
        const char *name;
        int changedRuns; // the first runs whose read the host changes
        bool stored;
    };
    const Case cases[] = {
        {"the first run's read changed", 1, true},
        {"the first two runs' reads changed", 2, true},
        {"every run's read changed", 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 start = hostRow().first;
        int runs = 0;
        std::optional<QString> refused;
        run([&] {
            try {
                db->transaction(AppDatabase::mayRunTwice, [&] {
                    ++runs;
                    const qint64 seen = readA(*db);
                    if (runs <= c.changedRuns)
                        hostChangesBoth();
                    writeA(*db, seen + 1);
                });
            } catch (const AppException &e) {
                refused = e.message();
            }
        });
        const qint64 changedBy = 100 * std::min(runs, c.changedRuns);
        if (c.stored) {
            EXPECT_EQ(runs, c.changedRuns + 1);
            EXPECT_FALSE(refused.has_value());
            EXPECT_EQ(hostRow().first, start + changedBy + 1);
        } else {
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(*refused, ReadsKeptChangingError().message());
            EXPECT_GT(runs, 2);
            EXPECT_EQ(hostRow().first, start + changedBy) << "nothing of the tablet's runs stayed";
        }
        EXPECT_TRUE(server.activeExecutors().isEmpty());
    }
    EXPECT_FALSE(connection->isClosed());
}

// A run whose read changed costs the tablet the crossings of the run that follows, its read and
// its commit, and nothing more: the refused run's rollback is not waited for.
TEST_F(CheckedReads, TheRunAfterAChangedReadWaitsOnlyForItsReadAndItsCommit)
{
    int runs = 0;
    const qint64 before = connection->requestCount();
    run([&] {
        db->transaction(AppDatabase::mayRunTwice, [&] {
            const qint64 seen = readA(*db);
            if (++runs == 1)
                hostChangesBoth();
            writeA(*db, seen + 1);
        });
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(connection->requestCount() - before, 4) << "a read and a commit for each run";
    EXPECT_EQ(hostRow().first, 101);
    // The rollback's answer is read with the next request, which finds the host as it was.
    EXPECT_EQ(run([&] { return readA(*db); }), 101);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// A transaction that only reads opens at the host with its commit, which checks its reads: what
// it gives back is one state of the row, never a's old value beside b's new one.
TEST_F(CheckedReads, AReadOnlyTransactionIsCheckedAtItsCommit)
{
    int runs = 0;
    const auto [a, b] = run([&] {
        return db->transaction(AppDatabase::mayRunTwice, [&] {
            ++runs;
            const qint64 seenA = readA(*db);
            if (runs == 1)
                hostChangesBoth();
            return std::pair(seenA, readB(*db));
        });
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 100);
}

// A body that catches the failure of a check (as a step that must not cost the sale catches
// whatever its statements throw) and goes on: its commit is refused all the same, and the
// transaction runs again on what the row holds now.
TEST_F(CheckedReads, ACheckFailureCaughtInsideTheBodyStillRunsTheTransactionAgain)
{
    int runs = 0;
    int caught = 0;
    run([&] {
        db->transaction(AppDatabase::mayRunTwice, [&] {
            ++runs;
            const qint64 seen = readA(*db);
            if (runs == 1)
                hostChangesBoth();
            writeA(*db, seen + 1);
            try {
                db->execute(u"SELECT 1"_s); // waits, so the check's answer is read before it
            } catch (const std::exception &) {
                ++caught;
            }
        });
    });
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(hostRow().first, 101);
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// Two tablets add to the same number at once, each many times, back to back: every addition
// that was told as done stays exactly once, and one whose read the other tablet changed at
// every run it was given is told as not stored, with the sentence that says so.
TEST_F(CheckedReads, TwoTabletsRacingOnOneNumberLoseNoAdditionAndTellEveryRefusal)
{
    auto secondConnection = connectTo(server);
    auto second = remoteDatabase(*secondConnection);
    constexpr int perTablet = 15;
    int done = 0;
    QStringList refusals;
    for (AppDatabase *tablet : {db.get(), second.get()}) {
        for (int i = 0; i < perTablet; ++i) {
            tablet->run([tablet] {
                tablet->transaction(
                    AppDatabase::mayRunTwice, [&] { writeA(*tablet, readA(*tablet) + 1); });
            },
                &context, [&] { ++done; },
                [&](const std::exception_ptr &e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const AppException &refusal) {
                        refusals.append(refusal.message());
                    } catch (const std::exception &other) {
                        refusals.append(QString::fromUtf8(other.what()));
                    }
                });
        }
    }
    ASSERT_TRUE(waitFor([&] { return done + refusals.size() == 2 * perTablet; }, 60000));
    EXPECT_EQ(hostRow().first, done);
    EXPECT_GT(done, 0);
    for (const QString &refusal : refusals)
        EXPECT_EQ(refusal, ReadsKeptChangingError().message());
    EXPECT_TRUE(server.activeExecutors().isEmpty());
}

// The tablet's link passes through a relay that can hold the host's answers back.
class CheckedReadsThroughARelay : public CheckedReads
{
protected:
    // A transaction that idles at the host is cut only after a minute: what ends one in these
    // tests is never that limit.
    static RemoteHostLimits patientHost()
    {
        RemoteHostLimits limits = RemoteServer::defaultLimits();
        limits.idle = std::chrono::minutes(1);
        return limits;
    }
    CheckedReadsThroughARelay() : CheckedReads(true, patientHost()) { }
    ~CheckedReadsThroughARelay() override { relay->resetLinks(); }
};

// The run after a changed read waits for its read as the first did: while that answer is on
// its way the host holds nothing for the tablet, and its own till is not kept waiting.
TEST_F(CheckedReadsThroughARelay, WhileTheNextRunWaitsForItsReadTheHostHoldsNothing)
{
    int runs = 0;
    bool ended = false;
    db->run(
        [&] {
            db->transaction(AppDatabase::mayRunTwice, [&] {
                if (++runs == 2)
                    QMetaObject::invokeMethod(
                        relay.get(), [&] { relay->holdAnswers(); }, Qt::BlockingQueuedConnection);
                const qint64 seen = readA(*db);
                if (runs == 1)
                    hostChangesBoth();
                writeA(*db, seen + 1);
            });
        },
        &context, [&] { ended = true; }, [&](const std::exception_ptr &) { ended = true; });
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }));
    });
    ASSERT_TRUE(waitFor([&] { return relay->heldBytes() > 0; }));
    ASSERT_TRUE(waitFor([&] { return server.waitingRequests() == 0 && server.runningRequests() == 0; }));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(server.activeExecutors().isEmpty()) << "the host holds its turn for the tablet";
}

// A run whose checked read changed is refused at its commit, which the tablet can only answer
// by rolling back: the host rolls it back as it refuses it and goes on, holding nothing while
// the refusal crosses the link (here it never arrives). Nothing of the run stays.
TEST_F(CheckedReadsThroughARelay, ARefusedCommitHoldsNothingWhileTheRefusalCrossesTheLink)
{
    bool ended = false;
    db->run(
        [&] {
            db->transaction(AppDatabase::mayRunTwice, [&] {
                const qint64 seen = readA(*db);
                hostChangesBoth();
                QMetaObject::invokeMethod(
                    relay.get(), [&] { relay->holdAnswers(); }, Qt::BlockingQueuedConnection);
                writeA(*db, seen + 1);
            });
        },
        &context, [&] { ended = true; }, [&](const std::exception_ptr &) { ended = true; });
    const auto cut = qScopeGuard([&] {
        relay->resetLinks();
        EXPECT_TRUE(waitFor([&] { return ended; }, 30000));
        EXPECT_EQ(hostRow().first, 100) << "the refused run stored nothing";
    });
    // The opening, its check, the write and the commit reach the host, and the transaction
    // ends there (the turn it held is counted as it ends).
    EXPECT_TRUE(waitFor([&] { return server.turnHeld().count() > 0; }))
        << "the host holds its turn until the tablet hears of the refusal and rolls back";
    EXPECT_TRUE(server.activeExecutors().isEmpty());
    EXPECT_FALSE(ended) << "the tablet has not heard of the refusal yet";
    EXPECT_GT(relay->heldBytes(), 0);
    EXPECT_EQ(hostRow().first, 100);
}

} // namespace
