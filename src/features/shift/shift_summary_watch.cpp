/*
 * Builds the two live queries over the shift store. Each reading function owns a share of the
 * store, so the store lives at least as long as the query that calls it.
 */
#include "features/shift/shift_summary_watch.h"

#include "data/repositories/shift_repository.h"

std::unique_ptr<LiveQuery<std::optional<ShiftSummary>>> watchShiftSummary(
    AppDatabase &db, std::shared_ptr<ShiftRepository> store, std::optional<qint64> shiftId)
{
    return std::make_unique<LiveQuery<std::optional<ShiftSummary>>>(db,
        QStringList {QStringLiteral("orders"), QStringLiteral("shifts")},
        [store = std::move(store), shiftId]() -> std::optional<ShiftSummary> {
            std::optional<qint64> id = shiftId;
            // Without a given id the open shift is looked up again at every read, so one query
            // moves from a shift that closes to the next one opened.
            if (!id) {
                const std::optional<Shift> open = store->current();
                if (!open)
                    return std::nullopt;
                id = open->id;
            }
            return store->summary(*id);
        });
}

std::unique_ptr<LiveQuery<std::optional<Shift>>> watchCurrentShift(
    AppDatabase &db, std::shared_ptr<ShiftRepository> store)
{
    return std::make_unique<LiveQuery<std::optional<Shift>>>(db,
        QStringList {QStringLiteral("shifts")},
        [store = std::move(store)] { return store->current(); });
}
