/*
 * Runs statements straight through one SqliteConnection on a temporary file and checks what comes
 * back: values, row ids, change counts, column names and errors. The later tests put a
 * RemoteStatementScope around the calls. While that object lives, statements run on another
 * machine's behalf: they use a separate statement cache, have limits on length and time, can be
 * stopped, and note the tables they write. The scope is then asked for its notes or for the reason
 * it stopped a statement.
 */
#include "data/db/database_error.h"
#include "data/db/remote_statement_scope.h"
#include "data/db/sqlite_connection.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

class SqliteConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        connection_.open();
        // `v` has no declared type, so SQLite stores a value in the kind it was bound as and
        // converts nothing.
        connection_.run(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
    }

    // Empties the table first, so that the one row read back is the one just written.
    SqlValue roundTrip(const SqlValue &value)
    {
        connection_.run(QStringLiteral("DELETE FROM t"));
        connection_.run(QStringLiteral("INSERT INTO t (v) VALUES (?1)"), {value});
        SqlResult result;
        connection_.run(QStringLiteral("SELECT v FROM t"), {}, &result);
        return result.rows.at(0).at(0);
    }

    // The order of these two members matters: the connection takes its path from the directory,
    // and being declared later it is destroyed first, before the directory is removed.
    QTemporaryDir dir_;
    SqliteConnection connection_ {QDir(dir_.path()).filePath(QStringLiteral("t.sqlite"))};
};

TEST_F(SqliteConnectionTest, ValuesOfEveryKindComeBackAsBound)
{
    // The edges of each kind. The smallest integer is written as a subtraction because its digits
    // alone do not fit a signed literal. The empty text and the empty blob must not come back as
    // NULL, a NUL must not cut the text short, and a ?2 inside a bound text is no parameter.
    const QList<SqlValue> values = {
        std::monostate(),
        qint64(0),
        qint64(-9223372036854775807LL - 1),
        qint64(9223372036854775807LL),
        2.5,
        QString(),
        QStringLiteral("Cà phê sữa đá ☕ 'quoted' ?2"),
        QString(QChar(0)) + QStringLiteral("after a NUL"),
        QByteArray(),
        QByteArray("\x00\x01\xff", 3),
    };
    for (const SqlValue &value : values) {
        const SqlValue back = roundTrip(value);
        // The kind is compared apart from the value, so that a failure says whether the type or
        // the content changed.
        EXPECT_EQ(back.index(), value.index()) << "kind of value " << values.indexOf(value);
        EXPECT_TRUE(back == value) << "value " << values.indexOf(value);
    }
}

TEST_F(SqliteConnectionTest, ReportsRowIdsChangesAndColumnNames)
{
    const auto first = connection_.run(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
    const auto second
        = connection_.run(QStringLiteral("INSERT INTO t (v) VALUES (?1)"), {QStringLiteral("b")});
    EXPECT_EQ(first.lastInsertId, 1);
    EXPECT_EQ(second.lastInsertId, 2);
    // Both rows inserted above match, hence 2.
    EXPECT_EQ(connection_.run(QStringLiteral("UPDATE t SET v = 'c'")).changes, 2);

    SqlResult result;
    connection_.run(QStringLiteral("SELECT id AS number, v FROM t ORDER BY id"), {}, &result);
    EXPECT_EQ(result.columns, (QStringList {QStringLiteral("number"), QStringLiteral("v")}));
    EXPECT_EQ(result.rows.size(), 2);
}

TEST_F(SqliteConnectionTest, RefusesTextsThatAreNotExactlyOneStatementWithItsArguments)
{
    // In order: two statements, no statement, an argument missing, an argument too many.
    const QList<std::pair<QString, SqlArgs>> refused = {
        {QStringLiteral("INSERT INTO t (v) VALUES (1); DELETE FROM t"), {}},
        {QStringLiteral("  -- nothing"), {}},
        {QStringLiteral("INSERT INTO t (v) VALUES (?1)"), {}},
        {QStringLiteral("INSERT INTO t (v) VALUES (?1)"), {qint64(1), qint64(2)}},
    };
    for (const auto &[sql, args] : refused)
        EXPECT_THROW(connection_.run(sql, args), DatabaseError) << sql.toStdString();

    // A count of 0 shows that the first text was refused as a whole and that its INSERT did not
    // run before the second statement was found.
    SqlResult result;
    connection_.run(QStringLiteral("SELECT count(*) FROM t"), {}, &result);
    EXPECT_EQ(std::get<qint64>(result.rows.at(0).at(0)), 0);
    // A trailing semicolon and comment are not a second statement.
    EXPECT_NO_THROW(connection_.run(QStringLiteral("DELETE FROM t; -- done")));
}

TEST_F(SqliteConnectionTest, AnSqliteRefusalCarriesItsCodeAndLeavesTheStatementReusable)
{
    connection_.run(QStringLiteral("CREATE TABLE u (k TEXT NOT NULL UNIQUE)"));
    const QString insert = QStringLiteral("INSERT INTO u (k) VALUES (?1)");
    connection_.run(insert, {QStringLiteral("x")});
    try {
        connection_.run(insert, {QStringLiteral("x")});
        FAIL() << "a duplicate key was accepted";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.code(), 19); // SQLITE_CONSTRAINT
        // A broken constraint undoes its own statement and leaves a surrounding transaction alone.
        EXPECT_FALSE(e.transactionLost());
    }
    // The same text with a new key has to work, which needs the statement to be reset after its
    // failure.
    EXPECT_NO_THROW(connection_.run(insert, {QStringLiteral("y")}));
}

// Another machine's statements have a cache of their own: however many distinct texts it
// sends, the program's own statements stay prepared, and its own cache stays bounded.
TEST_F(SqliteConnectionTest, AnotherMachinesTextsNeverEvictTheProgramsOwnStatements)
{
    const QString own = QStringLiteral("SELECT v FROM t WHERE id = ?1");
    connection_.run(own, {qint64(1)});
    // Taken after the first run, so the preparing of `own` is already counted.
    const quint64 before = connection_.statementsPrepared();
    constexpr int flood = 1000;
    {
        const RemoteStatementScope scope;
        for (int i = 0; i < flood; ++i)
            connection_.run(QStringLiteral("SELECT %1").arg(i));
        // The oldest of the flood went to make room for the newer ones.
        connection_.run(QStringLiteral("SELECT 0"));
    }
    connection_.run(own, {qint64(1)});
    // The flood prepares 1000 texts and the repeated SELECT 0 one more, since it had been evicted.
    // `own` adds nothing; had it been evicted, the count would be one higher.
    EXPECT_EQ(connection_.statementsPrepared(), before + flood + 1);
}

// Another machine's statement notes, in its scope, the tables it wrote and how, as SQLite read its
// text: once it ran to its end, and each time its kept text runs again. Its host reports them as
// its own changes.
TEST_F(SqliteConnectionTest, ARemoteStatementNotesTheTablesItWrote)
{
    connection_.run(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY, t_id, n UNIQUE)"));
    // Gives the INSERT from a SELECT below a row to copy.
    connection_.run(QStringLiteral("INSERT INTO t (v) VALUES (0)"));
    const auto write = [](const char *table, UpdateKind kind) {
        return TableUpdate {QString::fromLatin1(table), kind};
    };
    const QString insert = QStringLiteral("INSERT INTO u (t_id, n) VALUES (1, ?1)");
    struct Case
    {
        const char *name;
        QString sql;
        SqlArgs args;
        TableUpdates writes;
    };
    // The cases share the tables and depend on their order. The inserts leave n = 1, 2 and 3 in
    // `u`; the upsert and the failing write both need the 1 to be there. The upsert notes an
    // insert and an update although only the update happens, because the notes follow the text and
    // not the rows.
    const Case cases[] = {
        {"an insert", insert, {qint64(1)}, {write("u", UpdateKind::insert)}},
        {"the same text again", insert, {qint64(2)}, {write("u", UpdateKind::insert)}},
        {"an insert that reads another table",
            QStringLiteral("INSERT INTO u (t_id, n) SELECT id, 3 FROM t"), {},
            {write("u", UpdateKind::insert)}},
        {"an update", QStringLiteral("UPDATE t SET v = 1"), {}, {write("t", UpdateKind::update)}},
        {"an upsert",
            QStringLiteral("INSERT INTO u (n) VALUES (1) ON CONFLICT (n) DO UPDATE SET t_id = 2"),
            {},
            {write("u", UpdateKind::insert), write("u", UpdateKind::update)}},
        {"a delete of every row", QStringLiteral("DELETE FROM t"), {},
            {write("t", UpdateKind::remove)}},
        {"a write that fails", insert, {qint64(1)}, {}},
        {"a read", QStringLiteral("SELECT COUNT(*) FROM u"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new scope for each case, so no notes carry over from the one before.
        RemoteStatementScope scope;
        try {
            connection_.run(c.sql, c.args);
        } catch (const SqlError &) {
        }
        EXPECT_EQ(scope.takeWrites(), c.writes);
        EXPECT_TRUE(scope.takeWrites().isEmpty()) << "taken once";
    }
}

// A remote statement's text is refused past its length before SQLite reads it, and its
// preparing stops when its stop is set, long before SQLite would have finished it.
TEST_F(SqliteConnectionTest, ARemoteTextIsMeasuredAndItsPreparingInterrupted)
{
    // "SELECT 1 WHERE 1 IN (0, 1, 2, …)", about 25 MB: seconds to prepare.
    QString slow = QStringLiteral("SELECT 1 WHERE 1 IN (0");
    // The numbers and separators come to just under 26 million characters, so the reserved space
    // is enough and the text is not copied again while it grows.
    slow.reserve(26'000'000);
    for (int i = 1; i < 3'000'000; ++i)
        slow += QStringLiteral(", ") + QString::number(i);
    slow += u')';

    {
        const RemoteStatementScope scope;
        try {
            connection_.run(slow);
            FAIL() << "a text over the length limit ran";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.code(), SQLITE_TOOBIG);
        }
        // The scope tells why it refused, which the error code alone does not.
        EXPECT_EQ(scope.stopReason(), RemoteStatementScope::StopReason::textLength);
    }

    // The limits are raised so that only the stop can end the statement: 64 MB is well above the
    // text's 26, and a minute is far longer than the 700 ms before the flag is set.
    RemoteStatementScope::Limits limits;
    limits.timeBudget = std::chrono::minutes(1);
    limits.maxSqlBytes = 64 * 1024 * 1024;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    limits.stop = stop;
    const RemoteStatementScope scope(limits);
    // The thread holds its own share of the flag, which therefore lives as long as the thread
    // needs it.
    std::thread stopper([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        stop->store(true);
    });
    try {
        connection_.run(slow);
        // Not FAIL, which would return from the test before the join below; destroying a thread
        // that is still joinable ends the program.
        ADD_FAILURE() << "the stopped text ran";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.code(), SQLITE_INTERRUPT);
    }
    stopper.join();
    EXPECT_EQ(scope.stopReason(), RemoteStatementScope::StopReason::stopped);
}

} // namespace
