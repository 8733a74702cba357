/*
 * Tests the audit log page from the query it builds to the rows, filters and messages it shows.
 * Each page test starts with an emptied log, writes rows with chosen times straight into the
 * table, opens the page and compares the titles in model order, so that order is checked along
 * with content. The page reads in the background, so after each change of range, category or
 * person a test has to wait for it to settle before looking at the rows. The range is half open:
 * its first midnight belongs to it, the midnight after its last day does not.
 */
#include "admin/admin_fixture.h"
#include "domain/date_texts.h"
#include "features/audit/audit_log_model.h"
#include "features/audit/audit_page.h"
#include "support/wait_for.h"
#include "ui/async_body.h"
#include "ui/range_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>

namespace {

// The end is the next midnight rather than 23:59:59, so the last day needs no special case: for 1
// to 7 March an event at any moment of the 7th is before the end, and one at 00:00 on the 8th is
// not.
TEST(AuditQuery, RunsFromTheFirstMidnightToTheMidnightAfterTheLastDay)
{
    const QDate first(2026, 3, 1);
    const QDate last(2026, 3, 7);
    const AuditQuery week = auditQueryFor(
        DateSelection::custom(first, last), AuditCategory::login, QStringLiteral("Lan"));
    EXPECT_EQ(week.from, QDateTime(first, QTime(0, 0)));
    EXPECT_EQ(week.to, QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
    EXPECT_EQ(week.category, AuditCategory::login);
    EXPECT_EQ(week.actor, QStringLiteral("Lan"));

    // The same day as first and last still gives a full day, 86400 seconds, not an empty range.
    // The two nullopt arguments stand for no category and no person filter.
    const AuditQuery day
        = auditQueryFor(DateSelection::custom(last, last), std::nullopt, std::nullopt);
    EXPECT_EQ(day.from.secsTo(day.to), 24 * 60 * 60);
}

class AuditPageTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the services must be running before anyone can sign in, and the log
        // is emptied last because signing in leaves rows of its own.
        AdminFixture::SetUp();
        signInAs(StaffRole::owner);
        // The owner's own rows must not mix with the rows of the tests.
        AppDatabase &db = *services().database();
        onWorker([&db] { db.execute(QStringLiteral("DELETE FROM audit_log")); });
    }

    // Writes straight to the table instead of going through the audit repository, so a test can
    // choose the time, the name and even an action code the program does not know. Times are
    // stored in whole seconds.
    void addRow(const QDateTime &at, const QString &actor, const QString &action,
        const QString &outcome = QStringLiteral("ok"), const std::optional<QString> &detail = {})
    {
        AppDatabase &db = *services().database();
        // A detail that is not given is stored as a default SqlValue, which keeps it apart from a
        // detail that is an empty text.
        const SqlValue detailValue = detail ? SqlValue(*detail) : SqlValue();
        // The job refers to the arguments by reference, which works because onWorker() returns
        // only after the job has run.
        onWorker([&] {
            db.customInsert(QStringLiteral("INSERT INTO audit_log (at, actor_name, action, detail, "
                                           "outcome) VALUES (?1, ?2, ?3, ?4, ?5)"),
                {at.toSecsSinceEpoch(), actor, action, detailValue, outcome},
                {QStringLiteral("audit_log")});
        });
    }

    // Rows must be added before this call to be part of the first read. The page is returned
    // settled, whether that read succeeded or failed, as the refused manager's test relies on.
    std::unique_ptr<AuditPage> open()
    {
        auto page = std::make_unique<AuditPage>(services(), router);
        show(*page);
        settle(*page);
        return page;
    }

    // Callers change a filter and settle right after, so the page has to count as unsettled from
    // the moment of the change; otherwise the old rows would be compared. A timeout fails the test
    // but returns to it, since ASSERT leaves only this function.
    static void settle(AuditPage &page)
    {
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
    }

    static QStringList titles(const AuditPage &page)
    {
        QStringList shown;
        for (const AuditLogData &row : page.model()->rows())
            shown << AuditLogModel::titleOf(row);
        return shown;
    }

    // Rows are placed on the current date because the page opens on a range that ends today. A
    // time later than now is still inside, since the range runs to the coming midnight.
    QDateTime today(int hour, int minute, int second = 0) const
    {
        return QDateTime(QDate::currentDate(), QTime(hour, minute, second));
    }
};

TEST_F(AuditPageTest, OpensOnTheLastSevenDaysForEveryoneNewestFirst)
{
    // The two Lan rows sit on either side of the range's start: today and the six days before it
    // make seven, so midnight six days ago is in, and the row one second earlier must be missing
    // from the titles.
    addRow(today(0, 0).addDays(-6), QStringLiteral("Lan"), QStringLiteral("login_ok"));
    addRow(
        today(0, 0).addSecs(-1).addDays(-6), QStringLiteral("Lan"), QStringLiteral("order_voided"));
    addRow(today(0, 1), QStringLiteral("Minh"), QStringLiteral("shift_opened"));
    auto page = open();
    EXPECT_EQ(page->rangeBar()->selection().preset(), RangePreset::last7);
    EXPECT_TRUE(page->rangeBar()->chip(RangePreset::last7)->isChecked());
    EXPECT_TRUE(page->categoryChip(std::nullopt)->isChecked());
    EXPECT_EQ(page->actorChoice()->currentText(), QStringLiteral("Mọi người"));
    EXPECT_EQ(titles(*page),
        (QStringList {QStringLiteral("Mở ca làm việc — Minh"), QStringLiteral("Đăng nhập — Lan")}));
}

TEST_F(AuditPageTest, ALongListScrollsDownButNeverSideways)
{
    addRow(today(7, 0), QStringLiteral("Lan"), QStringLiteral("login_ok"));
    auto page = open();
    page->resize(1024, 600);
    settleLayout(*page);
    // Rows arrive that need the vertical scroll bar, some with a long detail that wraps.
    for (int i = 0; i < 40; ++i) {
        // Every third row, 14 of the 40, carries 120 letters without a space, which can fit the
        // width only by breaking inside the word.
        addRow(today(8, i), QStringLiteral("Lan"), QStringLiteral("login_ok"), QStringLiteral("ok"),
            i % 3 ? std::nullopt : std::optional(QString(120, u'x')));
    }
    page->categoryChip(AuditCategory::login)->click();
    // Forty new rows and the one from before opening make 41. All are logins, so the chip hides
    // none of them, and its click is what makes the page read again. Waiting for the count as well
    // makes sure that the new rows are the ones laid out.
    ASSERT_TRUE(waitFor([&] { return page->isSettled() && page->model()->rowCount() == 41; }));
    auto *list = page->findChild<QListView *>(QStringLiteral("auditList"));
    expectPersonSees(*page, QStringLiteral("audit"),
        {QStringLiteral("Nhật ký thao tác"), QStringLiteral("Mọi người")});
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    // A maximum of 0 means that there is nothing to scroll to, even with the vertical bar taking
    // part of the width.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    // Each row still spans the narrower viewport, its time at the right edge in sight.
    EXPECT_EQ(list->visualRect(page->model()->index(0, 0)).width(), list->viewport()->width());
}

TEST_F(AuditPageTest, TheCategoryChipsFilterByGroup)
{
    // Three of the five rows belong to the login group, including the approval by PIN; the voided
    // order and the changed labels belong to others. One minute between rows makes their order
    // certain.
    addRow(today(8, 0), QStringLiteral("Lan"), QStringLiteral("login_ok"));
    addRow(today(8, 1), QStringLiteral("Lan"), QStringLiteral("login_failed"),
        QStringLiteral("failed"));
    addRow(today(8, 2), QStringLiteral("Lan"), QStringLiteral("approval_granted"));
    addRow(today(8, 3), QStringLiteral("Lan"), QStringLiteral("order_voided"));
    addRow(today(8, 4), QStringLiteral("Lan"), QStringLiteral("labels_changed"));
    auto page = open();

    QStringList chips;
    for (AuditCategory category : allAuditCategories)
        chips << page->categoryChip(category)->text();
    EXPECT_EQ(chips,
        (QStringList {QStringLiteral("Đăng nhập"), QStringLiteral("Nhân viên"),
            QStringLiteral("Đơn hàng"), QStringLiteral("Thu chi"), QStringLiteral("Kho"),
            QStringLiteral("Dữ liệu")}));

    page->categoryChip(AuditCategory::login)->click();
    settle(*page);
    EXPECT_FALSE(page->categoryChip(std::nullopt)->isChecked());
    EXPECT_EQ(titles(*page),
        (QStringList {QStringLiteral("Duyệt thao tác bằng PIN — Lan"),
            QStringLiteral("Đăng nhập sai PIN — Lan"), QStringLiteral("Đăng nhập — Lan")}));
    // Newest first puts the approval at 0 and the failed login at 1, so only index 1 may be marked
    // as failed.
    const QModelIndex failed = page->model()->index(1);
    EXPECT_TRUE(failed.data(AuditLogModel::failedRole).toBool());
    EXPECT_FALSE(page->model()->index(0).data(AuditLogModel::failedRole).toBool());

    page->categoryChip(AuditCategory::login)->click(); // choosing it again keeps it
    EXPECT_TRUE(page->categoryChip(AuditCategory::login)->isChecked());
    page->categoryChip(AuditCategory::data)->click();
    settle(*page);
    EXPECT_EQ(titles(*page), QStringList {QStringLiteral("Đổi tên gọi theo ngành nghề — Lan")});
    // The chip for no category lifts the filter, which brings back all five rows.
    page->categoryChip(std::nullopt)->click();
    settle(*page);
    EXPECT_EQ(page->model()->rowCount(), 5);
}

TEST_F(AuditPageTest, ThePersonListNamesEveryoneInTheLogAndFiltersByExactName)
{
    addRow(today(9, 0), QStringLiteral("Lan"), QStringLiteral("login_ok"));
    addRow(today(9, 1), QStringLiteral("Hệ thống"), QStringLiteral("auto_backup_failed"),
        QStringLiteral("failed"));
    addRow(today(9, 2), QStringLiteral("lan"), QStringLiteral("login_ok"));
    addRow(today(9, 3), QStringLiteral("Đức"), QStringLiteral("login_ok"));
    auto page = open();
    // Four different names and the entry for everyone make five. The count is waited for
    // separately from the rows, as the names are a list of their own.
    ASSERT_TRUE(waitFor([&] { return page->actorChoice()->count() == 5; }));
    QStringList entries;
    for (int i = 0; i < page->actorChoice()->count(); ++i)
        entries << page->actorChoice()->itemText(i);
    // Đức comes before Hệ thống and lan before Lan, an order that comparing character codes would
    // not give: there Đ would come last and the capital L before the small one.
    EXPECT_EQ(entries,
        (QStringList {QStringLiteral("Mọi người"), QStringLiteral("Đức"),
            QStringLiteral("Hệ thống"), QStringLiteral("lan"), QStringLiteral("Lan")}));

    // Only one row may remain: the filter tells Lan from lan, though the two differ only in case.
    page->setActor(QStringLiteral("Lan"));
    settle(*page);
    EXPECT_EQ(titles(*page), QStringList {QStringLiteral("Đăng nhập — Lan")});
    page->setActor(QStringLiteral("Hệ thống"));
    settle(*page);
    EXPECT_EQ(
        titles(*page), QStringList {QStringLiteral("Sao lưu tự động lỗi liên tiếp — Hệ thống")});
    EXPECT_EQ(page->actorChoice()->currentText(), QStringLiteral("Hệ thống"));
    page->setActor(std::nullopt);
    settle(*page);
    EXPECT_EQ(page->model()->rowCount(), 4);
}

TEST_F(AuditPageTest, AOneDayRangeHoldsTheWholeDayAndNothingElse)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // A and B are the first and last second of yesterday; C and D lie one second outside it on
    // either side. Only the first two may appear, B above A because it is newer.
    addRow(QDateTime(yesterday, QTime(0, 0)), QStringLiteral("A"), QStringLiteral("login_ok"));
    addRow(
        QDateTime(yesterday, QTime(23, 59, 59)), QStringLiteral("B"), QStringLiteral("login_ok"));
    addRow(QDateTime(yesterday.addDays(1), QTime(0, 0)), QStringLiteral("C"),
        QStringLiteral("login_ok"));
    addRow(QDateTime(yesterday, QTime(0, 0)).addSecs(-1), QStringLiteral("D"),
        QStringLiteral("login_ok"));
    auto page = open();
    page->setRange(DateSelection::custom(yesterday, yesterday));
    settle(*page);
    EXPECT_EQ(titles(*page),
        (QStringList {QStringLiteral("Đăng nhập — B"), QStringLiteral("Đăng nhập — A")}));
    EXPECT_EQ(page->rangeBar()->labelText(), dmy(yesterday));
    EXPECT_TRUE(page->rangeBar()->chip(RangePreset::custom)->isChecked());
}

TEST_F(AuditPageTest, RowsShowTheirDetailDayAndTime)
{
    const QDateTime at = today(7, 5);
    addRow(at, QStringLiteral("Lan"), QStringLiteral("order_voided"), QStringLiteral("ok"),
        QStringLiteral("Đơn #12: khách đổi ý"));
    // One minute newer, so this row is at index 0 and the detailed one at index 1. Its code has no
    // Vietnamese title, and the title falls back to the code itself.
    addRow(at.addSecs(60), QStringLiteral("Lan"), QStringLiteral("future_code"));
    auto page = open();
    const QModelIndex plain = page->model()->index(0);
    EXPECT_EQ(plain.data(AuditLogModel::titleRole).toString(), QStringLiteral("future_code — Lan"));
    EXPECT_EQ(plain.data(AuditLogModel::detailRole).toString(), QString());
    const QModelIndex detailed = page->model()->index(1);
    EXPECT_EQ(detailed.data(AuditLogModel::detailRole).toString(),
        QStringLiteral("Đơn #12: khách đổi ý"));
    EXPECT_EQ(detailed.data(AuditLogModel::dayRole).toString(), dmy(at));
    EXPECT_EQ(detailed.data(AuditLogModel::timeRole).toString(), QStringLiteral("07:05"));
}

TEST_F(AuditPageTest, AnEmptyRangeSaysSo)
{
    auto page = open();
    // An empty result counts as content, not as an error or a state of its own; the label inside
    // the content tells the person that there is nothing.
    EXPECT_EQ(page->listBody()->state(), AsyncBody::State::content);
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Chưa có sự kiện nào trong khoảng này."));
}

TEST_F(AuditPageTest, ShowsTheThousandNewestRows)
{
    AppDatabase &db = *services().database();
    const qint64 start = today(0, 0).toSecsSinceEpoch();
    // Inserts rows for i from 1 to 1005 in one statement, one second apart from midnight on, which
    // is far quicker than 1005 calls of addRow().
    onWorker([&db, start] {
        db.customInsert(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 1005) INSERT INTO audit_log (at, actor_name, action, "
                           "outcome) SELECT ?1 + i, 'Lan', 'login_ok', 'ok' FROM n"),
            {start}, {QStringLiteral("audit_log")});
    });
    auto page = open();
    ASSERT_EQ(page->model()->rowCount(), 1000);
    // The newest row has i = 1005. With 1000 rows kept, the last one shown is i = 6, and the five
    // oldest, 1 to 5, are left out.
    EXPECT_EQ(page->model()->rows().first().at.toSecsSinceEpoch(), start + 1005);
    EXPECT_EQ(page->model()->rows().last().at.toSecsSinceEpoch(), start + 6);
}

TEST_F(AuditPageTest, AFailedReadShowsItsErrorInPlaceOfTheList)
{
    // Signs a manager in over the owner of SetUp(). The read is refused for that role, which gives
    // a failure without having to damage the database.
    shell.signIn(shell.addStaff(QStringLiteral("Quản lý B"), StaffRole::manager));
    auto page = open();
    EXPECT_EQ(page->listBody()->state(), AsyncBody::State::error);
    EXPECT_EQ(page->listBody()->errorText(),
        QStringLiteral("Lỗi: Bạn không có quyền thực hiện thao tác này."));
    EXPECT_EQ(page->actorChoice()->count(), 1); // "Mọi người" alone
}

} // namespace
