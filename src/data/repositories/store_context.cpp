#include "data/repositories/store_context.h"

#include "data/repositories/audit_repository.h"
#include "domain/app_exception.h"

StoreContext::StoreContext(AppDatabase &db, Clock clock, ActorFn actorOf, LabelsFn labels)
    : StoreContext(db, std::move(clock), std::move(actorOf), std::move(labels), false)
{ }

StoreContext::StoreContext(
    AppDatabase &db, Clock clock, ActorFn actorOf, LabelsFn labels, bool internal)
    : db_(&db)
    , clock_(std::move(clock))
    , actorOf_(std::move(actorOf))
    , labels_(std::move(labels))
    , internal_(internal)
{ }

StoreContext StoreContext::internal(AppDatabase &db, Clock clock, LabelsFn labels)
{
    return StoreContext(db, std::move(clock), {}, std::move(labels), true);
}

std::optional<Actor> StoreContext::actor() const
{
    if (internal_ || !actorOf_)
        return std::nullopt;
    return actorOf_();
}

std::optional<Actor> StoreContext::require(Permission permission) const
{
    if (internal_)
        return std::nullopt;
    const std::optional<Actor> person = actor();
    if (!person)
        throw AppException(QStringLiteral("Vui lòng đăng nhập."));
    if (!roleCan(person->role(), permission))
        throw AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    return person;
}

void StoreContext::audit(const QString &action, const AuditRecord &record) const
{
    if (internal_)
        return;
    AuditRepository(*db_, clock_, actorOf_).record(action, record);
}

void StoreContext::audit(const QString &action) const
{
    audit(action, AuditRecord {});
}

StoreContext StoreContext::asInternal() const
{
    return StoreContext(*db_, clock_, {}, labels_, true);
}
