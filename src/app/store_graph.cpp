/*
 * Creates repositories on first use and hands them out as pointers that keep the whole graph
 * alive. The repositories share one database, clock and actor function, and settings and staff
 * also use the audit repository, which is created on the way if needed.
 */
#include "app/store_graph.h"

#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/staff_repository.h"

StoreGraph::StoreGraph(Inputs inputs)
    : inputs_(std::move(inputs))
{ }

StoreGraph::~StoreGraph() = default;

template<class T, class Make>
std::shared_ptr<T> StoreGraph::lazily(std::unique_ptr<T> &slot, Make make)
{
    // `make` runs with the lock held and may come back here, as settings() does through audit(),
    // so the same thread must be able to lock `mutex_` again.
    std::lock_guard lock(mutex_);
    if (!slot)
        slot = make();
    // Shares ownership of the graph, not of the repository alone; the graph must itself be held by
    // a shared_ptr.
    return std::shared_ptr<T>(shared_from_this(), slot.get());
}

std::shared_ptr<AuditRepository> StoreGraph::audit()
{
    return lazily(audit_,
        [this] { return std::make_unique<AuditRepository>(database(), clock(), actorFn()); });
}

std::shared_ptr<SettingsRepository> StoreGraph::settings()
{
    return lazily(settings_, [this] {
        return std::make_unique<SettingsRepository>(
            database(), clock(), actorFn(), audit().get(), inputs_.deviceStore);
    });
}

std::shared_ptr<StaffRepository> StoreGraph::staff()
{
    return lazily(staff_, [this] {
        return std::make_unique<StaffRepository>(database(), clock(), actorFn(), audit().get());
    });
}
