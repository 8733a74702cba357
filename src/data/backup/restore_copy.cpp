#include "data/backup/restore_copy.h"

#include "data/backup/backup_exception.h"
#include "data/backup/backup_tables.h"
#include "data/backup/disk_reserve.h"
#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/tables/statements.h"
#include "domain/log_categories.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <limits>
#include <stdexcept>

namespace {

// The file's log rows wait here, in the copy, until the restore merges them into the log the
// shop keeps then. Its columns are the members the merge reads; a member a row lacks is null,
// which the merge takes alike.
const QString kWaitingLog = QStringLiteral("korvane_restore_log");
const QStringList kLogMembers {
    QStringLiteral("at"),          QStringLiteral("actor_id"),  QStringLiteral("actor_name"),
    QStringLiteral("action"),      QStringLiteral("target_type"), QStringLiteral("target_id"),
    QStringLiteral("detail"),      QStringLiteral("outcome"),
};

// The rows of `table` in `from` (those `where` admits) written into the same table of `to`,
// ids and all, a piece at a time.
void copyRows(AppDatabase &from, AppDatabase &to, const QString &table, const QString &where = {})
{
    const QString read = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid > ?1%2 ORDER BY rowid LIMIT ?2")
                             .arg(quoteIdentifier(table), where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const SqlResult chunk = from.select(read, {last, kReadChunk});
        if (chunk.rows.isEmpty())
            return;
        const QStringList columns = chunk.columns.mid(1);
        QList<SqlArgs> rows;
        rows.reserve(chunk.rows.size());
        for (const SqlArgs &values : chunk.rows)
            rows.append(values.mid(1));
        to.executeEach(insertText(table, columns), rows);
        last = std::get<qint64>(chunk.rows.last().at(0));
        if (chunk.rows.size() < kReadChunk)
            return;
    }
}

// The copy would leave the shop less free room than it keeps for its own work.
class ReserveReached : public std::runtime_error
{
public:
    ReserveReached() : std::runtime_error("the copy would leave the disk less than its reserve") { }
};

// The file's rows are refused: the check's answer, not the machine's failure.
class FileRefused : public std::runtime_error
{
public:
    FileRefused() : std::runtime_error("the file holds rows the database refuses") { }
};

} // namespace

RestoreCopyLayout RestoreCopy::layoutOf(AppDatabase &shop)
{
    RestoreCopyLayout layout;
    const SqlResult schema = shop.select(QStringLiteral(
        "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
        "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid"));
    const SqlResult version = shop.select(QStringLiteral("PRAGMA user_version"));
    for (const SqlArgs &row : schema.rows) {
        const QString type = std::get<QString>(row.at(0));
        const QString name = std::get<QString>(row.at(1));
        const QString sql = std::get<QString>(row.at(2));
        // Indexes too: kept up row by row, they grow while the next rows are read, where built
        // at the end they would be waited for alone.
        layout.schema.append(sql);
        if (type == QStringLiteral("table") && !restoredTableNames().contains(name))
            layout.keptTables.append(name);
    }
    layout.schema.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(kWaitingLog), quotedNames(kLogMembers)));
    // The version is a number SQLite gave; PRAGMA takes no bound value.
    layout.schema.append(QStringLiteral("PRAGMA user_version = %1").arg(std::get<qint64>(version.rows.at(0).at(0))));
    for (const SqlArgs &row : shop.select(QStringLiteral("PRAGMA database_list")).rows) {
        const auto *name = row.size() > 2 ? std::get_if<QString>(&row.at(1)) : nullptr;
        const auto *file = row.size() > 2 ? std::get_if<QString>(&row.at(2)) : nullptr;
        if (name && file && *name == QStringLiteral("main"))
            layout.shopFile = *file;
    }
    return layout;
}

RestoreCopy::RestoreCopy(RestoreCopyLayout layout, QString path, qint64 declaredBytes)
    : path_(std::move(path))
    , layout_(std::move(layout))
    , declaredBytes_(declaredBytes)
{
}

RestoreCopy::~RestoreCopy()
{
    discard();
}

void RestoreCopy::discard()
{
    usable_ = false;
    QFile::remove(path_);
}

bool RestoreCopy::keepsReserve(qint64 more) const
{
    return DiskReserve(layout_.shopFile).leavesRoom(QFileInfo(path_).absolutePath(), more);
}

void RestoreCopy::fill(const BackupRowSource &source)
{
    std::unique_ptr<AppDatabase> copy;
    try {
        if (!keepsReserve(declaredBytes_))
            throw ReserveReached();
        copy = AppDatabase::forScratchFile(path_);
        copy->executeBatch(layout_.schema);
    } catch (const std::exception &e) {
        copy.reset();
        discard();
        qCWarning(lcBackup, "The restore will write in place: its copy of the file could not be made: %s",
                  e.what());
        source({});
        return;
    }
    std::exception_ptr sourceFailure;
    bool sourceRan = false;
    // What the file's own rows were refused for, kept until the file is checked to its end:
    // a damaged file is said to be damaged before it is said to hold a bad row.
    bool rowRefused = false;
    try {
        copy->transaction([&] {
            std::exception_ptr copyFailure;
            sourceRan = true;
            try {
                streamRunsReadingAhead(source, packedOnRestore, [&](const RowRun &run) {
                    if (copyFailure || rowRefused)
                        return; // the file is still checked to its end
                    try {
                        addRun(*copy, run);
                        // The disk the copy shares with the shop keeps its reserve.
                        if (!keepsReserve(0))
                            throw ReserveReached();
                    } catch (const SqlError &e) {
                        if (!e.advice().isEmpty()) // the machine's failure, not the row's
                            copyFailure = std::current_exception();
                        else
                            rowRefused = true;
                        qCWarning(lcBackup, "The restore's copy stopped at a row: %s", e.what());
                    } catch (const std::exception &e) {
                        copyFailure = std::current_exception();
                        qCWarning(lcBackup, "The restore's copy stopped: %s", e.what());
                    }
                });
            } catch (...) {
                sourceFailure = std::current_exception();
                throw;
            }
            if (copyFailure)
                std::rethrow_exception(copyFailure);
            if (rowRefused)
                throw FileRefused();
            if (!haveProfile_)
                insertDefaultShopProfile(*copy);
            markSeeded(*copy);
            if (!copy->select(QStringLiteral("PRAGMA foreign_key_check")).rows.isEmpty()) {
                rowRefused = true;
                throw FileRefused();
            }
        });
        copy.reset();
        usable_ = true;
    } catch (const std::exception &e) {
        copy.reset();
        discard();
        if (sourceFailure)
            std::rethrow_exception(sourceFailure);
        if (rowRefused)
            throw BackupException(invalidRestoreDataText());
        qCWarning(lcBackup, "The restore will write in place: its copy of the file is unusable: %s",
                  e.what());
        if (!sourceRan)
            source({});
    } catch (...) {
        copy.reset();
        discard();
        throw;
    }
}

void RestoreCopy::addRun(AppDatabase &copy, const RowRun &run)
{
    haveProfile_ |= insertRestoredRun(copy, run, [&](const RowRun &log) {
        QList<SqlArgs> waiting;
        waiting.reserve(log.rows.size());
        for (qsizetype i = 0; i < log.rows.size(); ++i) {
            const BackupRow row = log.row(i);
            SqlArgs values;
            for (const QString &name : kLogMembers) {
                const SqlValue *value = member(row, name);
                values.append(value ? *value : SqlValue {});
            }
            waiting.append(std::move(values));
        }
        copy.executeEach(insertText(kWaitingLog, kLogMembers), waiting);
    });
}

void RestoreCopy::replace(AppDatabase &shop, qint64 auditCutoff)
{
    if (!usable_)
        throw DatabaseError(QStringLiteral("The restore's copy is not usable."));
    // From here on the copy is spent: what was added to it stays there.
    usable_ = false;
    try {
        shop.replaceFileWith(path_, [&] {
            {
                const auto copy = AppDatabase::forScratchFile(path_);
                copy->transaction([&] { addKept(shop, *copy, auditCutoff); });
            } // closed before its file moves
        });
    } catch (...) {
        discard();
        throw;
    }
}

void RestoreCopy::addKept(AppDatabase &shop, AppDatabase &copy, qint64 auditCutoff) const
{
    for (const QString &table : layout_.keptTables)
        copyRows(shop, copy, table);
    copyRows(shop, copy, QStringLiteral("app_settings"), deviceSettingCondition());
    // A restore in place deletes rows, which leaves each table's last id given as it was: no
    // id the shop gave comes back for another row.
    for (const SqlArgs &row : shop.select(QStringLiteral("SELECT name, seq FROM sqlite_sequence")).rows) {
        if (copy.customUpdate(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"),
                              row, {})
            == 0)
            copy.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"), row);
    }
    // The file's log rows join the kept log in file order, after its last row, as in place.
    AuditMerge merge(copy, auditCutoff);
    const QString read = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid LIMIT ?2")
                             .arg(quotedNames(kLogMembers), quoteIdentifier(kWaitingLog));
    qint64 last = 0;
    for (;;) {
        const SqlResult chunk = copy.select(read, {last, kReadChunk});
        for (const SqlArgs &values : chunk.rows) {
            BackupRow row;
            for (qsizetype i = 0; i < kLogMembers.size(); ++i)
                row.values.append({kLogMembers.at(i), values.at(i + 1)});
            merge.add(row);
            last = std::get<qint64>(values.at(0));
        }
        merge.flush();
        if (chunk.rows.size() < kReadChunk)
            break;
    }
    copy.execute(QStringLiteral("DROP TABLE ") + quoteIdentifier(kWaitingLog));
}
