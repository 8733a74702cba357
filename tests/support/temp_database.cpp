/*
 * Builds test databases on a temporary file, either directly or through an executor wrapper kept
 * for the whole process. The constructor makes that choice, so a fixture made before the wrapper
 * is set stays unwrapped. Its wrappedLocal_ records the choice and later routes hostSql().
 */
#include "support/temp_database.h"

#include "data/db/sqlite_executor.h"
#include "data/db/tables/table_classes.h"

#include <QDir>

namespace {

TempDatabase::ExecutorWrapper &executorWrapper()
{
    // Built at first use, so it is ready whatever order the statics of other files start in.
    static TempDatabase::ExecutorWrapper wrapper;
    return wrapper;
}

} // namespace

void TempDatabase::setExecutorWrapper(ExecutorWrapper wrapper)
{
    executorWrapper() = std::move(wrapper);
}

bool TempDatabase::wrapped() { return bool(executorWrapper()); }

TempDatabase::TempDatabase()
    : TempDatabase(shopSchemaPlan())
{ }

TempDatabase::TempDatabase(SchemaPlan plan)
{
    if (!dir_.isValid())
        qFatal("The temporary folder for a test database cannot be created.");
    if (executorWrapper()) {
        // Read here because the next line moves from the plan.
        const int version = plan.version;
        auto local = std::make_unique<SqliteExecutor>(path(), std::move(plan));
        // Borrowed: ownership passes to the wrapper below, so this is valid only while that keeps
        // the executor.
        wrappedLocal_ = local.get();
        db_ = std::make_unique<AppDatabase>(executorWrapper()(std::move(local), version));
        return;
    }
    db_ = AppDatabase::forFile(path(), std::move(plan));
}

QString TempDatabase::path() const
{
    return QDir(dir_.path()).filePath(AppDatabase::fileName());
}

SqlResult TempDatabase::hostSql(const QString &sql, const SqlArgs &args)
{
    if (wrappedLocal_)
        return wrappedLocal_->select(sql, args);
    return db_->select(sql, args);
}

void insertStaffRow(AppDatabase &db, const Actor &person, const QDateTime &now)
{
    auto row = StaffUsersCompanion::insert({.displayName = person.name(),
        .role = person.role(),
        .pinHash = QStringLiteral("00"),
        .pinSalt = QStringLiteral("00"),
        .pinIterations = 60000,
        .createdAt = now,
        .updatedAt = now});
    // Set by hand so that the row carries the same id as the signed-in person.
    row.id = person.id();
    db.staffUsers().insert(row);
}
