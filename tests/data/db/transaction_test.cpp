/*
 * Runs transactions, nested ones and the scope guard on a small database of orders and order
 * items, and watches two results: which rows survive and which table updates reach the notices
 * list. A nested transaction is a savepoint. Its reports pass to its parent when it commits and
 * are dropped when it fails, and they come out as a single notice once the outermost transaction
 * has committed. The last test reads the SQL itself to pin the statements behind this.
 */
#include "cascade_database.h"
#include "data/db/database_error.h"
#include "data/db/sqlite_executor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The two reports expected below. Both tables report an insert once per transaction, however many
// rows went in.
const TableUpdate orderInsert {QStringLiteral("orders"), UpdateKind::insert};
const TableUpdate itemInsert {QStringLiteral("order_items"), UpdateKind::insert};

TEST(Transaction, CommitsItsWritesAndReportsThemOnceWhenItEnds)
{
    CascadeDatabase t;
    // transaction() returns what its body returns, here the first order's id. Two orders and one
    // item are written, yet the notice below holds a single entry for orders.
    const qint64 id = t->transaction([&] {
        const qint64 order = t.addOrder();
        t.addItem(order);
        t.addOrder();
        EXPECT_TRUE(t.notices.isEmpty()) << "reported before the commit";
        return order;
    });
    EXPECT_EQ(id, 1);
    EXPECT_EQ(t.count(QStringLiteral("orders")), 2);
    EXPECT_EQ(t.notices, (QList<TableUpdates> {{orderInsert, itemInsert}}));
}

TEST(Transaction, AFailureRollsBackEveryWriteReportsNothingAndPassesTheErrorOn)
{
    CascadeDatabase t;
    try {
        // The body throws an error that has nothing to do with the database, so catching that very
        // type shows it was passed on unchanged and not wrapped.
        t->transaction([&] {
            t.addItem(t.addOrder());
            throw std::invalid_argument("the body's own error");
        });
        FAIL() << "the error was swallowed";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "the body's own error");
    }
    EXPECT_EQ(t.count(QStringLiteral("orders")), 0);
    EXPECT_EQ(t.count(QStringLiteral("order_items")), 0);
    EXPECT_TRUE(t.notices.isEmpty());
}

TEST(Transaction, AFailedSavepointCaughtByItsParentUndoesOnlyItsOwnWrites)
{
    CascadeDatabase t;
    // The savepoint writes an item and then fails on the repeated note "outer". Its rollback
    // removes the item, the parent catches the error and goes on, and the orders "outer" and
    // "after" remain: 2 orders, 0 items.
    t->transaction([&] {
        const qint64 order = t.addOrder(QStringLiteral("outer"));
        try {
            t->transaction([&] {
                t.addItem(order);
                t.addOrder(QStringLiteral("outer")); // breaks the unique note
            });
        } catch (const SqlError &) { }
        t.addOrder(QStringLiteral("after"));
    });
    EXPECT_EQ(t.count(QStringLiteral("orders")), 2);
    EXPECT_EQ(t.count(QStringLiteral("order_items")), 0);
    // The savepoint's report on order_items went with it.
    EXPECT_EQ(t.notices, (QList<TableUpdates> {{orderInsert}}));
}

TEST(Transaction, ACommittedSavepointHandsItsReportsToItsParent)
{
    CascadeDatabase t;
    // Releasing a savepoint is not final: its rows and reports still depend on the outer
    // transaction, which fails here and takes both away.
    EXPECT_THROW(t->transaction([&] {
        t->transaction([&] { t.addItem(t.addOrder()); });
        throw std::runtime_error("outer fails after the savepoint committed");
    }),
        std::runtime_error);
    EXPECT_EQ(t.count(QStringLiteral("order_items")), 0);
    EXPECT_TRUE(t.notices.isEmpty());

    t->transaction([&] { t->transaction([&] { t.addItem(t.addOrder()); }); });
    EXPECT_EQ(t.notices, (QList<TableUpdates> {{orderInsert, itemInsert}}));
}

TEST(Transaction, WhenSqliteRollsTheWholeTransactionBackNothingOfItSurvives)
{
    CascadeDatabase t;
    // OR ROLLBACK makes SQLite end the whole transaction, savepoints and all.
    const QString rollingInsert
        = QStringLiteral("INSERT OR ROLLBACK INTO orders (note) VALUES (?1)");
    // The repeated note "first" ends the transaction inside SQLite while two C++ levels are still
    // open. The body catches both errors and returns normally, and the outer call must still
    // throw, since there is nothing left to commit.
    EXPECT_THROW(t->transaction([&] {
        t.addOrder(QStringLiteral("first"));
        try {
            t->transaction([&] { t->execute(rollingInsert, {QStringLiteral("first")}); });
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.transactionLost());
        }
        // Carrying on would write outside any transaction; it must be refused instead.
        EXPECT_THROW(t.addOrder(QStringLiteral("second")), DatabaseError);
    }),
        DatabaseError);
    EXPECT_EQ(t.count(QStringLiteral("orders")), 0);
    EXPECT_TRUE(t.notices.isEmpty());

    // The next transaction starts clean.
    t->transaction([&] { t.addOrder(QStringLiteral("again")); });
    EXPECT_EQ(t.count(QStringLiteral("orders")), 1);
}

TEST(Transaction, TheGuardRollsBackUnlessCommitted)
{
    CascadeDatabase t;
    {
        // Leaving the block without commit() runs the guard's destructor, which rolls the order
        // back. The second block differs just by its commit.
        Transaction tx(t.db());
        t.addOrder();
    }
    EXPECT_EQ(t.count(QStringLiteral("orders")), 0);
    {
        Transaction tx(t.db());
        t.addOrder();
        tx.commit();
    }
    EXPECT_EQ(t.count(QStringLiteral("orders")), 1);
}

TEST(Transaction, TheOutermostBeginsImmediateAndNestedOnesAreSavepoints)
{
    QTemporaryDir dir;
    auto executor
        = std::make_unique<SqliteExecutor>(dir.filePath(QStringLiteral("t.sqlite")), cascadePlan());
    // Declared before db, which takes over the executor and with it the hook that writes here, so
    // the list outlives both.
    QStringList traced;
    executor->setTraceHook([&](const QString &sql) { traced << sql; });
    AppDatabase db(std::move(executor));
    // One query first, so that whatever runs when the database opens is traced and cleared before
    // the part under test.
    db.select(QStringLiteral("SELECT 1"));
    traced.clear();
    db.transaction([&] {
        db.transaction([&] {});
        EXPECT_THROW(db.transaction([] { throw std::runtime_error("x"); }), std::runtime_error);
    });
    // The number in the savepoint's name is the nesting depth, with the outermost transaction as
    // 1, so two siblings in turn both use 2. ROLLBACK TO undoes the writes but leaves the
    // savepoint open in SQLite, hence the RELEASE after it. BEGIN IMMEDIATE takes the write lock
    // at the start and not at the first write.
    EXPECT_EQ(traced,
        (QStringList {
            QStringLiteral("BEGIN IMMEDIATE"),
            QStringLiteral("SAVEPOINT korvane_sp2"),
            QStringLiteral("RELEASE SAVEPOINT korvane_sp2"),
            QStringLiteral("SAVEPOINT korvane_sp2"),
            QStringLiteral("ROLLBACK TRANSACTION TO SAVEPOINT korvane_sp2"),
            QStringLiteral("RELEASE SAVEPOINT korvane_sp2"),
            QStringLiteral("COMMIT TRANSACTION"),
        }));
}

} // namespace
