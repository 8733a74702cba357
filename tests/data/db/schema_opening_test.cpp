/*
 * Drives SqliteExecutor through the opening of a database file in each state it can meet: absent,
 * empty, current, older, newer, foreign or not a database. A test prepares the file with a
 * short-lived SqliteConnection or QFile, opens it through an executor with a small schema plan,
 * closes that executor, and reads the file again through a connection of its own. The version kept
 * in user_version is compared with the plan's to choose between creating, upgrading and refusing.
 * One test opens the real shop schema instead.
 */
#include "data/db/database_error.h"
#include "data/db/sqlite_connection.h"
#include "data/db/sqlite_executor.h"
#include "data/db/tables/schema.h"
#include "domain/app_exception.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A three-version schema small enough to read at a glance: version 1 has `a`, version 2
// adds `b`, version 3 adds a column to `a`.
SchemaPlan smallPlan(QString brokenStatement = {})
{
    return SchemaPlan {
        3,
        [] {
            // A fresh file gets the final shape at once: `a` already has the column `y`, so no
            // upgrade block has to run after these statements.
            return QStringList {
                QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, x TEXT, y INTEGER)"),
                QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY)"),
            };
        },
        [brokenStatement](int from) {
            QStringList statements;
            // From version 1 both blocks are returned, `b` first and then the new column; from
            // version 2 only the column.
            if (from < 2)
                statements << QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY)");
            // Placed between the blocks, so that when it fails `b` has already been created and a
            // missing rollback would show.
            if (!brokenStatement.isEmpty())
                statements << brokenStatement;
            if (from < 3)
                statements << QStringLiteral("ALTER TABLE a ADD COLUMN y INTEGER");
            return statements;
        },
        {},
    };
}

class SchemaOpeningTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path() const { return QDir(dir_.path()).filePath(QStringLiteral("db.sqlite")); }

    // Writes a file at `version` by hand, as an older program would have left it.
    void writeFile(int version, const QStringList &statements)
    {
        SqliteConnection connection(path());
        connection.open();
        for (const QString &statement : statements)
            connection.run(statement);
        connection.run(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }

    QVariant pragma(const QString &name)
    {
        SqliteConnection connection(path());
        connection.open();
        SqlResult result;
        connection.run(QStringLiteral("PRAGMA ") + name, {}, &result);
        const SqlValue &value = result.rows.at(0).at(0);
        if (const auto *i = std::get_if<qint64>(&value))
            return *i;
        return std::get<QString>(value);
    }

    QStringList tablesOf()
    {
        SqliteConnection connection(path());
        connection.open();
        SqlResult result;
        connection.run(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), {},
            &result);
        QStringList names;
        for (const auto &row : result.rows)
            names << std::get<QString>(row.at(0));
        return names;
    }

    QTemporaryDir dir_;
};

TEST_F(SchemaOpeningTest, NothingTouchesTheFileBeforeTheFirstStatement)
{
    SqliteExecutor executor(path(), smallPlan());
    EXPECT_FALSE(QFile::exists(path()));
    executor.ensureOpen();
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(SchemaOpeningTest, AFreshFileIsCreatedAtTheVersionInWalWithForeignKeysOn)
{
    SqliteExecutor executor(path(), smallPlan());
    // foreign_keys belongs to a connection and not to the file, so it is asked through the
    // executor itself. This select is also what opens the file. The version and the WAL mode are
    // stored in the file and can be read after the close.
    const SqlResult fk = executor.select(QStringLiteral("PRAGMA foreign_keys"), {});
    EXPECT_EQ(std::get<qint64>(fk.rows.at(0).at(0)), 1);
    executor.close();

    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 3);
    EXPECT_EQ(pragma(QStringLiteral("journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(tablesOf(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SchemaOpeningTest, AFileAtTheCurrentVersionRunsOnlyTheTwoPragmas)
{
    // A temporary executor creates the file at version 3 and is gone at the end of this statement,
    // so the next one meets a current file.
    SqliteExecutor(path(), smallPlan()).ensureOpen();

    QStringList traced;
    SqliteExecutor executor(path(), smallPlan());
    // The hook has to be set before the opening, or the statements of the opening would be missed.
    executor.setTraceHook([&](const QString &sql) { traced << sql; });
    executor.ensureOpen();
    EXPECT_EQ(traced,
        (QStringList {QStringLiteral("PRAGMA user_version"),
            QStringLiteral("PRAGMA foreign_keys = ON"),
            QStringLiteral("PRAGMA journal_mode = WAL")}));
}

TEST_F(SchemaOpeningTest, AnOlderFileRunsTheBlocksAboveItsVersionAndKeepsItsRows)
{
    writeFile(1,
        {QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, x TEXT)"),
            QStringLiteral("INSERT INTO a (x) VALUES ('kept')")});
    SqliteExecutor executor(path(), smallPlan());
    const SqlResult rows = executor.select(QStringLiteral("SELECT x, y FROM a"), {});
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(std::get<QString>(rows.rows.at(0).at(0)), QStringLiteral("kept"));
    // ADD COLUMN without a default gives NULL to the rows that were there before.
    EXPECT_TRUE(isNull(rows.rows.at(0).at(1)));
    executor.close();
    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 3);
}

TEST_F(SchemaOpeningTest, AFailedUpgradeLeavesTheOldVersionAndTheNextOpeningRetries)
{
    writeFile(1, {QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, x TEXT)")});
    {
        // Table `a` exists already, so creating it again fails after the block of version 2 has
        // created `b`.
        SqliteExecutor executor(path(), smallPlan(QStringLiteral("CREATE TABLE a (id INTEGER)")));
        EXPECT_THROW(executor.ensureOpen(), SqlError);
        // The same executor tries again at its next statement, and fails the same way.
        EXPECT_THROW(executor.select(QStringLiteral("SELECT 1"), {}), SqlError);
    }
    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 1);
    EXPECT_EQ(tablesOf(), QStringList {QStringLiteral("a")}) << "block 2 was not undone";

    // With a plan that works, the same file goes from version 1 to 3, which shows that the failure
    // left nothing in the way.
    SqliteExecutor executor(path(), smallPlan());
    EXPECT_NO_THROW(executor.select(QStringLiteral("SELECT y FROM a"), {}));
    executor.close();
    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 3);
}

TEST_F(SchemaOpeningTest, AFileOfANewerVersionIsRefusedAndLeftUntouched)
{
    // Version 4 is one above the 3 of the plan.
    writeFile(4, {QStringLiteral("CREATE TABLE future (id INTEGER)")});
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    SqliteExecutor executor(path(), smallPlan());
    try {
        executor.ensureOpen();
        FAIL() << "a newer file was opened";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Dữ liệu được tạo bởi phiên bản Korvane mới hơn. "
                           "Hãy cập nhật chương trình."));
    }
    executor.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // A -wal file would mean that the executor had switched the journal mode, and so written,
    // before it looked at the version.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
}

TEST(ShopSchemaOpening, AFreshShopFileHasTheWholeSchemaAndTheShopProfileRow)
{
    TempDatabase temp;
    // Counts schema entries of one type. Names starting with sqlite_ are left out because SQLite
    // adds such entries itself, for instance the automatic index behind a UNIQUE constraint.
    auto count = [&](const char *type) {
        const SqlResult r = temp->select(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ?1 AND name NOT LIKE "
                           "'sqlite_%'"),
            {QString::fromLatin1(type)});
        return std::get<qint64>(r.rows.at(0).at(0));
    };
    EXPECT_EQ(count("table"), 23);
    EXPECT_EQ(count("index"), 13);
    const SqlResult version = temp->select(QStringLiteral("PRAGMA user_version"));
    EXPECT_EQ(std::get<qint64>(version.rows.at(0).at(0)), 7);
    const SqlResult profile = temp->select(QStringLiteral("SELECT id FROM shop_profile"));
    ASSERT_EQ(profile.rows.size(), 1);
    EXPECT_EQ(std::get<qint64>(profile.rows.at(0).at(0)), 1);
}

} // namespace

TEST_F(SchemaOpeningTest, AnotherProgramsDatabaseIsRefusedAndLeftUntouched)
{
    // A new SQLite file has user_version 0 as well, so the version alone cannot tell this file
    // from a fresh one; the table in it does.
    writeFile(0, {QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)"),
                     QStringLiteral("INSERT INTO invoices VALUES (1, 9.5)")});
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    SqliteExecutor executor(path(), smallPlan());
    try {
        executor.ensureOpen();
        FAIL() << "a foreign file was opened";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tệp ") + path())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("chương trình khác")));
    }
    executor.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 0);
}

TEST_F(SchemaOpeningTest, AnEmptyFileStartsANewShop)
{
    // Opening for writing and closing leaves a file of zero bytes, which SQLite reads as an empty
    // database. It exists but has no tables, so it is treated as new and ends at version 3.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SqliteExecutor(path(), smallPlan()).ensureOpen();
    EXPECT_EQ(pragma(QStringLiteral("user_version")).toInt(), 3);
}

TEST_F(SchemaOpeningTest, AFileThatIsNoDatabaseSaysWhatToDo)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are not an SQLite header, so the refusal comes from SQLite as an SqlError and not
    // as the AppException of the foreign file; its advice has to mention a backup copy.
    file.write(QByteArray(4096, 'x'));
    file.close();
    SqliteExecutor executor(path(), smallPlan());
    try {
        executor.ensureOpen();
        FAIL() << "a damaged file was opened";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.advice().contains(QStringLiteral("bản sao lưu"))) << e.what();
    }
}
