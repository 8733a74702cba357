/*
 * Writes, purges and lists the audit log. Writing and purging take the time from the context's
 * clock, and the purge gets its limit from cutoffFor(). The two reading methods check viewAuditLog
 * before they query, while record() and purgeExpired() check no right. The names actorNames()
 * returns are the stored ones, which list() matches exactly.
 */
#include "data/repositories/audit_repository.h"

#include "data/db/app_database.h"
#include "domain/natural_order.h"
#include "domain/permission.h"

#include <algorithm>

namespace {
const int kMaxDetail = 200;
}

AuditRepository::AuditRepository(const StoreContext &ctx)
    : ctx_(ctx)
{
}

std::optional<QString> AuditRepository::cleanDetail(const std::optional<QString> &detail)
{
    if (!detail)
        return std::nullopt;
    QString text = detail->simplified();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > kMaxDetail) {
        // One unit is kept free for the ellipsis: 250 units become 199 plus "…", or 198 plus "…"
        // when the cut falls inside a surrogate pair.
        text.truncate(kMaxDetail - 1);
        // Never keep half of a surrogate pair.
        if (text.back().isHighSurrogate())
            text.chop(1);
        text.append(QChar(0x2026));
    }
    return text;
}

void AuditRepository::record(AuditAction action, const AuditRecord &record) const
{
    std::optional<Actor> person = record.by ? record.by : ctx_.actor();

    auto row = AuditLogCompanion::insert({
        .at = ctx_.now(),
        .actorName = person ? person->name() : QStringLiteral("Hệ thống"),
        .action = auditActionCode(action),
    });
    row.actorId = person ? std::optional<qint64>(person->id()) : std::nullopt;
    row.targetType = record.targetType;
    row.targetId = record.targetId;
    row.detail = cleanDetail(record.detail);
    row.outcome = record.outcome;
    ctx_.db().auditLog().insert(row);
}

QDateTime AuditRepository::cutoffFor(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // Counting days from the first of the month carries a missing day forward: 31 August 2025
    // gives 1 February plus 30 days, 3 March. addMonths on the date itself would stop at 28
    // February.
    const QDate monthStart = QDate(local.date().year(), local.date().month(), 1).addMonths(-6);
    const QDate day = monthStart.addDays(local.date().day() - 1);
    const QTime minute(local.time().hour(), local.time().minute());
    return QDateTime(day, minute);
}

qint64 AuditRepository::purgeExpired() const
{
    const auto &log = ctx_.db().auditLog();
    // Strictly smaller, so a row exactly at the cutoff stays.
    return log.deleteWhere(log.at.isSmallerThan(cutoffFor(ctx_.now())));
}

QList<AuditLogData> AuditRepository::list(const std::optional<QString> &actorName,
                                          const std::optional<AuditCategory> &category,
                                          const QDateTime &from, const QDateTime &to) const
{
    ctx_.require(Permission::viewAuditLog);
    const auto &log = ctx_.db().auditLog();
    auto query = log.select().where(log.at.isBiggerOrEqual(from) && log.at.isSmallerThan(to));
    if (category)
        query.where(log.action.isIn(auditCategoryActions(*category)));
    if (actorName)
        query.where(log.actorName.equals(*actorName));
    // The id settles the order of rows written at the same moment.
    return query.orderBy({log.at.desc(), log.id.desc()}).limit(kListLimit).get();
}

QStringList AuditRepository::actorNames() const
{
    ctx_.require(Permission::viewAuditLog);
    QStringList names;
    const auto rows = ctx_.db().customSelect(
        QStringLiteral("SELECT DISTINCT actor_name FROM audit_log"));
    for (const SqlRow &row : rows)
        names.append(std::get<QString>(*row.value(QStringLiteral("actor_name"))));
    // DISTINCT promises no order, so the names are sorted here.
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return naturalLess(a, b); });
    return names;
}
