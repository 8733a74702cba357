/*
 * Moves the rows of a backup into a database and merges its log rows into a log that is already
 * there. streamRunsReadingAhead runs the source on a thread of its own and passes its rows,
 * gathered into runs, to a sink on the calling thread. Such a sink can give each run to
 * insertRestoredRun, which picks the treatment by table and leaves log rows to a callback.
 * AuditMerge takes log rows one by one and holds the new ones until flush() writes them, so a last
 * flush() has to follow the last add().
 */
#include "data/backup/restore_rows.h"

#include "data/backup/backup_io.h"
#include "data/backup/backup_tables.h"
#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/db/tables/statements.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Rows waiting between the reading and the inserting thread of a restore.
constexpr qint64 kBytesAhead = 16 * 1024 * 1024;

// Cuts a text to `units` UTF-16 units without leaving half of a surrogate pair.
QString cut(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    QString head = text.left(units);
    // `units` must be above zero, since back() needs a character. With "ab" and an emoji (4 units)
    // cut to 3, the head ends on the emoji's first half, which is dropped to leave "ab".
    if (head.back().isHighSurrogate())
        head.chop(1);
    return head;
}

QString identityPart(const SqlValue &value)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const auto *s = std::get_if<QString>(&value))
        return *s;
    return QStringLiteral("null");
}

} // namespace

// The pointer leads into `row` and is good only while that row lives. Null means the row lacks the
// member, which differs from a member that holds a null value.
const SqlValue *member(const BackupRow &row, const QString &name)
{
    for (const auto &[column, value] : row.values)
        if (column == name)
            return &value;
    return nullptr;
}

// Queues a log row unless it is older than the cutoff, lacks a usable time, actor name or action,
// or equals one already seen. A row at the cutoff itself is taken.
void AuditMerge::add(const BackupRow &row)
{
    const SqlValue *at = member(row, QStringLiteral("at"));
    const SqlValue *name = member(row, QStringLiteral("actor_name"));
    const SqlValue *action = member(row, QStringLiteral("action"));
    if (!at || !std::holds_alternative<qint64>(*at) || std::get<qint64>(*at) < cutoff_
        || !name || !std::holds_alternative<QString>(*name) || !action
        || !std::holds_alternative<QString>(*action))
        return;
    // A missing member or one that is not text gives the fallback: null for most, "ok" for the
    // outcome.
    auto textOr = [&](const char *column, qsizetype units, SqlValue fallback) -> SqlValue {
        const SqlValue *v = member(row, QString::fromLatin1(column));
        if (v && std::holds_alternative<QString>(*v))
            return cut(std::get<QString>(*v), units);
        return fallback;
    };
    const SqlValue *actorId = member(row, QStringLiteral("actor_id"));
    // The order here is that of the INSERT in flush() and of the SELECT in loadExisting(). Rows
    // are compared by their values in this order, after the cuts, so changing one place alone
    // would let duplicates in.
    const SqlArgs values {
        *at,
        actorId && std::holds_alternative<qint64>(*actorId) ? *actorId : SqlValue {},
        cut(std::get<QString>(*name), 100),
        cut(std::get<QString>(*action), 64),
        textOr("target_type", 32, {}),
        textOr("target_id", 64, {}),
        textOr("detail", 200, {}),
        textOr("outcome", 16, QStringLiteral("ok")),
    };
    loadExisting();
    if (remember(values))
        pending_.append(values);
}

void AuditMerge::flush()
{
    if (pending_.isEmpty())
        return;
    // The queue is emptied before the statement runs, so rows of a failed flush are not sent again
    // by the next one.
    db_.executeEach(
        QStringLiteral(
            "INSERT INTO \"audit_log\" (\"at\",\"actor_id\",\"actor_name\",\"action\","
            "\"target_type\",\"target_id\",\"detail\",\"outcome\") "
            "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
        std::exchange(pending_, {}));
}

// Returns true the first time a row's eight values are met. A digest is kept instead of the text,
// so that a long log costs the same memory per row whatever its details hold.
bool AuditMerge::remember(const SqlArgs &values)
{
    QStringList parts;
    for (const SqlValue &v : values)
        parts.append(identityPart(v));
    Sha256 hash;
    const QByteArray text = parts.join(QChar(0x0001)).toUtf8();
    hash.add(text.constData(), text.size());
    const QString digest = hash.hex();
    if (seen_.contains(digest))
        return false;
    seen_.insert(digest);
    return true;
}

void AuditMerge::loadExisting()
{
    // Runs for the first row that passes the checks in add(), so a file without such rows never
    // has the existing log read.
    if (loaded_)
        return;
    loaded_ = true;
    // Starting at the lowest value lets negative row ids be read too.
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const SqlResult chunk = db_.select(
            QStringLiteral("SELECT rowid, at, actor_id, actor_name, action, target_type, "
                           "target_id, detail, outcome FROM audit_log WHERE rowid > ?1 "
                           "ORDER BY rowid LIMIT ?2"),
            {last, kReadChunk});
        for (const auto &values : chunk.rows) {
            last = std::get<qint64>(values.at(0));
            remember(values.mid(1));
        }
        if (chunk.rows.size() < kReadChunk)
            break;
    }
}

// The sink gets the runs in source order and never runs on the reader thread. A failure of the
// source is thrown only after the runs queued before it went through the sink; a failure of the
// sink stops the reader and is the one thrown.
void streamRunsReadingAhead(const BackupRowSource &source, const std::function<bool(int)> &packed,
                            const std::function<void(const RowRun &)> &sink)
{
    constexpr qsizetype kRunRows = 512;
    constexpr size_t kRunsAhead = 16;
    struct Stopped { };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RowRun> ready;
    std::deque<RowRun> spent; // inserted: freed by the reader, off the inserting thread
    qint64 readyBytes = 0; // of the runs in `ready`
    bool finished = false;
    bool stopped = false;
    std::exception_ptr readError;

    std::thread reader([&] {
        RowRun run;
        auto hand = [&] {
            run.close();
            std::deque<RowRun> done;
            {
                std::unique_lock lock(mutex);
                // One run always goes, however large: the inserter needs it to go on.
                changed.wait(lock, [&] {
                    // The limits are tested before the run is added, so they can be passed by one
                    // run: with 15 MiB queued, a run of 4 MiB still goes in and makes 19.
                    return stopped || ready.empty()
                        || (ready.size() < kRunsAhead && readyBytes < kBytesAhead);
                });
                // Thrown through the source to end its reading early; the reader's own catch then
                // drops it, as the sink's failure is the one to report.
                if (stopped)
                    throw Stopped();
                readyBytes += run.bytes;
                ready.push_back(std::move(run));
                done.swap(spent);
                changed.notify_all();
            }
            // Freed after the lock is released, so the inserting thread is not held up meanwhile.
            done.clear();
            run = RowRun();
        };
        try {
            source([&](int table, const BackupRow &row) {
                if (!run.fits(table, row)) {
                    if (run.rowCount() > 0 || !run.whole())
                        hand();
                    run.start(table, row, packed(table));
                }
                run.add(row);
                // A run of large rows ends early, its last group then going row by row.
                if ((run.whole() && run.rowCount() >= kRunRows) || run.bytes >= kPieceBytes) {
                    // The layout is copied before hand(), which moves the run away and leaves an
                    // empty one in its place.
                    RowRun next;
                    next.table = run.table;
                    next.columns = run.columns;
                    next.perStatement = run.perStatement;
                    hand();
                    run = std::move(next);
                }
            });
            if (run.rowCount() > 0 || !run.whole())
                hand();
        } catch (const Stopped &) {
        } catch (...) {
            const std::lock_guard lock(mutex);
            readError = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });

    try {
        for (;;) {
            RowRun run;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !ready.empty() || finished; });
                // `finished` alone does not end the loop: runs still queued are taken first.
                if (ready.empty())
                    break;
                run = std::move(ready.front());
                ready.pop_front();
                readyBytes -= run.bytes;
                changed.notify_all();
            }
            // Called without the lock, so the reader can queue more runs during the insert.
            sink(run);
            const std::lock_guard lock(mutex);
            spent.push_back(std::move(run));
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
        // The reader uses this function's locals by reference, so it must end before they go. It
        // notices the stop at its next hand(), or ends with the source.
        reader.join();
        throw;
    }
    reader.join();
    if (readError)
        std::rethrow_exception(readError);
}

namespace {

// These are positions in backupTableNames(), the numbering that RowRun::table uses.
const int kShopProfile = int(backupTableNames().indexOf(QStringLiteral("shop_profile")));
const int kAppSettings = int(backupTableNames().indexOf(QStringLiteral("app_settings")));
const int kAuditLog = int(backupTableNames().indexOf(QStringLiteral("audit_log")));

// The rows of a run of "app_settings" that a file may set.
RowRun withoutDeviceSettings(const RowRun &run)
{
    // When the run has no "key" column the index is -1 and each row is kept.
    const qsizetype keyColumn = run.columns.indexOf(QStringLiteral("key"));
    RowRun kept;
    kept.table = run.table;
    kept.columns = run.columns;
    for (const SqlArgs &values : run.rows) {
        const SqlValue *key = keyColumn < 0 ? nullptr : &values.at(keyColumn);
        if (!key || !std::holds_alternative<QString>(*key) || !isDeviceSetting(std::get<QString>(*key)))
            kept.rows.append(values);
    }
    return kept;
}

} // namespace

// These two tables stay unpacked because their rows are looked at one by one before they are
// written: withoutDeviceSettings reads only `rows`, not `groups`.
bool packedOnRestore(int table)
{
    return table != kAuditLog && table != kAppSettings;
}

// Returns true when the run brought shop profile rows. The caller gathers this over all runs to
// decide whether insertDefaultShopProfile is needed.
bool insertRestoredRun(AppDatabase &target, const RowRun &run,
                       const std::function<void(const RowRun &)> &logRuns)
{
    if (run.table == kAuditLog)
        logRuns(run);
    else if (run.table == kAppSettings)
        insertRows(target, withoutDeviceSettings(run));
    else
        insertRows(target, run);
    return run.table == kShopProfile && run.rowCount() > 0;
}

// Each entry of `groups` holds the values of `perStatement` rows back to back and fills one
// multi-row INSERT; the entries of `rows` go in singly after them.
void insertRows(AppDatabase &target, const RowRun &run)
{
    if (run.rowCount() == 0)
        return;
    const qsizetype width = run.columns.size();
    // Runs of one table name the same columns: the statement texts are made once per table.
    thread_local int lastTable = -1;
    thread_local QStringList lastColumns;
    thread_local qsizetype lastPerStatement = 0;
    thread_local QString oneRow;
    thread_local QString manyRows;
    // All three are compared because the texts depend on each: another column list or group size
    // needs other placeholders even for the same table.
    if (run.table != lastTable || run.columns != lastColumns || run.perStatement != lastPerStatement) {
        lastTable = run.table;
        lastColumns = run.columns;
        lastPerStatement = run.perStatement;
        const QString table = quoteIdentifier(backupTableNames().at(run.table));
        auto statementFor = [&](qsizetype rows) {
            // SQLite has no INSERT with an empty column list, so a row without columns takes this
            // form.
            if (width == 0)
                return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
            QStringList groups;
            for (qsizetype r = 0; r < rows; ++r) {
                QStringList places;
                // Numbers run on across the rows: with 3 columns and 2 rows this gives
                // (?1,?2,?3),(?4,?5,?6), matching the order of values in a group.
                for (qsizetype c = 0; c < width; ++c)
                    places.append(QStringLiteral("?%1").arg(r * width + c + 1));
                groups.append(QLatin1Char('(') + places.join(QLatin1Char(',')) + QLatin1Char(')'));
            }
            return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(table, quotedNames(run.columns), groups.join(QLatin1Char(',')));
        };
        oneRow = statementFor(1);
        manyRows = run.perStatement > 1 ? statementFor(run.perStatement) : oneRow;
    }
    if (!run.groups.isEmpty())
        target.executeEach(manyRows, run.groups);
    if (!run.rows.isEmpty())
        target.executeEach(oneRow, run.rows);
}

// Names only the id, so the other columns take the defaults of the schema. Meant for a target that
// received no profile row.
void insertDefaultShopProfile(AppDatabase &target)
{
    target.execute(QStringLiteral("INSERT INTO \"shop_profile\" (\"id\") VALUES (1)"));
}

// Overwrites the value when the key is already there, so it works whether or not the restored
// settings brought one.
void markSeeded(AppDatabase &target)
{
    target.execute(QStringLiteral("INSERT INTO \"app_settings\" (\"key\", \"value\") VALUES "
                                "('menu_seeded', '1') ON CONFLICT(\"key\") DO UPDATE SET "
                                "\"value\" = excluded.\"value\""));
}

