#pragma once

#include "data/backup/backup_reader.h"
#include "data/db/sql_value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

class AppDatabase;

// The rows of a backup file on their way into a database: read ahead on another thread, in
// runs that go in as few statements as SQLite allows, with the log merged rather than copied.

inline constexpr qint64 kReadChunk = 2000;
// What one piece of rows in flight may hold, in the rows' own memory: a backup or a restore
// keeps a few such pieces at once, whether its rows are short texts or pictures near a
// megabyte.
inline constexpr qint64 kPieceBytes = 4 * 1024 * 1024;

// The memory one value takes once read: a text's UTF-16 units and the value's own room.
inline qint64 heldBytes(const SqlValue &value)
{
    constexpr qint64 kValueRoom = 32;
    if (const auto *text = std::get_if<QString>(&value))
        return kValueRoom + text->size() * qint64(sizeof(QChar));
    return kValueRoom;
}

// Consecutive rows of one table that name the same columns, as the values to bind: packed
// several to a statement (most of the time of a one-row insert goes to starting and ending
// the statement: cursors, the AUTOINCREMENT counter, not to the row), and the rest one by
// one. Packed by the thread that reads the file, so that the inserting thread only binds.
struct RowRun
{
    int table = -1;
    QStringList columns;
    qsizetype perStatement = 1; // rows in each of `groups`
    QList<SqlArgs> groups; // `perStatement` rows each, one after another
    QList<SqlArgs> rows; // one row each, after the groups
    SqlArgs pending; // a group being filled
    qint64 bytes = 0; // what the run's values hold (heldBytes)

    qsizetype rowCount() const { return groups.size() * perStatement + rows.size(); }
    bool fits(int rowTable, const BackupRow &row) const
    {
        if (rowTable != table || row.values.size() != columns.size())
            return false;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (row.values.at(i).first != columns.at(i))
                return false;
        return true;
    }
    // Starts a run of `rowTable` with the columns of `row`; `pack`: several rows to a
    // statement, within the parameter limit of any SQLite build.
    void start(int rowTable, const BackupRow &row, bool pack)
    {
        table = rowTable;
        columns.clear();
        for (const auto &member : row.values)
            columns.append(member.first);
        perStatement = pack && !columns.isEmpty() ? std::max<qsizetype>(1, 999 / columns.size()) : 1;
    }
    void add(const BackupRow &row)
    {
        for (const auto &member : row.values)
            bytes += heldBytes(member.second);
        if (perStatement == 1) {
            SqlArgs values;
            values.reserve(row.values.size());
            for (const auto &member : row.values)
                values.append(member.second);
            rows.append(std::move(values));
            return;
        }
        if (pending.isEmpty())
            pending.reserve(perStatement * columns.size());
        for (const auto &member : row.values)
            pending.append(member.second);
        if (pending.size() == perStatement * columns.size())
            groups.append(std::exchange(pending, SqlArgs()));
    }
    // Whether the run ends on a whole group.
    bool whole() const { return pending.isEmpty(); }
    // The rows of an unfinished group go one by one.
    void close()
    {
        const qsizetype width = columns.size();
        for (qsizetype i = 0; width > 0 && i < pending.size(); i += width)
            rows.append(pending.mid(i, width));
        pending.clear();
    }
    BackupRow row(qsizetype index) const
    {
        BackupRow out;
        for (qsizetype c = 0; c < columns.size(); ++c)
            out.values.append({columns.at(c), rows.at(index).at(c)});
        return out;
    }
};

// What hands the rows of a backup file over, one by one, to the sink it is given (a check of
// the file or a read of the rows it was checked to hold).
using BackupRowSink = std::function<void(int table, const BackupRow &row)>;
using BackupRowSource = std::function<void(const BackupRowSink &sink)>;

// Every row that `source` hands over, given to `sink` on the calling thread in runs, in the
// source's order, while the source runs ahead on a thread of its own (inflating, parsing and
// hashing take about as long as the inserts). A run ends at a few hundred rows or at
// kPieceBytes, and runs wait only while they hold less than a few such pieces between them,
// so memory stays small whatever the rows hold. A failure of the source (a file's hash
// included, known only at the end) is thrown after the rows before it, as a single pass
// would; a failure of `sink` stops the source. `packed(table)`: several rows of that table
// go to one statement.
void streamRunsReadingAhead(const BackupRowSource &source, const std::function<bool(int)> &packed,
                            const std::function<void(const RowRun &)> &sink);

// Whether a restore packs several rows of `table` to a statement: the log and the settings
// are looked at row by row.
bool packedOnRestore(int table);
// A run of a backup file written into `target` as a restore writes it: the log's runs go to
// `logRuns` (merged into a log, never copied), the settings without this machine's own
// (isDeviceSetting), every other table's as they stand. Returns whether the run held a row of
// the shop profile.
bool insertRestoredRun(AppDatabase &target, const RowRun &run,
                       const std::function<void(const RowRun &)> &logRuns);

// The rows of `run` inserted into `target`, with its columns as the file names them.
void insertRows(AppDatabase &target, const RowRun &run);
// The shop profile's row as a new shop has it.
void insertDefaultShopProfile(AppDatabase &target);
// The sample menu marked as seeded, so that it never comes back over restored data.
void markSeeded(AppDatabase &target);

// The audit rows of a restored file added to a log: rows older than the purge cutoff and
// rows without a time, a name or an action are dropped, texts are cut to the column limits,
// and a row already in the log (or added before) is added once. Rows added wait for flush().
class AuditMerge
{
public:
    AuditMerge(AppDatabase &db, qint64 cutoff) : db_(db), cutoff_(cutoff) {}

    void add(const BackupRow &row);
    // Writes the rows added since the last time, in their order, through one statement.
    void flush();

private:
    bool remember(const SqlArgs &values);
    void loadExisting();

    AppDatabase &db_;
    qint64 cutoff_;
    bool loaded_ = false;
    // The identities are kept as digests: a busy half-year of log stays a few megabytes.
    QSet<QString> seen_;
    QList<SqlArgs> pending_;
};

// The value of the member `name` of `row`, or null when the row has none.
const SqlValue *member(const BackupRow &row, const QString &name);
