/*
 * Keeps each machine's newest commits as one text value in app_settings and tells from a copy in
 * memory what became of a transaction. recordCommit reads a machine's row, adds the record and
 * writes the row back; readAll loads the rows from which the constructor makes the copy, and
 * noteCommit then adds to that copy. Both paths go through the same append, so row and copy drop
 * old records alike.
 */
#include "lan/kept_outcomes.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// readAll finds the rows by this prefix and cuts it off to get the machine back, so changing it
// would lose sight of the records already stored.
const QString keyPrefix = u"lan_commit_outcomes:"_s;

// "name:id,id,-" for each commit, oldest first, separated by blanks; "-" is an insert that
// failed, and so was given no id.
QList<KeptOutcomes::Record> parse(const QString &text)
{
    QList<KeptOutcomes::Record> records;
    for (const QString &entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        bool ok = false;
        KeptOutcomes::Record record;
        record.name = entry.left(colon).toLongLong(&ok);
        // Without a colon, left(-1) returns the whole entry and a bare number would convert, so
        // the colon needs its own test.
        if (colon < 0 || !ok)
            continue; // not one of ours: ignored rather than trusted
        for (const QString &id : entry.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const qint64 value = id.toLongLong(&ok);
            // A failed conversion keeps its place in the list: "7:12,-,13" gives name 7 with the
            // ids 12, none, 13.
            record.insertIds.append(ok ? std::optional(value) : std::nullopt);
        }
        records.append(record);
    }
    return records;
}

// A record without ids becomes "7:", which parse reads back as a commit with an empty list.
QString format(const QList<KeptOutcomes::Record> &records)
{
    QStringList entries;
    for (const KeptOutcomes::Record &record : records) {
        QStringList ids;
        for (const std::optional<qint64> &id : record.insertIds)
            ids.append(id ? QString::number(*id) : u"-"_s);
        entries.append(QString::number(record.name) + u':' + ids.join(u','));
    }
    return entries.join(u' ');
}

void append(QList<KeptOutcomes::Record> &records, const KeptOutcomes::Record &record)
{
    records.append(record);
    while (records.size() > KeptOutcomes::kept)
        records.removeFirst();
}

} // namespace

void KeptOutcomes::recordCommit(AppDatabase &db, const QString &machine, const Record &record)
{
    const QString key = keyPrefix + machine;
    const SqlResult stored
        = db.select(u"SELECT value FROM app_settings WHERE key = ?"_s, {key});
    QList<Record> records;
    if (!stored.rows.isEmpty()) {
        if (const auto *text = std::get_if<QString>(&stored.rows.first().first()))
            records = parse(*text);
    }
    append(records, record);
    db.customStatement(u"INSERT INTO app_settings (key, value) VALUES (?, ?) "
                       u"ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s,
        {key, format(records)});
}

KeptOutcomes::Records KeptOutcomes::readAll(AppDatabase &db)
{
    Records all;
    // Compares with substr because LIKE would take the underscores in the prefix as wildcards.
    const SqlResult stored = db.select(
        u"SELECT key, value FROM app_settings WHERE substr(key, 1, ?) = ?"_s,
        {qint64(keyPrefix.size()), keyPrefix});
    for (const QList<SqlValue> &row : stored.rows) {
        const auto *key = std::get_if<QString>(&row.at(0));
        const auto *text = std::get_if<QString>(&row.at(1));
        if (key && text)
            all.insert(key->mid(keyPrefix.size()), parse(*text));
    }
    return all;
}

KeptOutcomes::KeptOutcomes(Records records)
    : records_(std::move(records))
{ }

void KeptOutcomes::noteCommit(const QString &machine, const Record &record)
{
    append(records_[machine], record);
}

remote::CommitOutcome KeptOutcomes::find(const QString &machine, qint64 name) const
{
    const QList<Record> records = records_.value(machine);
    remote::CommitOutcome outcome;
    for (const Record &record : records) {
        if (record.name == name) {
            outcome.kind = remote::CommitOutcome::Kind::committed;
            outcome.insertIds = record.insertIds;
            return outcome;
        }
    }
    // A machine names its transactions upwards from where each of its runs starts: a name
    // above one still kept came after it, and so would still be kept had it committed.
    const bool couldBePushedOut = records.size() >= kept
        && std::all_of(records.cbegin(), records.cend(),
            [name](const Record &r) { return r.name > name; });
    // With 32 records named 5 to 36, name 4 is unknown and 37 is not committed; with fewer than
    // 32, no record was dropped, so a missing name is not committed.
    outcome.kind = couldBePushedOut ? remote::CommitOutcome::Kind::unknown
                                    : remote::CommitOutcome::Kind::notCommitted;
    return outcome;
}
