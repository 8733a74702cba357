/*
 * Carries the sources a store works with and decides, call by call, who is acting. An internal
 * context skips the permission checks and the audit row; otherwise the actor function is asked
 * afresh, and an action split in two passes its checked person from requireStarter to startedBy.
 */
#include "data/repositories/store_context.h"

#include "data/repositories/audit_repository.h"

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

StoreContext StoreContext::asInternal() const
{
    // The actor function is left out, since actor() and require() return before using it when
    // internal_ is set.
    return StoreContext(*db_, clock_, {}, labels_, true);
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
    return requirePermission(actor(), permission);
}

CheckedStarter StoreContext::requireStarter(Permission permission) const
{
    return CheckedStarter(require(permission), permission);
}

std::optional<Actor> StoreContext::startedBy(const CheckedStarter &starter, Permission permission) const
{
    if (internal_)
        return std::nullopt;
    if (!starter.checked_ || !starter.actor_ || starter.permission_ != permission) {
        // require throws its own refusal when the person signed in now lacks the right; the throw
        // below covers the case where they hold it, so a mismatched starter is refused either way.
        require(permission);
        throw permissionDenied();
    }
    return starter.actor_;
}

void StoreContext::audit(AuditAction action, const AuditRecord &record) const
{
    if (!internal_)
        AuditRepository(*this).record(action, record);
}

void StoreContext::audit(AuditAction action) const
{
    audit(action, AuditRecord {});
}
