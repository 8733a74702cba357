/*
 * Writes audit entries through AuditRepository into a temporary database, then reads them back
 * either from the table itself or through the repository's own list. The fake clock fixes the time
 * of entries, and the test session decides who is signed in. Writing works without anybody signed
 * in, but list and actorNames do not, so tests that read through them sign the owner in first.
 * Repositories built with StoreContext::internal have no session and serve as writers that the
 * signed-in person does not affect.
 */
#include "data/repositories/audit_repository.h"

#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

class AuditRepositoryTest : public ::testing::Test
{
protected:
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    // Members are initialised in the order they are declared, and this initialiser uses the three
    // above, so it has to stay below them.
    AuditRepository audit{StoreContext(db.db(), clock.clock(), session.actorFn())};
    const Actor owner{1, u("Chủ quán"), StaffRole::owner};

    // Returns the table's single row. It reads the table directly, so it needs nobody signed in.
    AuditLogData only()
    {
        const auto rows = db->auditLog().select().get();
        // ASSERT_EQ returns without a value and does not compile in a function like this one. The
        // check therefore lets the code go on, and value(0) gives a default row if the table is
        // empty.
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }
};

} // namespace

TEST_F(AuditRepositoryTest, PersonIsGivenActorElseSignedInElseSystem)
{
    audit.record(AuditAction::orderVoided);
    session.signIn(Actor(7, u("Lan"), StaffRole::cashier));
    audit.record(AuditAction::loginOk);
    // Lan is still signed in here, so the row shows that an actor passed in wins over the session.
    audit.record(AuditAction::approvalGranted, {.by = Actor(3, u("Minh"), StaffRole::manager)});
    AuditRepository internal(StoreContext::internal(db.db(), clock.clock()));
    // The internal context knows no session, so this row goes to the system although Lan is signed
    // in.
    internal.record(AuditAction::autoBackupFailed, {.outcome = u("failed")});

    // The clock does not move between the writes, so the id is what gives the order of writing.
    const auto rows = db->auditLog().select().orderBy({db->auditLog().id.asc()}).get();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].actorId, std::nullopt);
    EXPECT_EQ(rows[0].actorName, u("Hệ thống"));
    EXPECT_EQ(rows[1].actorId, 7);
    EXPECT_EQ(rows[1].actorName, u("Lan"));
    EXPECT_EQ(rows[2].actorName, u("Minh"));
    EXPECT_EQ(rows[3].actorName, u("Hệ thống"));
    EXPECT_EQ(rows[3].outcome, u("failed"));
    EXPECT_EQ(rows[0].at, clock.now());
}

TEST_F(AuditRepositoryTest, DetailIsCollapsedAndCut)
{
    const QString emoji = u("😀"); // two UTF-16 units
    struct Case {
        std::optional<QString> given;
        std::optional<QString> stored;
    };
    // The limit is 200 UTF-16 units with the ellipsis included: 200 units stay whole, while 201
    // become 199 plus the ellipsis. Text that is only white space is stored as no detail at all.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {u(" \t\n "), std::nullopt},
        {u("Một  hai\nba"), u("Một hai ba")},
        {QString(200, u'a'), QString(200, u'a')},
        {QString(201, u'a'), QString(199, u'a') + QChar(0x2026)},
        // Unit 199 is the high half of a pair: the whole pair goes.
        {QString(198, u'a') + emoji + u("b"), QString(198, u'a') + QChar(0x2026)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuditRepository::cleanDetail(c.given), c.stored);

    // Goes through record to show that it cleans the detail itself, and that the outcome is "ok"
    // when none is given.
    audit.record(AuditAction::staffRenamed, {.detail = u("A  B"), .targetId = u("12"),
                                      .targetType = u("staff")});
    const AuditLogData row = only();
    EXPECT_EQ(row.detail, u("A B"));
    EXPECT_EQ(row.targetId, u("12"));
    EXPECT_EQ(row.targetType, u("staff"));
    EXPECT_EQ(row.outcome, u("ok"));
}

TEST_F(AuditRepositoryTest, CutoffIsSixCalendarMonthsBack)
{
    // A day that the target month lacks runs over into March instead of stopping at the end of
    // February. 31 August less six months is 31 February: with 28 days in 2026 that is 3 March,
    // with 29 days in 2028 it is 2 March. QDateTime::addMonths would stop at the last day of
    // February. Seconds are dropped as well.
    const std::pair<QDateTime, QDateTime> cases[] = {
        {QDateTime(QDate(2026, 8, 31), QTime(10, 20, 45)), QDateTime(QDate(2026, 3, 3), QTime(10, 20))},
        {QDateTime(QDate(2028, 8, 31), QTime(10, 20, 45)), QDateTime(QDate(2028, 3, 2), QTime(10, 20))},
        {QDateTime(QDate(2026, 3, 15), QTime(8, 0)), QDateTime(QDate(2025, 9, 15), QTime(8, 0))},
    };
    for (const auto &[now, cutoff] : cases)
        EXPECT_EQ(AuditRepository::cutoffFor(now), cutoff) << now.toString(Qt::ISODate).toStdString();
}

TEST_F(AuditRepositoryTest, PurgeKeepsTheCutoffSecond)
{
    // The purge below reads the same unmoved clock, so it works with exactly this cutoff.
    const QDateTime cutoff = AuditRepository::cutoffFor(clock.now());
    FakeClock writeClock(cutoff);
    AuditRepository writer(StoreContext::internal(db.db(), writeClock.clock()));
    writer.record(AuditAction::loginOk);
    writeClock.advanceSeconds(-1);
    writer.record(AuditAction::loginFailed);

    // Only the entry one second older goes; one written exactly at the cutoff stays. The purge
    // returns the number of rows removed and runs here with nobody signed in.
    EXPECT_EQ(audit.purgeExpired(), 1);
    EXPECT_EQ(only().action, u("login_ok"));
}

TEST_F(AuditRepositoryTest, ListFiltersAndOrders)
{
    AuditRepository writer(StoreContext::internal(db.db(), clock.clock()));
    writer.record(AuditAction::loginOk, {.by = Actor(2, u("Lan"), StaffRole::cashier)});
    writer.record(AuditAction::orderVoided, {.by = Actor(2, u("Lan"), StaffRole::cashier)});
    writer.record(AuditAction::approvalFailed, {.by = Actor(3, u("Minh"), StaffRole::manager)});
    const QDateTime from = clock.now();
    // The upper end is exclusive, so a range of one second is the shortest that holds entries
    // written at this time.
    const QDateTime to = from.addSecs(1);

    session.signIn(owner);
    auto actions = [](const QList<AuditLogData> &rows) {
        QStringList codes;
        for (const auto &row : rows)
            codes.append(row.action);
        return codes;
    };
    // The three entries share one time, so the later written comes first.
    EXPECT_EQ(actions(audit.list(std::nullopt, std::nullopt, from, to)),
              (QStringList{u("approval_failed"), u("order_voided"), u("login_ok")}));
    // A failed approval counts as a login matter; a voided order does not.
    EXPECT_EQ(actions(audit.list(std::nullopt, AuditCategory::login, from, to)),
              (QStringList{u("approval_failed"), u("login_ok")}));
    EXPECT_EQ(actions(audit.list(u("Lan"), std::nullopt, from, to)),
              (QStringList{u("order_voided"), u("login_ok")}));
    // The name must match exactly, including its case.
    EXPECT_TRUE(audit.list(u("lan"), std::nullopt, from, to).isEmpty());
    // With both ends equal the range is empty, even though entries exist at that very moment.
    EXPECT_TRUE(audit.list(std::nullopt, std::nullopt, from, from).isEmpty());
    EXPECT_EQ(audit.actorNames(), (QStringList{u("Lan"), u("Minh")}));
}

TEST_F(AuditRepositoryTest, ListReturnsTheNewestThousand)
{
    AuditRepository writer(StoreContext::internal(db.db(), clock.clock()));
    // One transaction around the loop spares a commit for each of the 1,500 rows.
    db->transaction([&] {
        for (int i = 0; i < 1500; ++i)
            writer.record(AuditAction::loginOk, {.detail = QString::number(i)});
    });
    session.signIn(owner);
    const auto rows = audit.list(std::nullopt, std::nullopt, clock.now(), clock.now().addSecs(1));
    ASSERT_EQ(rows.size(), 1000);
    // Details count from 0 to 1499 in order of writing. The newest thousand are 1499 down to 500,
    // again ordered by writing since the time is the same.
    EXPECT_EQ(rows.first().detail, u("1499"));
    EXPECT_EQ(rows.last().detail, u("500"));
}

TEST_F(AuditRepositoryTest, ReadingNeedsViewAuditLog)
{
    const QDateTime now = clock.now();
    // Nobody is signed in yet, which is refused as well.
    EXPECT_THROW(audit.actorNames(), AppException);
    session.signIn(Actor(3, u("Minh"), StaffRole::manager));
    try {
        // This range would be empty for the owner, so the exception can only come from the
        // permission check and not from the data.
        audit.list(std::nullopt, std::nullopt, now, now);
        FAIL();
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), u("Bạn không có quyền thực hiện thao tác này."));
    }
}
