#pragma once

#include "data/db/live_query.h"
#include "data/repositories/shift_summary.h"

#include <memory>
#include <optional>

class AppDatabase;
class ShiftRepository;

// The live summary of the shift `shiftId`, or of the open shift when none is given (then no
// value while no shift is open). It is read at once and again after every change of the orders
// or the shifts, on this machine or on another one sharing the database, so it follows
// payments, voids and the closing itself.
std::unique_ptr<LiveQuery<std::optional<ShiftSummary>>> watchShiftSummary(
    AppDatabase &db, std::shared_ptr<ShiftRepository> store, std::optional<qint64> shiftId);

// The open shift, live: read at once and again after every change of the shifts.
std::unique_ptr<LiveQuery<std::optional<Shift>>> watchCurrentShift(
    AppDatabase &db, std::shared_ptr<ShiftRepository> store);
