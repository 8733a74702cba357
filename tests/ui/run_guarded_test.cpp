/*
 * Exercises posting work to a database or background lane and getting its outcome back on the UI
 * thread, either as a result passed to a handler or as a failure turned into a notice or a log
 * line. A test posts through the fixture's lanes, then spins the event loop until the answer has
 * arrived, since answers are delivered from that loop. Gates and semaphores hold a job in place
 * while a test closes its screen, so the order of closing and finishing is fixed and not left to
 * timing. The last test uses no lanes and compares the two wordings of a failure directly.
 */
#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "ui/notice_host.h"
#include "ui/jobs.h"
#include "ui/run_guarded.h"
#include "support/category_log.h"
#include "support/job_gate.h"
#include "widget_test_support.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

// The two lanes as AppServices makes them: one thread for the database, a pool for the rest.
class RunGuarded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        databaseLane.setMaxThreadCount(1);
        // A negative expiry keeps the idle thread alive, so the lane's jobs stay on one thread and
        // not on a fresh one after each pause.
        databaseLane.setExpiryTimeout(-1);
        backgroundLane.setMaxThreadCount(4);
        screen = std::make_unique<QWidget>();
        screen->resize(800, 600);
        screen->show();
    }

    // Gives an empty string both when the window has no host yet and when the host has no text, so
    // comparing with QString() covers "nothing was ever shown".
    QString notice() const
    {
        const NoticeHost *host = NoticeHost::findForWindow(screen.get());
        return host ? host->currentText() : QString();
    }

    // Waited for at the end, after the screen is gone.
    QThreadPool databaseLane;
    QThreadPool backgroundLane;
    // The runners capture the fixture and reach the pools only when a job is posted; each hands
    // its task over and returns without waiting for it.
    const Jobs jobs {[this](std::function<void()> task) { databaseLane.start(std::move(task)); },
        [this](std::function<void()> task) { backgroundLane.start(std::move(task)); }};
    std::unique_ptr<QWidget> screen;
};

TEST_F(RunGuarded, RunsTheJobOnTheWorkerAndDeliversItsResultOnTheUiThread)
{
    QThread *jobThread = nullptr;
    QThread *doneThread = nullptr;
    std::optional<int> result;
    jobs.db(
        screen.get(),
        [&] {
            jobThread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    // Waits by processing events: the handler needs the UI thread's loop, so a plain block here
    // would hold up the very answer it waits for. The handler sets doneThread before result, so
    // once result has a value both are filled in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_NE(jobThread, qApp->thread());
    EXPECT_EQ(doneThread, qApp->thread());
    EXPECT_EQ(notice(), QString());
}

// Each refusal is thrown twice: once here to read the message it carries, then inside a job, whose
// notice must show that same message unchanged.
TEST_F(RunGuarded, ShowsTheMessageOfEveryKindOfRefusal)
{
    const LabelSet labels;
    const std::vector<std::function<void()>> refusals = {
        [] { throw AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này.")); },
        [] { throw ApprovalRequiredException(QStringLiteral("Cần Quản lý duyệt.")); },
        [] { throw LanException(QStringLiteral("Mất kết nối với máy chủ.")); },
        [labels] { throw NothingNewForKitchen(labels); },
    };
    for (const auto &refuse : refusals) {
        QString expected;
        try {
            refuse();
        } catch (const AppException &e) {
            expected = e.message();
        }
        bool done = false;
        jobs.db(screen.get(), refuse, [&] { done = true; });
        // The notice of the previous round is still up, so this proves something only while the
        // refusals' messages differ; two equal ones in a row would pass before the second job had
        // run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == expected; })) << qPrintable(expected);
        EXPECT_FALSE(done);
    }
}

TEST_F(RunGuarded, ShowsAnyOtherFailureAsLoiAndItsDescription)
{
    // The explicit int matters: a lambda that only throws would otherwise be deduced to return
    // void.
    jobs.db(screen.get(), []() -> int { throw std::runtime_error("database is locked"); });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return notice() == QStringLiteral("Lỗi: database is locked"); }));

    // The result handler runs on the UI thread too: nothing it throws may escape the event loop.
    jobs.db(
        screen.get(), [] { return 1; },
        [](int) { throw AppException(QStringLiteral("Đơn đã thanh toán.")); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == QStringLiteral("Đơn đã thanh toán."); }));
}

TEST_F(RunGuarded, ASecondRefusalReplacesTheFirstNotice)
{
    std::atomic<int> jobsRun = 0;
    // The lane has one thread, so the second text is posted and thrown last. Capturing the bare
    // pointer is enough because string literals live as long as the program.
    for (const char *text : {"Thứ nhất.", "Thứ hai."}) {
        jobs.db(screen.get(), [&jobsRun, text] {
            ++jobsRun;
            throw AppException(QString::fromUtf8(text));
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == QStringLiteral("Thứ hai."); }));
    EXPECT_EQ(jobsRun, 2);
    EXPECT_EQ(screen->findChildren<NoticeHost *>().size(), 1);
}

TEST_F(RunGuarded, JobsRunOneAtATimeInTheOrderPosted)
{
    // Filled by the jobs without a lock, which relies on the lane running one at a time; it is
    // read only after all 20 answers are in. delivered is a plain int because the handlers run on
    // the UI thread.
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<int> overlap = 0;
    int delivered = 0;
    for (int i = 0; i < 20; ++i) {
        jobs.db(
            screen.get(),
            [&, i] {
                // A job that enters while another is between the increment and the decrement sees
                // 2 and counts an overlap. The sleep below widens that window, so jobs running
                // side by side would be likely to meet in it.
                if (++running > 1)
                    ++overlap;
                order.push_back(i);
                QThread::usleep(200);
                --running;
            },
            [&] { ++delivered; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 20; }));
    EXPECT_EQ(overlap, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order.at(size_t(i)), i);
}

TEST_F(RunGuarded, BackgroundWorkRunsWhileTheDatabaseWorkerIsBusyAndFailsTheSameWay)
{
    // Shared with the held job, which may outlive this test if a check fails early.
    auto databaseHeld = std::make_shared<QSemaphore>();
    auto releaseDatabase = std::make_shared<QSemaphore>();
    // Runs on every way out, a failed ASSERT included; without it the held job would sit out its
    // 10 seconds while the lane's pool waits for it at teardown.
    const auto letGo = qScopeGuard([releaseDatabase] { releaseDatabase->release(); });
    jobs.db(screen.get(), [databaseHeld, releaseDatabase] {
        databaseHeld->release();
        releaseDatabase->tryAcquire(1, 10000);
    });
    // Blocking the UI thread is fine here because the job signals from its own thread, not through
    // the event loop. Past this line the database lane is known to be occupied.
    ASSERT_TRUE(databaseHeld->tryAcquire(1, 10000));

    QThread *renderThread = nullptr;
    std::optional<QString> rendered;
    jobs.background(
        screen.get(),
        [&] {
            renderThread = QThread::currentThread();
            return QStringLiteral("pdf");
        },
        [&](const QString &bytes) { rendered = bytes; });
    jobs.background(
        screen.get(), [] { throw AppException(QStringLiteral("Máy in không phản hồi.")); }, [] {});
    // The two background jobs may finish in either order, so both outcomes are awaited together.
    // The default wait of 5 seconds is shorter than the 10 the database job can hold its lane, so
    // work queued behind that job would not arrive in time.
    const bool done = QTest::qWaitFor([&] {
        return rendered.has_value() && notice() == QStringLiteral("Máy in không phản hồi.");
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(*rendered, QStringLiteral("pdf"));
    EXPECT_NE(renderThread, qApp->thread());
}

TEST_F(RunGuarded, AScreenClosedMeanwhileGetsNothing)
{
    // What the job waits on is its own: it outlives the job however early the test ends.
    auto started = std::make_shared<QSemaphore>();
    const JobGate release;
    bool done = false;
    jobs.db(
        screen.get(),
        [started, wait = release.waiter()] {
            started->release();
            wait();
            throw AppException(QStringLiteral("Quá muộn."));
        },
        [&] { done = true; });
    // Queued behind the held job, so it has not started when the screen closes; together the two
    // cover a job already running and one still waiting, a failure and a result.
    jobs.db(
        screen.get(), [] { return 7; }, [&](int) { done = true; });
    ASSERT_TRUE(started->tryAcquire(1, 60'000));
    // The screen must go after the first job has started and before the gate opens; opened
    // earlier, the job could answer while the screen still existed.
    screen.reset();
    release.open();

    bool flushed = false;
    QWidget other;
    // Posted last on the one-thread lane for a living widget: once it has answered, both earlier
    // jobs have ended, and an answer of theirs would have shown up in done.
    jobs.db(
        &other, [] {}, [&] { flushed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return flushed; }));
    EXPECT_FALSE(done);
}

// Nobody is left to read a failure whose screen closed: it goes to the log, a refusal as much
// as any other failure, and so does one that an owner's handler passes on.
TEST_F(RunGuarded, AFailureNobodyCanBeShownIsLogged)
{
    const CategoryLog log("korvane.ui");
    const JobGate release;
    jobs.db(screen.get(), [wait = release.waiter()] {
        wait();
        throw AppException(QStringLiteral("Không ghi được tệp /media/usb/a.korvane."));
    });
    screen.reset();
    release.open();
    QObject owner;
    // The handler rethrows what it is given, so the failure is left unanswered although its owner
    // is still alive.
    jobs.dbFor(
        &owner, [] { throw std::runtime_error("disk I/O error"); }, [] {},
        [](std::exception_ptr e) { std::rethrow_exception(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().size() == 2; }))
        << log.lines().join(u'\n').toStdString();
    // The indexes follow the posting order, which the single database thread keeps. The refusal is
    // looked for by its bare message, the other failure with its "Lỗi: " prefix.
    EXPECT_TRUE(log.lines().at(0).contains(QStringLiteral("Không ghi được tệp /media/usb/a.korvane.")))
        << log.lines().at(0).toStdString();
    EXPECT_TRUE(log.lines().at(1).contains(QStringLiteral("Lỗi: disk I/O error")))
        << log.lines().at(1).toStdString();
}

// An action that outlives its screen: its answer runs although the screen closed meanwhile, and
// tells the window the screen was in; with no window left its failure is logged.
TEST_F(RunGuarded, AnOutlivingActionIsAnsweredAndToldInTheWindowThePersonIsOn)
{
    QMainWindow main;
    main.resize(800, 600);
    auto *page = new QWidget;
    main.setCentralWidget(page);
    main.show();
    // Made while the page still sits in the main window, and copied into the handler, which uses
    // it after the page is deleted.
    const OutcomeNotice notice(page);
    const JobGate exported;
    const JobGate failing;
    bool followed = false;
    jobs.background(
        notice, exported.waiter(),
        [&, notice] {
            followed = true;
            notice.news(QStringLiteral("Đã xuất: a.csv"));
        });
    delete page;
    exported.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return followed; }));
    // The page is gone by now, so the host is looked up from the main window it was in.
    const NoticeHost *host = NoticeHost::findForWindow(&main);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->currentText(), QStringLiteral("Đã xuất: a.csv"));

    // Nowhere to tell it: the failure goes to the log.
    const CategoryLog log("korvane.ui");
    const OutcomeNotice alone(screen.get());
    jobs.db(alone, [wait = failing.waiter()] {
        wait();
        throw AppException(QStringLiteral("Không ghi được tệp /media/usb/b.csv."));
    }, [] {});
    // Both windows must be out of the way before the gate opens: the screen is destroyed and the
    // main window, still open from the first half, is hidden.
    screen.reset();
    main.hide();
    failing.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.lines().isEmpty(); }));
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("Không ghi được tệp /media/usb/b.csv.")))
        << log.lines().first().toStdString();
}

TEST_F(RunGuarded, JobsRunOnTheRunnersTheyAreMadeOf)
{
    int posted = 0;
    // A runner that calls the task on the spot, on the UI thread, inside db() itself. The
    // background runner fails the test if it is used at all, which shows that db() picks the first
    // one.
    const Jobs inline_(
        [&](std::function<void()> task) {
            ++posted;
            task();
        },
        [](std::function<void()>) { ADD_FAILURE() << "nothing runs in the background"; });
    std::optional<QString> result;
    inline_.db(
        screen.get(), [] { return QStringLiteral("xong"); }, [&](QString text) { result = text; });
    // Even a job run at once answers from the event loop, as every lane's does.
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(*result, QStringLiteral("xong"));
}

TEST_F(RunGuarded, AFailureHandlerAnswersTheFailureInsteadOfTheNotice)
{
    const struct
    {
        const char *name;
        std::function<void(std::exception_ptr)> onFailure;
        // What the screen should show afterwards; empty means the handler dealt with the failure
        // and the notice already there stays.
        QString notice;
    } cases[] = {
        {"answered", [](std::exception_ptr) {}, QString()},
        {"passed on", [](std::exception_ptr e) { std::rethrow_exception(e); },
            QStringLiteral("PIN không đúng.")},
        {"handler fails", [](std::exception_ptr) { throw std::runtime_error("disk full"); },
            QStringLiteral("Lỗi: disk full")},
    };
    for (const auto &c : cases) {
        // Puts up a known text first, so an untouched notice can be told from one left by the
        // previous case. For "answered" it must still read "trước"; for "handler fails" it becomes
        // "Lỗi: disk full", the handler's own failure and not the PIN refusal.
        showNotice(screen.get(), QStringLiteral("trước"));
        std::optional<QString> handed;
        bool done = false;
        jobs.db(
            screen.get(), []() -> int { throw AppException(QStringLiteral("PIN không đúng.")); },
            [&](int) { done = true; },
            [&](std::exception_ptr e) {
                // Recorded before the case's handler runs, since two of the three throw and
                // nothing after that call would be reached.
                handed = noticeTextFor(e);
                c.onFailure(e);
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); })) << c.name;
        EXPECT_EQ(*handed, QStringLiteral("PIN không đúng.")) << c.name;
        EXPECT_FALSE(done) << c.name;
        EXPECT_EQ(notice(), c.notice.isEmpty() ? QStringLiteral("trước") : c.notice) << c.name;
    }
}

TEST(ErrorTexts, NoticeAndInPlaceTextsOfEveryKindOfFailure)
{
    const struct
    {
        const char *name;
        std::function<void()> fail;
        QString notice;
        // The wording without the "Lỗi: " prefix: "database is locked" where the notice says "Lỗi:
        // database is locked". Refusals and failures that come with advice read the same in both.
        QString inPlace;
    } cases[] = {
        {"refusal", [] { throw AppException(QStringLiteral("Đơn đã thanh toán.")); },
            QStringLiteral("Đơn đã thanh toán."), QStringLiteral("Đơn đã thanh toán.")},
        {"other", [] { throw std::runtime_error("database is locked"); },
            QStringLiteral("Lỗi: database is locked"), QStringLiteral("database is locked")},
        {"unknown", [] { throw 42; }, QStringLiteral("Lỗi: ngoại lệ không xác định"),
            QStringLiteral("ngoại lệ không xác định")},
        // SQLite's own words stay as a detail under what the person should do.
        {"another copy holds the data",
            [] { throw SqlError(QStringLiteral("database is locked"), 5, 5); },
            QStringLiteral("Dữ liệu đang bị một chương trình khác giữ. Hãy đóng bản Korvane khác "
                           "đang mở trên máy này rồi thử lại.\nChi tiết: database is locked"),
            QStringLiteral("Dữ liệu đang bị một chương trình khác giữ. Hãy đóng bản Korvane khác "
                           "đang mở trên máy này rồi thử lại.\nChi tiết: database is locked")},
        {"disk full", [] { throw SqlError(QStringLiteral("database or disk is full"), 13, 13); },
            QStringLiteral("Ổ đĩa đã đầy. Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi "
                           "thử lại.\nChi tiết: database or disk is full"),
            QStringLiteral("Ổ đĩa đã đầy. Hãy xóa bớt tệp không cần để giải phóng dung lượng rồi "
                           "thử lại.\nChi tiết: database or disk is full")},
        {"a statement the program got wrong",
            [] { throw SqlError(QStringLiteral("no such column: x"), 1, 1); },
            QStringLiteral("Lỗi: no such column: x"), QStringLiteral("no such column: x")},
    };
    for (const auto &c : cases) {
        std::exception_ptr error;
        try {
            c.fail();
        } catch (...) {
            // Catches everything because one case throws a plain int; the exception_ptr keeps the
            // exception alive after the catch block for both calls below.
            error = std::current_exception();
        }
        // "database is locked" appears in two cases with different results: as a runtime_error it
        // only gains the prefix, as an SqlError with code 5 it becomes a detail under advice. The
        // words alone therefore cannot decide the text, and an SqlError with code 1 is worded like
        // any other failure.
        EXPECT_EQ(noticeTextFor(error), c.notice) << c.name;
        EXPECT_EQ(errorTextOf(error), c.inPlace) << c.name;
    }
}
