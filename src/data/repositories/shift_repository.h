#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/shift_summary.h"
#include "data/repositories/store_context.h"

#include <QList>
#include <QString>

#include <optional>

class AppDatabase;

// The open shift: the one without closing time and with the highest id; none when every
// shift is closed. Payments and voids record it on the order.
std::optional<Shift> findOpenShift(AppDatabase &db);
// The select findOpenShift makes: the newest open shift.
SimpleSelect<ShiftsDef> openShiftQuery(AppDatabase &db);

// The same shift's id as a column of a larger select (none when every shift is closed).
TypedExpression<std::optional<qint64>> openShiftIdColumn(const ShiftsTable &s);

// The store of cash-drawer shifts. At most one shift is open at a time; selling does not
// need one. Only the internal context checks no permission and writes no audit rows.
// Synchronous: it runs on the database worker.
class ShiftRepository
{
public:
    explicit ShiftRepository(const StoreContext &ctx);

    // Opens a shift with the cash in the drawer; returns the new row. Needs sell. Refuses an
    // amount outside 0..10^12 and a shift already open (of any day). Audits shift_opened.
    Shift open(qint64 openingCashVnd);

    // Closes a shift with the counted cash, the part handed over and a note (cleaned, empty
    // stored as none); freezes the expected cash. Returns the summary read afterwards.
    // Needs sell. Refuses, in this order: counted cash outside 0..10^12, a handover below 0
    // or above the counted cash, a note over 200 units, a shift already closed. Audits
    // shift_closed. A missing shift is a SingleRowError.
    ShiftSummary close(
        qint64 shiftId, qint64 countedCashVnd, qint64 handoverVnd, const QString &note);

    // The summary of one shift. Needs sell; a missing shift is a SingleRowError.
    ShiftSummary summary(qint64 shiftId) const;

    // The open shift, or none. Needs sell.
    std::optional<Shift> current() const;

    // The summaries of the shifts opened from local midnight of fromYmd to before local
    // midnight of toYmd plus 86,400 s, newest first; still open ones included. Needs
    // viewReports.
    QList<ShiftSummary> list(const QString &fromYmd, const QString &toYmd) const;

    static constexpr qint64 maxCashVnd = 1'000'000'000'000;

private:
    ShiftSummary buildSummary(qint64 shiftId) const;
    // The open orders created at `from` or later, in id order.
    QList<CafeOrder> openOrdersSince(const QDateTime &from) const;
    // The summary of `shift` from its orders (id order) and open orders created since it
    // opened or earlier (id order; those outside the shift's time are left out).
    static ShiftSummary summaryOf(
        const Shift &shift, const QList<CafeOrder> &ofShift, const QList<CafeOrder> &openOrders);

    StoreContext ctx_;
};
