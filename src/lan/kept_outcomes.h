#pragma once

#include "data/db/app_database.h"
#include "lan/remote_protocol.h"

#include <QHash>
#include <QString>

// What paired machines' committed transactions were, kept in the shop's own file so that the
// answer to "what became of my transaction?" outlives a restart of the host. A commit's record
// is written inside the transaction it records, just before its COMMIT: the two are stored
// together or not at all, so a name with no record never committed (unless so many of that
// machine's commits came after it that its record was pushed out).
//
// Each machine's records are one row of the settings table, its newest `kept` commits, so the
// shop's schema stays as it is. The host reads them all once as it starts and keeps a copy
// that it brings up to date with each commit, so a question never waits for the database.
class KeptOutcomes
{
public:
    static constexpr qsizetype kept = 32;

    struct Record
    {
        qint64 name = 0;
        QList<std::optional<qint64>> insertIds;
    };
    using Records = QHash<QString, QList<Record>>; // by machine, oldest first

    // On the database worker, inside the transaction being committed, as the session that
    // holds it: records that `machine`'s transaction `name` committed, with the ids its inserts
    // that return one were given, in the order they ran.
    static void recordCommit(AppDatabase &db, const QString &machine, const Record &record);
    // On the database worker: every machine's records.
    static Records readAll(AppDatabase &db);

    // The copy, from the records read and the commits since.
    explicit KeptOutcomes(Records records = {});
    void noteCommit(const QString &machine, const Record &record);
    // What became of `machine`'s transaction `name` by the records: committed, with its ids;
    // not committed when it has no record and could not have been pushed out; else not known.
    remote::CommitOutcome find(const QString &machine, qint64 name) const;

private:
    Records records_;
};
