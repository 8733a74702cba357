#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/audit_record.h"
#include "data/repositories/store_context.h"
#include "domain/actor.h"
#include "domain/audit_actions.h"
#include "domain/clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppDatabase;

// The shop's append-only record of what people did. Rows are never edited; the only deletion
// is the purge of rows older than six months.
class AuditRepository
{
public:
    explicit AuditRepository(const StoreContext &ctx);

    // Writes one row, also in the internal context (which names nobody). The person is
    // `record.by`, else the signed-in person, else nobody ("Hệ thống"). Opens no transaction: a writer calls it inside its own, so the row
    // commits or rolls back with the change.
    void record(AuditAction action, const AuditRecord &record = {}) const;

    // Deletes the rows older than cutoffFor(now); returns how many.
    qint64 purgeExpired() const;

    // The oldest moment that survives the purge: six calendar months back, same day (carried
    // into the next month when that month is shorter), hour and minute.
    static QDateTime cutoffFor(const QDateTime &now);

    // Rows with from <= at < to, optionally of one group and one person (exact name), newest
    // first, at most 1000. Needs viewAuditLog.
    QList<AuditLogData> list(const std::optional<QString> &actorName,
                             const std::optional<AuditCategory> &category, const QDateTime &from,
                             const QDateTime &to) const;

    // Every name that appears in the log, in the order of names (compareNames). Needs
    // viewAuditLog.
    QStringList actorNames() const;

    // The detail as stored: white space collapsed, at most 200 units ("…" at the end when
    // cut), none when empty.
    static std::optional<QString> cleanDetail(const std::optional<QString> &detail);

    static constexpr int kListLimit = 1000;

private:
    StoreContext ctx_;
};
