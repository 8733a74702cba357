/*
 * Runs actions through runWithApproval() against a real staff store and checks how often they ran,
 * for which approver, and what the screen then shows. An action first runs without an approver; if
 * it throws ApprovalRequiredException, a PIN pad opens, after a chooser when several people could
 * approve, and an accepted PIN runs it again with that person. Dialogs hold the flow in their own
 * event loop, so a test that expects one registers its steps before calling run().
 */
#include "auth_fixture.h"
#include "domain/app_exception.h"
#include "features/auth/approval.h"
#include "support/qt_printers.h"
#include "ui/run_guarded.h"

#include <QLabel>
#include <QPushButton>

#include <stdexcept>

namespace {

const QString kReason = QStringLiteral("Giảm giá 30% cần Quản lý/Chủ duyệt.");

// An action that needs an approval until it gets one, and records who approved each run.
struct GuardedAction
{
    // Shared with the lambda from action(), so the test reads the same list however often the
    // action is copied or moved.
    std::shared_ptr<QList<std::optional<Actor>>> runs
        = std::make_shared<QList<std::optional<Actor>>>();
    // Reached only by runs that have an approver. action() copies it, so set it before calling
    // action().
    std::function<void(const std::optional<Actor> &)> onApproved = [](const auto &) {};

    ApprovableAction action() const
    {
        return [runs = runs, onApproved = onApproved](const std::optional<Actor> &approver) {
            // Recorded before the check, so a refused run counts too: an approved flow leaves two
            // entries, nullopt and then the approver.
            runs->append(approver);
            if (!approver)
                throw ApprovalRequiredException(kReason);
            onApproved(approver);
        };
    }
};

class Approval : public AuthFixture
{
protected:
    // Runs `action` with approval and waits for its end; none when `done` was never called.
    std::optional<bool> run(ApprovableAction action)
    {
        // On the heap, because the callback could still come after the wait has timed out and this
        // method has returned.
        auto result = std::make_shared<std::optional<bool>>();
        runWithApproval(&screen, access(), std::move(action),
            [result](bool completed) { *result = completed; });
        // On a timeout the result stays empty, which equals neither true nor false, so the
        // callers' EXPECT_EQ fails either way.
        waitFor([result] { return result->has_value(); });
        return *result;
    }

    Actor actorOf(const StaffUser &row) { return Actor(row.id, row.displayName, row.role); }
};

} // namespace

TEST_F(Approval, AnActionThatNeedsNoApprovalRunsOnceWithoutADialog)
{
    makeOwner();
    int runs = 0;
    // A dialog would hold the flow in its own loop, and nothing here would ever close it.
    EXPECT_EQ(run([&runs](const std::optional<Actor> &approver) {
        ++runs;
        EXPECT_FALSE(approver.has_value());
    }),
        true);
    EXPECT_EQ(runs, 1);
}

TEST_F(Approval, WithOneApproverThePadOpensAtOnceAndTheActionRunsAgainOnTheirAuthority)
{
    const StaffUser owner = makeOwner();
    // A cashier must not count as an approver: if this account did, a chooser would open before
    // the pad.
    makeStaff(owner, QStringLiteral("An thu ngân"), StaffRole::cashier);
    GuardedAction guarded;
    whenModalOpens([](QDialog *pad) {
        EXPECT_EQ(pad->objectName(), QStringLiteral("pinDialog")) << "no chooser for one approver";
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("Duyệt: Chị Lan"));
        EXPECT_TRUE(findChildLabel(pad, kReason));
        EXPECT_EQ(enterPin(pad, kOwnerPin), QString());
    });
    EXPECT_EQ(run(guarded.action()), true);
    ASSERT_EQ(guarded.runs->size(), 2);
    EXPECT_EQ(guarded.runs->at(0), std::nullopt);
    EXPECT_EQ(guarded.runs->at(1), actorOf(owner));
}

TEST_F(Approval, WithNobodyToApproveANoticeShowsAndNothingRunsAgain)
{
    // A shop whose only account is a cashier: made without the owner setup, as internal work.
    StaffRepository internal(StoreContext::internal(db.db(), clock.clock()));
    internal.create(QStringLiteral("An thu ngân"), kCashierPin, StaffRole::cashier);
    GuardedAction guarded;
    // `done` is still called, with false; the single recorded run is the one that asked for
    // approval.
    EXPECT_EQ(run(guarded.action()), false);
    EXPECT_EQ(guarded.runs->size(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Không có Quản lý/Chủ nào để duyệt."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Approval, SeveralApproversAreOfferedByNameWithTheirRoleAndNeverACashier)
{
    const StaffUser owner = makeOwner(QStringLiteral("Chị Lan"));
    const StaffUser manager = makeStaff(owner, QStringLiteral("Anh Minh"), StaffRole::manager);
    makeStaff(owner, QStringLiteral("An thu ngân"), StaffRole::cashier);
    GuardedAction guarded;
    whenModalOpens([](QDialog *chooser) {
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Cần Quản lý/Chủ duyệt"));
        EXPECT_TRUE(findChildLabel(chooser, kReason));
        QStringList options;
        // The separator between name and role picks out the approver buttons, so the chooser's
        // other buttons stay off the list.
        for (auto *button : chooser->findChildren<QPushButton *>())
            if (button->text().contains(QStringLiteral(" · ")))
                options << button->text();
        // The manager comes first although the owner's account was created first, so this is not
        // creation order.
        EXPECT_EQ(options,
            QStringList({QStringLiteral("Anh Minh · Quản lý"), QStringLiteral("Chị Lan · Chủ")}));
        // Registered before the click that leads to the pad. It waits by object name because the
        // chooser itself is the active modal dialog at this moment.
        whenDialogOpens(QStringLiteral("pinDialog"), [](QDialog *pad) {
            EXPECT_EQ(pad->windowTitle(), QStringLiteral("Duyệt: Anh Minh"));
            EXPECT_EQ(enterPin(pad, kManagerPin), QString());
        });
        findButton(chooser, QStringLiteral("Anh Minh · Quản lý"))->click();
    });
    EXPECT_EQ(run(guarded.action()), true);
    ASSERT_EQ(guarded.runs->size(), 2);
    EXPECT_EQ(guarded.runs->at(1), actorOf(manager));
}

TEST_F(Approval, DismissingTheChooserOrCancellingThePadRunsNothingAgain)
{
    const StaffUser owner = makeOwner();
    makeStaff(owner, QStringLiteral("Anh Minh"), StaffRole::manager);
    // The first pass leaves the chooser with Escape; the second goes on to the pad and cancels
    // there. Each pass has its own GuardedAction, so one recorded run is expected in both.
    for (const bool atChooser : {true, false}) {
        GuardedAction guarded;
        whenModalOpens([atChooser](QDialog *chooser) {
            if (atChooser) {
                QTest::keyClick(chooser, Qt::Key_Escape);
                return;
            }
            whenDialogOpens(QStringLiteral("pinDialog"),
                [](QDialog *pad) { findButton(pad, QStringLiteral("Hủy"))->click(); });
            findButton(chooser, QStringLiteral("Anh Minh · Quản lý"))->click();
        });
        EXPECT_EQ(run(guarded.action()), false) << atChooser;
        EXPECT_EQ(guarded.runs->size(), 1) << atChooser;
    }
}

// A PIN someone else set for a person proves nothing about who approves: until that person
// signed in and chose their own, the pad refuses it, and the log shows no approval by them.
TEST_F(Approval, ATemporaryPinCannotApprove)
{
    const StaffUser owner = makeOwner();
    // The store takes its actor from the session, so the owner signs in to create the account and
    // the session is locked again before the flow starts.
    session.signIn(owner);
    // The PIN typed later is the one stored here, so the refusal comes from mustChangePin and not
    // from a mismatch.
    const qint64 managerId = store->create(
        QStringLiteral("Anh Minh"), kManagerPin, StaffRole::manager, /*mustChangePin=*/true);
    session.lock();
    GuardedAction guarded;
    QString answer;
    whenModalOpens([&answer](QDialog *chooser) {
        whenDialogOpens(QStringLiteral("pinDialog"), [&answer](QDialog *pad) {
            answer = enterPin(pad, kManagerPin);
            // The refusal leaves the pad open, so it has to be cancelled for run() to get its
            // answer.
            EXPECT_TRUE(pad->isVisible());
            findButton(pad, QStringLiteral("Hủy"))->click();
        });
        findButton(chooser, QStringLiteral("Anh Minh · Quản lý"))->click();
    });
    EXPECT_EQ(run(guarded.action()), false);
    EXPECT_EQ(answer,
        QStringLiteral("Người này đang dùng PIN tạm thời: hãy đăng nhập và đổi PIN trước khi duyệt."));
    EXPECT_EQ(guarded.runs->size(), 1);

    // The audit repository takes its actor from the session as well, so the owner signs in again
    // before reading the log.
    session.signIn(owner);
    // The fake clock has not been moved in this test, so a day either side of it covers what the
    // flow logged.
    const QList<AuditLogData> rows
        = audit.list(std::nullopt, std::nullopt, clock.now().addDays(-1), clock.now().addDays(1));
    for (const AuditLogData &row : rows)
        EXPECT_FALSE(row.action == QStringLiteral("approval_granted") && row.actorId == managerId)
            << row.detail.value_or(QString()).toStdString();
    // Not a wrong PIN: nothing counts against the manager's own sign-in.
    EXPECT_EQ(store->byId(managerId)->failedAttempts, 0);
}

// The answers of the pad, and the lock the approver's wrong PINs put on their own sign-in.
TEST_F(Approval, WrongPinsAreAnsweredInThePadAndLockTheApproversOwnSignIn)
{
    const StaffUser owner = makeOwner();
    GuardedAction guarded;
    QStringList answers;
    whenModalOpens([this, &answers](QDialog *pad) {
        // Four wrong PINs get the plain refusal; the fifth also starts a lock of 30 seconds.
        for (int attempt = 1; attempt <= 5; ++attempt)
            answers << enterPin(pad, QStringLiteral("111111"));
        answers << enterPin(pad, kOwnerPin); // during the lock: not even taken
        // 12 of the 30 seconds pass, leaving 18. The pad updates its text by itself a little
        // later, so the test waits for the new number before typing again.
        clock.advanceSeconds(12);
        auto *pinPad = qobject_cast<PinDialog *>(pad);
        EXPECT_TRUE(waitFor([pinPad] { return pinPad->errorText().contains(u"18"); }));
        answers << enterPin(pad, kOwnerPin);
        findButton(pad, QStringLiteral("Hủy"))->click();
    });
    EXPECT_EQ(run(guarded.action()), false);
    const QString wrong = QStringLiteral("PIN không đúng.");
    // Seven answers in order: five wrong PINs, then the right PIN twice, refused with 30 and with
    // 18 seconds left.
    EXPECT_EQ(answers,
        QStringList(
            {wrong, wrong, wrong, wrong, QStringLiteral("PIN không đúng. Tạm khóa 30 giây."),
                QStringLiteral("PIN không đúng. Tạm khóa 30 giây."),
                QStringLiteral("PIN không đúng. Tạm khóa 18 giây.")}));
    EXPECT_EQ(guarded.runs->size(), 1);
    // Asks the store directly with the right PIN: the lock belongs to the account, so it outlasts
    // the cancelled pad and would stop a sign-in too.
    EXPECT_TRUE(std::holds_alternative<AuthLocked>(store->authenticate(owner.id, kOwnerPin)));
}

TEST_F(Approval, ARefusalOfTheApprovedRunShowsItsMessage)
{
    makeOwner();
    GuardedAction guarded;
    // Throws only in the approved run, after that run was recorded, hence two runs although the
    // flow ends with false.
    guarded.onApproved
        = [](const auto &) { throw AppException(QStringLiteral("Đơn này đã được thanh toán.")); };
    whenModalOpens([](QDialog *pad) { enterPin(pad, kOwnerPin); });
    EXPECT_EQ(run(guarded.action()), false);
    EXPECT_EQ(guarded.runs->size(), 2);
    EXPECT_EQ(notice(), QStringLiteral("Đơn này đã được thanh toán."));
}

TEST_F(Approval, OtherFailuresOfTheFirstRunShowWithoutAnApproval)
{
    makeOwner();
    struct Case
    {
        std::function<void()> fail;
        QString notice;
    };
    // The AppException text is shown as it is, while the text of the standard exception gets the
    // "Lỗi: " prefix. Neither asks for approval, so no pad opens although an owner exists.
    const QList<Case> cases {
        {[] { throw AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này.")); },
            QStringLiteral("Bạn không có quyền thực hiện thao tác này.")},
        {[] { throw std::runtime_error("disk I/O error"); }, QStringLiteral("Lỗi: disk I/O error")},
    };
    for (const Case &failure : cases) {
        EXPECT_EQ(run([fail = failure.fail](const auto &) { fail(); }), false);
        EXPECT_EQ(notice(), failure.notice);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(Approval, AScreenClosedBeforeTheAnswerGetsNothingAndNothingRunsAgain)
{
    makeOwner();
    GuardedAction guarded;
    auto gone = std::make_unique<QWidget>();
    bool called = false;
    // Called directly because run() uses the fixture's screen and would wait for an answer that
    // must not come here.
    runWithApproval(gone.get(), access(), guarded.action(), [&called](bool) { called = true; });
    gone.reset();
    // The worker runs jobs in order and their answers reach the UI in order: once a later
    // job's answer is in, the first one's has been handled.
    bool drained = false;
    // An empty job for the same database, tied to the fixture's screen, which is still alive, so
    // its answer does arrive.
    jobsOn(db.db()).db(
        &screen, [] { return true; }, [&drained](bool) { drained = true; },
        [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&drained] { return drained; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(guarded.runs->size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
