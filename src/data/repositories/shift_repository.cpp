/*
 * Opens and closes cash shifts and sorts orders into the shift they belong to. Opening and closing
 * each run the permission check, the rules, the write and the audit row inside one transaction.
 * All summaries end in summaryOf, which divides orders already loaded: buildSummary loads them for
 * one shift, list for a range of dates. Paid and voided orders are found by the shift id they
 * carry, while open orders are matched by their time of creation.
 */
#include "data/repositories/shift_repository.h"

#include "data/db/app_database.h"
#include "data/db/tables/joined_select.h"
#include "data/db/tables/local_zone.h"
#include "domain/app_exception.h"
#include "domain/permission.h"

#include <QHash>

#include <algorithm>

namespace {

// Compared with the note after its white space is collapsed. The refusal sentence in close repeats
// the number.
const int maxNoteLength = 200;

bool isCashAmount(qint64 amount)
{
    // Both ends are allowed: a till may start or end with nothing in it.
    return amount >= 0 && amount <= ShiftRepository::maxCashVnd;
}

// Asks for exactly one row, so the id must belong to an existing shift; there is no empty result
// for callers to test.
Shift readShift(AppDatabase &db, qint64 shiftId)
{
    const auto &s = db.shifts();
    return s.select().where(s.id.equals(shiftId)).getSingle();
}

// A time as a shift row keeps it, whole seconds: what a read of the row just written gives.
QDateTime asStored(const QDateTime &time)
{
    // 08:00:05.900 becomes 08:00:05. Without this, the shift returned by open or close would
    // differ from the same shift read later.
    return localDateTimeFromSecs(time.toSecsSinceEpoch());
}

// A shift is open until it has a closing time.
Expression isOpen(const ShiftsTable &s)
{
    return s.closedAt.isNull();
}

// Local midnight of a business-date key; invalid for a malformed key.
QDateTime startOfBusinessDate(const QString &ymd)
{
    return QDateTime(QDate::fromString(ymd, Qt::ISODate), QTime(0, 0));
}

} // namespace

SimpleSelect<ShiftsDef> openShiftQuery(AppDatabase &db)
{
    const auto &s = db.shifts();
    auto query = s.select();
    // Should several shifts be open, the one with the highest id is taken.
    query.where(isOpen(s)).orderBy({s.id.desc()}).limit(1);
    return query;
}

std::optional<Shift> findOpenShift(AppDatabase &db)
{
    // The query is limited to one row, so the list holds the open shift or nothing.
    const QList<Shift> rows = openShiftQuery(db).get();
    return rows.isEmpty() ? std::nullopt : std::optional<Shift>(rows.first());
}

// Repeats the filter and order of openShiftQuery as SQL text, so the two must change together. The
// value is null when no shift is open, hence the optional type.
TypedExpression<std::optional<qint64>> openShiftIdColumn(const ShiftsTable &s)
{
    // A subquery, read newest first, stops at the open shift as findOpenShift does; a join
    // with MAX would read every shift of the year at each payment.
    return TypedExpression<std::optional<qint64>>(Expression::sql(QStringLiteral("(SELECT "))
        + s.id.expression() + Expression::sql(QStringLiteral(" FROM ") + quoteIdentifier(s.sqlName())
            + QStringLiteral(" WHERE "))
        + isOpen(s) + Expression::sql(QStringLiteral(" ORDER BY ")) + s.id.expression()
        + Expression::sql(QStringLiteral(" DESC LIMIT 1)")));
}

ShiftRepository::ShiftRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

Shift ShiftRepository::open(qint64 openingCashVnd)
{
    // Looking for an open shift and inserting the new one share a transaction, so the answer still
    // holds when the row is written.
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // There may be no actor. The opener's id and name are then stored as null and the shift is
        // opened all the same.
        const std::optional<Actor> actor = ctx_.require(Permission::sell);
        if (!isCashAmount(openingCashVnd))
            throw AppException(QStringLiteral("Tiền đầu ca không hợp lệ."));
        // Keeps the rule that one shift is open at a time, on which findOpenShift and the matching
        // of open orders by time rely.
        if (findOpenShift(ctx_.db()))
            throw AppException(QStringLiteral("Đã có ca đang mở. Hãy chốt ca hiện tại trước."));
        // Filled with the values the insert below writes, so the result can be returned without
        // reading the row back. The id is known only after the insert.
        Shift opened {
            .openedAt = asStored(ctx_.now()),
            .openedBy = actor ? std::optional<qint64>(actor->id()) : std::nullopt,
            .openedByName = actor ? std::optional<QString>(actor->name()) : std::nullopt,
            .openingCashVnd = openingCashVnd,
        };
        const qint64 id = ctx_.db().shifts().insert(ShiftsCompanion::insert({
            .openedAt = opened.openedAt,
            .openedBy = opened.openedBy,
            .openedByName = opened.openedByName,
            .openingCashVnd = openingCashVnd,
        }));
        opened.id = id;
        ctx_.audit(AuditAction::shiftOpened,
            {
                .by = actor,
                .detail = QStringLiteral("Ca #%1, tiền đầu ca %2 đ").arg(id).arg(openingCashVnd),
                .targetId = QString::number(id),
                .targetType = QStringLiteral("shift"),
            });
        return opened;
    });
}

ShiftSummary ShiftRepository::close(
    qint64 shiftId, qint64 countedCashVnd, qint64 handoverVnd, const QString &note)
{
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const std::optional<Actor> actor = ctx_.require(Permission::sell);
        if (!isCashAmount(countedCashVnd))
            throw AppException(QStringLiteral("Tiền mặt đếm được không hợp lệ."));
        // The handover comes out of the counted cash: with 500,000 counted, 500,000 may be handed
        // over and 500,001 is refused. A negative amount gets the same sentence.
        if (handoverVnd < 0 || handoverVnd > countedCashVnd)
            throw AppException(
                QStringLiteral("Số tiền bàn giao không được lớn hơn tiền mặt đếm được."));
        const QString cleanedNote = note.simplified();
        if (cleanedNote.size() > maxNoteLength)
            throw AppException(QStringLiteral("Ghi chú ca tối đa 200 ký tự."));
        // Read before the update, while closedAt is still null, so the open orders have no upper
        // time limit.
        const ShiftSummary before = buildSummary(shiftId);
        // A second close is refused here, so the figures stored by the first one are not
        // overwritten.
        if (before.shift.closedAt)
            throw AppException(QStringLiteral("Ca này đã được chốt."));

        // Stored in the row along with the counted cash, which keeps the figure the difference was
        // based on.
        const qint64 expected = before.expectedCashVnd();
        // Starts from the row as read, so the opening fields carry over to the returned summary;
        // the lines below set the closing fields once for both the result and the update.
        Shift closed = before.shift;
        closed.closedAt = asStored(ctx_.now());
        closed.closedBy = actor ? std::optional<qint64>(actor->id()) : std::nullopt;
        closed.closedByName = actor ? std::optional<QString>(actor->name()) : std::nullopt;
        closed.expectedCashVnd = expected;
        closed.countedCashVnd = countedCashVnd;
        closed.handoverVnd = handoverVnd;
        // A note of nothing but white space is stored as null, not as an empty text.
        closed.note = cleanedNote.isEmpty() ? std::nullopt : std::optional<QString>(cleanedNote);
        const auto &s = ctx_.db().shifts();
        s.update(
            {
                .closedAt = closed.closedAt,
                .closedBy = closed.closedBy,
                .closedByName = closed.closedByName,
                .expectedCashVnd = expected,
                .countedCashVnd = countedCashVnd,
                .handoverVnd = handoverVnd,
                .note = closed.note,
            },
            s.id.equals(shiftId));
        // Positive means more cash than expected. With 1,200,000 expected and 1,150,000 counted it
        // is -50,000.
        const qint64 difference = countedCashVnd - expected;
        // A negative number brings its own minus, so only the plus has to be added. An exact count
        // is written as "+0".
        const QString sign = difference >= 0 ? QStringLiteral("+") : QString();
        ctx_.audit(AuditAction::shiftClosed,
            {
                .by = actor,
                .detail = QStringLiteral("Ca #") + QString::number(shiftId)
                    + QStringLiteral(": dự kiến ") + QString::number(expected)
                    + QStringLiteral(" đ, đếm ") + QString::number(countedCashVnd)
                    + QStringLiteral(" đ, chênh ") + sign + QString::number(difference)
                    + QStringLiteral(" đ, bàn giao ") + QString::number(handoverVnd)
                    + QStringLiteral(" đ"),
                .targetId = QString::number(shiftId),
                .targetType = QStringLiteral("shift"),
            });
        // The orders it counted are those it just read: closing changes none of them.
        return summaryOf(closed, before.paidOrders + before.voidedOrders, before.openOrders);
    });
}

ShiftSummary ShiftRepository::summary(qint64 shiftId) const
{
    // buildSummary checks no permission itself, so its callers must do so first, as here and in
    // close.
    ctx_.require(Permission::sell);
    return buildSummary(shiftId);
}

std::optional<Shift> ShiftRepository::current() const
{
    ctx_.require(Permission::sell);
    return findOpenShift(ctx_.db());
}

QList<ShiftSummary> ShiftRepository::list(const QString &fromYmd, const QString &toYmd) const
{
    ctx_.require(Permission::viewReports);
    const QDateTime start = startOfBusinessDate(fromYmd);
    // The last day is included: the range runs to 86,400 seconds after its midnight, that moment
    // excluded. The same date given twice therefore covers that one day.
    const QDateTime end = startOfBusinessDate(toYmd).addSecs(86'400);
    const auto &s = ctx_.db().shifts();
    // A shift belongs to the day it was opened, so one opened at 23:30 and closed after midnight
    // is listed under the first day.
    const QList<Shift> shifts
        = s.select()
              .where(s.openedAt.isBiggerOrEqual(start) && s.openedAt.isSmallerThan(end))
              .orderBy({s.id.desc()})
              .get();
    // Must come before the code below, which takes the first element of the list.
    if (shifts.isEmpty())
        return {};

    // Three statements whatever the number of shifts: the shifts, all their orders, and the
    // open orders created since the earliest of them; each summary takes its share.
    QList<qint64> ids;
    // The list is ordered by id, not by time, so the earliest opening is searched for and not
    // taken from the last element.
    QDateTime earliest = shifts.first().openedAt;
    for (const Shift &shift : shifts) {
        ids.append(shift.id);
        earliest = std::min(earliest, shift.openedAt);
    }
    const auto &o = ctx_.db().orders();
    const QList<CafeOrder> ofShifts
        = o.select().where(o.shiftId.isIn(ids)).orderBy({o.id.asc()}).get();
    QHash<qint64, QList<CafeOrder>> byShift;
    // The query kept orders whose shift id is in ids, so shiftId has a value here. Rows arrive by
    // ascending id, and each shift's list keeps that order.
    for (const CafeOrder &order : ofShifts)
        byShift[*order.shiftId].append(order);
    // Loaded once for all shifts and wider than any one needs; summaryOf picks from it by time. An
    // open order created between two shifts ends up in neither.
    const QList<CafeOrder> open = openOrdersSince(earliest);

    QList<ShiftSummary> summaries;
    summaries.reserve(shifts.size());
    // A shift without orders is not in the hash, and value() then gives an empty list, so it still
    // gets a summary.
    for (const Shift &shift : shifts)
        summaries.append(summaryOf(shift, byShift.value(shift.id), open));
    return summaries;
}

QList<CafeOrder> ShiftRepository::openOrdersSince(const QDateTime &from) const
{
    // Has no upper time limit; the end of each shift is applied in summaryOf.
    const auto &o = ctx_.db().orders();
    return o.select()
        .where(o.status.equals(OrderStatus::open) && o.createdAt.isBiggerOrEqual(from))
        .orderBy({o.id.asc()})
        .get();
}

ShiftSummary ShiftRepository::summaryOf(
    const Shift &shift, const QList<CafeOrder> &ofShift, const QList<CafeOrder> &openOrders)
{
    ShiftSummary summary {.shift = shift};
    // An order with any other status is left out here, even if it carries the shift's id.
    for (const CafeOrder &order : ofShift) {
        if (order.status == OrderStatus::paid)
            summary.paidOrders.append(order);
        else if (order.status == OrderStatus::voided)
            summary.voidedOrders.append(order);
    }
    // The open orders created while the shift was open (to its closing second included).
    for (const CafeOrder &order : openOrders) {
        const bool afterOpening = order.createdAt >= shift.openedAt;
        // A shift still open has no end, so every later open order counts. For one closed at
        // 16:00:00, an order created at that second counts and one at 16:00:01 does not.
        const bool beforeClosing = !shift.closedAt || order.createdAt <= *shift.closedAt;
        if (afterOpening && beforeClosing)
            summary.openOrders.append(order);
    }
    return summary;
}

ShiftSummary ShiftRepository::buildSummary(qint64 shiftId) const
{
    const Shift shift = readShift(ctx_.db(), shiftId);
    // One statement, through indexes, for the orders the till waits for after every sale:
    // those carrying the shift and those still open that were created while it was open
    // (they carry no shift yet).
    const auto &o = ctx_.db().orders();
    // The lower limit always applies; the upper one is added when the shift is closed. Both
    // include their end, matching the test in summaryOf.
    Expression createdWithin = o.createdAt.isBiggerOrEqual(shift.openedAt);
    if (shift.closedAt)
        createdWithin = createdWithin && o.createdAt.isSmallerOrEqual(*shift.closedAt);
    const QList<CafeOrder> rows = o.select()
                                      .where(o.shiftId.equals(shiftId)
                                          || (o.status.equals(OrderStatus::open) && createdWithin))
                                      .orderBy({o.id.asc()})
                                      .get();
    QList<CafeOrder> ofShift;
    QList<CafeOrder> open;
    // An order that is not open can only have matched by its shift id, so it belongs to ofShift.
    // Open ones go to the other list, where summaryOf tests their time again.
    for (const CafeOrder &order : rows)
        (order.status == OrderStatus::open ? open : ofShift).append(order);
    return summaryOf(shift, ofShift, open);
}
