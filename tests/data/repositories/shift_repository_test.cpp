/*
 * Exercises the shift repository end to end: opening, closing, summarising and listing cash
 * shifts, with the refusals and audit rows that go with them. The fixture ties one temporary
 * database, a hand-moved clock and a switchable session to the repository, so time and actor
 * change only when a test says so. Orders are inserted straight into the table, then read back
 * through summaries; stored shifts are compared with rows read without the repository. Refusals
 * are matched by their exact message. Since one open shift blocks the next, tests that loop over
 * cases close each shift before the next turn.
 */
#include "data/repositories/shift_repository.h"

#include "data/db/app_database.h"
#include "data/db/tables/data_errors.h"
#include "data/repositories/audit_repository.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/query_plan.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the rows, so comparing the result checks the sorting as well as which orders
// were picked.
QList<qint64> idsOf(const QList<CafeOrder> &rows)
{
    QList<qint64> ids;
    for (const CafeOrder &row : rows)
        ids.append(row.id);
    return ids;
}

class ShiftStoreTest : public ::testing::Test
{
protected:
    // Signing in happens in the constructor body because cashier is declared after session and is
    // only initialised by then. Each test therefore starts as the cashier and must switch to the
    // manager itself.
    ShiftStoreTest() { session.signIn(cashier); }

    // An order as a payment or a void leaves it.
    qint64 addOrder(OrderStatus status, std::optional<PaymentMethod> method, qint64 total,
        std::optional<qint64> shiftId, std::optional<QDateTime> createdAt = std::nullopt)
    {
        // The business date is fixed and does not follow the clock; creation time is the clock's
        // unless given. The code is incremented before use, so a test's orders are numbered 1, 2,
        // 3 on that one date.
        return db->orders().insert(OrdersCompanion::insert({
            .businessDate = u"2026-12-14"_s,
            .code = ++code_,
            .status = status,
            .subtotalVnd = total,
            .totalVnd = total,
            .createdAt = createdAt.value_or(clock.now()),
            .paymentMethod = method,
            .shiftId = shiftId,
        }));
    }
    // Changes the status alone: total, payment method and shift id stay, so an order voided this
    // way still belongs to its shift.
    void setStatus(qint64 orderId, OrderStatus status)
    {
        const auto &o = db->orders();
        o.update({.status = status}, o.id.equals(orderId));
    }
    // Oldest first, so last() is the entry written by the most recent action.
    QList<AuditLogData> auditRows()
    {
        const auto &a = db->auditLog();
        return a.select().orderBy({a.id.asc()}).get();
    }
    // Reads the stored row directly, which lets tests check what was saved independently of what
    // the repository returned. It expects the id to exist.
    Shift row(qint64 id)
    {
        const auto &s = db->shifts();
        return s.select().where(s.id.equals(id)).getSingle();
    }

    // These three must stay declared ahead of the repositories below, whose initialisers take the
    // database, clock and actor function from them.
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    AuditRepository audit {StoreContext(db.db(), clock.clock(), session.actorFn())};
    ShiftRepository shifts {StoreContext(db.db(), clock.clock(), session.actorFn())};

    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    const Actor manager {2, u"Minh"_s, StaffRole::manager};

private:
    qint64 code_ = 0;
};

} // namespace

TEST_F(ShiftStoreTest, OpenAcceptsZeroToATrillionAndRecordsWhoOpened)
{
    struct Case
    {
        qint64 amount;
        bool accepted;
    };
    // The refused amounts sit one step outside each end of the range and the accepted ones exactly
    // on it. They run first, which also shows that a refused open leaves nothing behind to block
    // the next.
    const Case cases[]
        = {{-1, false}, {1'000'000'000'001, false}, {0, true}, {1'000'000'000'000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        if (!c.accepted) {
            EXPECT_EQ(refusalOf([&] { shifts.open(c.amount); }), u"Tiền đầu ca không hợp lệ."_s);
            continue;
        }
        const Shift opened = shifts.open(c.amount);
        EXPECT_EQ(opened, row(opened.id));
        EXPECT_EQ(opened.openingCashVnd, c.amount);
        EXPECT_EQ(opened.openedAt, clock.now());
        EXPECT_EQ(opened.openedBy, cashier.id());
        EXPECT_EQ(opened.openedByName, cashier.name());
        EXPECT_EQ(opened.closedAt, std::nullopt);
        EXPECT_EQ(opened.expectedCashVnd, std::nullopt);
        // Without this close the second accepted amount would be refused because a shift is
        // already open.
        shifts.close(opened.id, 0, 0, {});
    }
    const QList<AuditLogData> rows = auditRows();
    // Two accepted shifts give an open and a close entry each, and the two refusals add none.
    // Index 2 is thus the second opening, whose shift has id 2. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].action, u"shift_opened"_s);
    EXPECT_EQ(rows[2].detail, u"Ca #2, tiền đầu ca 1000000000000 đ"_s);
    EXPECT_EQ(rows[2].targetType, u"shift"_s);
    EXPECT_EQ(rows[2].targetId, u"2"_s);
    EXPECT_EQ(rows[2].actorName, cashier.name());
}

TEST_F(ShiftStoreTest, OnlyOneShiftIsOpenAtATime)
{
    const Shift yesterday = shifts.open(100000);
    // A full day passes, to show that a shift left open from the day before still blocks a new one
    // and does not lapse at midnight.
    clock.advanceSeconds(86'400);
    EXPECT_EQ(
        refusalOf([&] { shifts.open(0); }), u"Đã có ca đang mở. Hãy chốt ca hiện tại trước."_s);
    EXPECT_EQ(shifts.current(), yesterday);
    shifts.close(yesterday.id, 100000, 0, {});
    EXPECT_EQ(shifts.current(), std::nullopt);
    const Shift today = shifts.open(0);
    EXPECT_EQ(shifts.current(), today);
}

TEST_F(ShiftStoreTest, CloseRefusesInOrderAndChangesNothing)
{
    const Shift opened = shifts.open(200000);
    struct Case
    {
        qint64 counted;
        qint64 handover;
        QString note;
        QString message;
    };
    const QString countBad = u"Tiền mặt đếm được không hợp lệ."_s;
    const QString handoverBad = u"Số tiền bàn giao không được lớn hơn tiền mặt đếm được."_s;
    const QString noteBad = u"Ghi chú ca tối đa 200 ký tự."_s;
    // Several cases break more than one rule to pin the order of checks: counted cash, then
    // handover, then note. The first has all three wrong and reports the count. A negative
    // handover shares the message for one that is too large. In the last, trimming and collapsing
    // spaces still leaves 200 + 1 + 1 = 202 characters, over the limit of 200.
    const Case cases[] = {
        {-1, 5, QString(201, u'n'), countBad},
        {1'000'000'000'001, 0, {}, countBad},
        {100000, 100001, QString(201, u'n'), handoverBad},
        {100000, -1, {}, handoverBad},
        {100000, 0, QString(201, u'n'), noteBad},
        {100000, 0, u" "_s + QString(200, u'n') + u"  x"_s, noteBad},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            refusalOf([&] { shifts.close(opened.id, c.counted, c.handover, c.note); }), c.message);
    EXPECT_EQ(row(opened.id), opened);

    shifts.close(opened.id, 200000, 200000, {}); // handing over everything is allowed
    const Shift closed = row(opened.id);
    // The clock moves so that a second close that wrongly rewrote the closing time would show up
    // in the row comparison.
    clock.advanceSeconds(60);
    EXPECT_EQ(refusalOf([&] { shifts.close(opened.id, 1, 0, {}); }), u"Ca này đã được chốt."_s);
    EXPECT_EQ(row(opened.id), closed);
    // An unknown id is not a refusal with a message for the user; the single-row lookup throws
    // instead.
    EXPECT_THROW(shifts.close(999, 1, 0, {}), SingleRowError);
    EXPECT_THROW(shifts.summary(999), SingleRowError);
}

TEST_F(ShiftStoreTest, CloseStoresTheCleanedNote)
{
    struct Case
    {
        QString note;
        std::optional<QString> stored;
    };
    // Blank notes are stored as null, and each run of spaces, tabs or line breaks becomes one
    // space. The last note is 202 characters as typed but 200 once trimmed, so it passes: the
    // limit applies to the cleaned text.
    const Case cases[] = {
        {u"   "_s, std::nullopt},
        {u"  Thiếu \t 10k\n\nđã báo  "_s, u"Thiếu 10k đã báo"_s},
        {u" "_s + QString(200, u'n') + u" "_s, QString(200, u'n')},
    };
    for (const Case &c : cases) {
        const Shift opened = shifts.open(0);
        EXPECT_EQ(shifts.close(opened.id, 0, 0, c.note).shift.note, c.stored);
    }
}

TEST_F(ShiftStoreTest, CloseFreezesTheExpectedCashAndAuditsTheDifference)
{
    struct Case
    {
        qint64 counted;
        qint64 handover;
        const char *detail;
    };
    // Expected cash is 500000 opening + 150000 cash sales = 650000 in each case; the 90000
    // transfer never enters the drawer. The differences are -10000, 0 and +5000, and the audit
    // text puts a plus sign on zero too.
    const Case cases[] = {
        {640000, 100000,
            "Ca #%1: dự kiến 650000 đ, đếm 640000 đ, chênh -10000 đ, bàn giao 100000 đ"},
        {650000, 0, "Ca #%1: dự kiến 650000 đ, đếm 650000 đ, chênh +0 đ, bàn giao 0 đ"},
        {655000, 655000,
            "Ca #%1: dự kiến 650000 đ, đếm 655000 đ, chênh +5000 đ, bàn giao 655000 đ"},
    };
    for (const Case &c : cases) {
        const Shift opened = shifts.open(500000);
        addOrder(OrderStatus::paid, PaymentMethod::cash, 150000, opened.id);
        addOrder(OrderStatus::paid, PaymentMethod::transfer, 90000, opened.id);
        clock.advanceSeconds(3600);
        // Someone other than the opener closes, so mixing up the opening and closing names would
        // be caught. The cashier signs back in afterwards because the next turn opens a shift and
        // expects that name.
        session.signIn(manager);
        const ShiftSummary closed = shifts.close(opened.id, c.counted, c.handover, {});
        session.signIn(cashier);

        EXPECT_EQ(closed.shift.closedAt, clock.now());
        EXPECT_EQ(closed.shift.closedBy, manager.id());
        EXPECT_EQ(closed.shift.closedByName, manager.name());
        EXPECT_EQ(closed.shift.expectedCashVnd, 650000);
        EXPECT_EQ(closed.shift.countedCashVnd, c.counted);
        EXPECT_EQ(closed.shift.handoverVnd, c.handover);
        EXPECT_EQ(closed.shift.openedByName, cashier.name());
        EXPECT_EQ(closed.differenceVnd(), c.counted - 650000);
        const AuditLogData audited = auditRows().last();
        EXPECT_EQ(audited.action, u"shift_closed"_s);
        EXPECT_EQ(audited.actorName, manager.name());
        EXPECT_EQ(audited.detail, QString::fromUtf8(c.detail).arg(opened.id));
    }
}

TEST_F(ShiftStoreTest, SummaryFiguresFollowTheOrdersButTheDifferenceStaysFrozen)
{
    const Shift opened = shifts.open(100000);
    const ShiftSummary empty = shifts.summary(opened.id);
    EXPECT_TRUE(empty.paidOrders.isEmpty());
    EXPECT_TRUE(empty.byMethod().isEmpty());
    EXPECT_EQ(empty.cashSalesVnd(), 0);
    EXPECT_EQ(empty.expectedCashVnd(), 100000);
    // No cash has been counted while the shift is open, so there is no difference yet, as opposed
    // to a difference of zero.
    EXPECT_EQ(empty.differenceVnd(), std::nullopt);
    EXPECT_EQ(empty.revenueVnd(), 0);

    // Insertion mixes the methods on purpose: the paid list must keep this order while the totals
    // group by method.
    const qint64 card = addOrder(OrderStatus::paid, PaymentMethod::card, 70000, opened.id);
    const qint64 cash1 = addOrder(OrderStatus::paid, PaymentMethod::cash, 50000, opened.id);
    const qint64 unknown = addOrder(OrderStatus::paid, std::nullopt, 20000, opened.id);
    const qint64 cash2 = addOrder(OrderStatus::paid, PaymentMethod::cash, 30000, opened.id);
    const qint64 other = addOrder(OrderStatus::paid, PaymentMethod::other, 5000, opened.id);
    const qint64 voided = addOrder(OrderStatus::voided, PaymentMethod::cash, 99000, opened.id);
    addOrder(OrderStatus::paid, PaymentMethod::cash, 1000, std::nullopt); // no shift

    const ShiftSummary live = shifts.summary(opened.id);
    EXPECT_EQ(idsOf(live.paidOrders), (QList<qint64> {card, cash1, unknown, cash2, other}));
    EXPECT_EQ(idsOf(live.voidedOrders), QList<qint64> {voided});
    // The order without a method is counted under other: 20000 + 5000 = 25000. Cash is 50000 +
    // 30000, without the voided 99000 or the 1000 that has no shift. Transfer took nothing and
    // gets no entry.
    EXPECT_EQ(live.byMethod(),
        (QList<MethodTotal> {{PaymentMethod::card, 70000}, {PaymentMethod::cash, 80000},
            {PaymentMethod::other, 25000}}));
    EXPECT_EQ(live.cashSalesVnd(), 80000);
    // Opening 100000 + cash sales 80000. Revenue below covers all methods: 70000 + 80000 + 25000 =
    // 175000.
    EXPECT_EQ(live.expectedCashVnd(), 180000);
    EXPECT_EQ(live.revenueVnd(), 175000);

    // Closing stores the expected 180000, so counting 175000 fixes the difference at -5000.
    shifts.close(opened.id, 175000, 0, {});
    setStatus(cash1, OrderStatus::voided); // a later void of a paid order
    const ShiftSummary after = shifts.summary(opened.id);
    // cash1 comes first although it was voided later, so the list does not follow the moment of
    // voiding.
    EXPECT_EQ(idsOf(after.voidedOrders), (QList<qint64> {cash1, voided}));
    EXPECT_EQ(after.cashSalesVnd(), 30000);
    EXPECT_EQ(after.expectedCashVnd(), 130000);
    EXPECT_EQ(after.revenueVnd(), 125000);
    // The live expected cash has dropped to 130000, which would turn the shortage into a surplus
    // of 45000. The difference is taken from the stored 180000 instead, so a later void cannot
    // rewrite the result of the count.
    EXPECT_EQ(after.shift.expectedCashVnd, 180000);
    EXPECT_EQ(after.differenceVnd(), -5000);
}

TEST_F(ShiftStoreTest, DifferenceFallsBackToTheLiveFigureWithoutStoredExpectedCash)
{
    // Built in memory with a count but no stored expected cash. The live figure is the opening
    // 100000 plus no sales, giving 90000 - 100000 = -10000.
    ShiftSummary summary;
    summary.shift.openingCashVnd = 100000;
    summary.shift.countedCashVnd = 90000;
    EXPECT_EQ(summary.differenceVnd(), -10000);
}

// Unpaid orders carry no shift id here, so they are matched by creation time. Both ends of the
// window are inclusive, and an open shift has no upper end.
TEST_F(ShiftStoreTest, OpenOrdersAreThoseCreatedWithinTheShift)
{
    const QDateTime start = clock.now();
    const Shift opened = shifts.open(0);
    addOrder(OrderStatus::open, std::nullopt, 0, std::nullopt, start.addSecs(-1));
    const qint64 atStart = addOrder(OrderStatus::open, std::nullopt, 0, std::nullopt, start);
    // Two hours ahead of the clock, yet included while the shift is open; it drops out once the
    // shift closes after one hour.
    const qint64 later
        = addOrder(OrderStatus::open, std::nullopt, 0, std::nullopt, start.addSecs(7200));
    // Inside the window but already paid, so it must not be listed as open.
    addOrder(OrderStatus::paid, PaymentMethod::cash, 0, std::nullopt, start.addSecs(60));
    EXPECT_EQ(idsOf(shifts.summary(opened.id).openOrders), (QList<qint64> {atStart, later}));

    clock.advanceSeconds(3600);
    const QDateTime end = clock.now();
    shifts.close(opened.id, 0, 0, {});
    const qint64 atEnd = addOrder(OrderStatus::open, std::nullopt, 0, std::nullopt, end);
    addOrder(OrderStatus::open, std::nullopt, 0, std::nullopt, end.addSecs(1));
    EXPECT_EQ(idsOf(shifts.summary(opened.id).openOrders), (QList<qint64> {atStart, atEnd}));
}

TEST_F(ShiftStoreTest, ListTakesTheShiftsOpenedOnTheDaysNewestFirst)
{
    // Sets the clock outright, so calls may step back in time. Passing no duration leaves the
    // shift open, which only the last call may do, as any later open would be refused.
    const auto openAt = [&](QDate day, QTime time, std::optional<qint64> closeAfterSeconds) {
        clock.set(QDateTime(day, time));
        const Shift shift = shifts.open(0);
        if (closeAfterSeconds) {
            clock.advanceSeconds(*closeAfterSeconds);
            shifts.close(shift.id, 0, 0, {});
        }
        return shift.id;
    };
    const QDate day(2026, 12, 14);
    // Closes at 00:00:09 on the listed day but was opened the day before, so it must be left out:
    // the opening time alone decides.
    openAt(day.addDays(-1), QTime(23, 59, 59), 10);
    const qint64 atMidnight = openAt(day, QTime(0, 0), 3600);
    const qint64 lateClose = openAt(day, QTime(22, 0), 4 * 3600); // closes after midnight
    const qint64 stillOpen = openAt(day, QTime(23, 59, 59), std::nullopt);
    clock.set(QDateTime(day.addDays(1), QTime(0, 0)));

    // Listing needs the manager; the same call as cashier is refused at the end of this test.
    session.signIn(manager);
    const QList<ShiftSummary> list = shifts.list(u"2026-12-14"_s, u"2026-12-14"_s);
    QList<qint64> ids;
    for (const ShiftSummary &s : list)
        ids.append(s.shift.id);
    EXPECT_EQ(ids, (QList<qint64> {stillOpen, lateClose, atMidnight}));
    // Both dates are inclusive, so the wider range takes in all four shifts. A reversed range
    // gives an empty list, not a refusal.
    EXPECT_EQ(shifts.list(u"2026-12-13"_s, u"2026-12-15"_s).size(), 4);
    EXPECT_TRUE(shifts.list(u"2026-12-15"_s, u"2026-12-14"_s).isEmpty());

    session.signIn(cashier);
    EXPECT_EQ(refusalOf([&] { shifts.list(u"2026-12-14"_s, u"2026-12-14"_s); }),
        u"Bạn không có quyền thực hiện thao tác này."_s);
}

// Every order that carries the shift counts, whenever it was paid, and no other does.
TEST_F(ShiftStoreTest, EveryOrderCarryingTheShiftCountsWhateverItsPaymentTime)
{
    const QDateTime opening(QDate(2026, 12, 14), QTime(6, 0));
    clock.set(opening);
    const Shift shift = shifts.open(0);
    // Unlike addOrder, this sets the payment time. Creation lies 40 days before opening, so
    // neither timestamp could explain why an order is counted; only the shift id can.
    const auto order = [&](OrderStatus status, std::optional<QDateTime> paidAt,
                           std::optional<qint64> shiftId) {
        return db->orders().insert(OrdersCompanion::insert({
            .businessDate = u"2026-12-14"_s,
            .code = db->orders().select().get().size() + 1,
            .status = status,
            .totalVnd = qint64(10000),
            .createdAt = opening.addDays(-40),
            .paidAt = paidAt,
            .paymentMethod = PaymentMethod::cash,
            .shiftId = shiftId,
        }));
    };
    const qint64 paidInIt = order(OrderStatus::paid, opening.addSecs(3600), shift.id);
    // Paid on a machine whose clock is two hours behind.
    const qint64 paidSlow = order(OrderStatus::paid, opening.addSecs(-7200), shift.id);
    // Paid long ago while no shift was open, voided in this one.
    const qint64 voidedOld = order(OrderStatus::voided, opening.addDays(-30), shift.id);
    const qint64 voidedUnpaid = order(OrderStatus::voided, std::nullopt, shift.id);
    // Paid on a machine whose clock was a month behind.
    const qint64 paidFarOff = order(OrderStatus::paid, opening.addDays(-30), shift.id);
    // Paid during the shift but carrying no shift id, so it must stay out. The next order carries
    // a different id and must stay out as well.
    order(OrderStatus::paid, opening.addSecs(3600), std::nullopt);
    order(OrderStatus::paid, opening.addDays(-30), shift.id + 1);

    const ShiftSummary open = shifts.summary(shift.id);
    EXPECT_EQ(idsOf(open.paidOrders), (QList<qint64> {paidInIt, paidSlow, paidFarOff}));
    EXPECT_EQ(idsOf(open.voidedOrders), (QList<qint64> {voidedOld, voidedUnpaid}));

    clock.advanceSeconds(8 * 3600);
    const ShiftSummary closed = shifts.close(shift.id, 20000, 0, {});
    // Closing sets an end time, which must not start filtering the paid and voided orders.
    EXPECT_EQ(idsOf(closed.paidOrders), idsOf(open.paidOrders));
    EXPECT_EQ(idsOf(closed.voidedOrders), idsOf(open.voidedOrders));
    session.signIn(manager);
    const QList<ShiftSummary> listed = shifts.list(u"2026-12-14"_s, u"2026-12-14"_s);
    ASSERT_EQ(listed.size(), 1);
    // A listed summary must equal the one read singly, so the two ways of reading cannot drift
    // apart.
    EXPECT_EQ(listed.first(), shifts.summary(shift.id));
}

// The summary the till reads after every sale takes the shift's orders and its open orders in
// one statement through indexes, not by looking at every voided order of the year.
TEST(ShiftSummaryReads, OneStatementThroughTheShiftAndCreationIndexes)
{
    TracedDatabase traced;
    AppDatabase &db = traced.db();
    FakeClock clock;
    ShiftRepository store(StoreContext::internal(db, clock.clock()));
    const Shift shift = store.open(0);
    // Both states are checked because the open-orders window has an end only once the shift is
    // closed.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed shift" : "open shift");
        if (closed) {
            clock.advanceSeconds(3600);
            store.close(shift.id, 0, 0, {});
        }
        // Discards what opening and closing ran, leaving only the summary's own statements to be
        // taken next.
        traced.takeStatements();
        store.summary(shift.id);
        const QStringList statements = traced.takeStatements();
        QStringList ofOrders;
        for (const QString &sql : std::as_const(statements))
            if (sql.contains(u"FROM \"orders\""_s) || sql.contains(u"FROM orders"_s))
                ofOrders.append(sql);
        ASSERT_EQ(ofOrders.size(), 1) << statements.join(u'\n').toStdString();
        const QString plan = queryPlan(db, ofOrders.first());
        EXPECT_TRUE(plan.contains(u"idx_orders_shift"_s)) << plan.toStdString();
        // SCAN is SQLite's plan word for walking a whole table or index, while an index lookup
        // shows as SEARCH. This covers the open-orders part of the statement as well as the shift
        // lookup.
        EXPECT_FALSE(plan.contains(u"SCAN"_s)) << plan.toStdString();
    }
}

TEST_F(ShiftStoreTest, PermissionsAndTheBareStore)
{
    session.signOut();
    const QString signIn = u"Vui lòng đăng nhập."_s;
    // No shift exists yet, so summary and close would throw for a missing row if they looked it up
    // before checking the session.
    EXPECT_EQ(refusalOf([&] { shifts.open(0); }), signIn);
    EXPECT_EQ(refusalOf([&] { shifts.current(); }), signIn);
    EXPECT_EQ(refusalOf([&] { shifts.summary(1); }), signIn);
    EXPECT_EQ(refusalOf([&] { shifts.close(1, 0, 0, {}); }), signIn);
    EXPECT_TRUE(db->shifts().select().get().isEmpty());

    // Same database, but an internal context with no actor: it works while signed out, may list
    // shifts, leaves the opener and closer names null and writes no audit rows.
    ShiftRepository bare(StoreContext::internal(db.db(), clock.clock()));
    const Shift opened = bare.open(0);
    EXPECT_EQ(opened.openedBy, std::nullopt);
    EXPECT_EQ(opened.openedByName, std::nullopt);
    EXPECT_EQ(bare.close(opened.id, 0, 0, {}).shift.closedByName, std::nullopt);
    EXPECT_EQ(bare.list(u"2026-12-14"_s, u"2026-12-14"_s).size(), 1);
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_EQ(findOpenShift(db.db()), std::nullopt);
}
