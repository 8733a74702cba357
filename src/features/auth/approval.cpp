/*
 * Runs an action that may need a manager's or owner's approval. The action is first tried without
 * an approver; if it throws ApprovalRequiredException, the active staff are read, an approver is
 * picked and enters a PIN, and the action runs a second time with that person. Jobs and dialogs
 * both let the event loop go on, so the screen is held in a QPointer and tested after each dialog.
 * The two runWithApproval forms share this path and differ in how they report its outcome.
 */
#include "features/auth/approval.h"

#include "data/repositories/staff_repository.h"
#include "domain/app_exception.h"
#include "domain/permission.h"
#include "features/auth/auth_messages.h"
#include "ui/app_dialog.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "ui/run_guarded.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

Actor actorOf(const StaffUser &row)
{
    return Actor(row.id, row.displayName, row.role);
}

// The approveDiscount permission decides who may approve, whatever the action is. The order of
// `active` is kept and becomes the order of the buttons in the chooser.
QList<StaffUser> approversAmong(const QList<StaffUser> &active)
{
    QList<StaffUser> approvers;
    for (const StaffUser &row : active) {
        if (roleCan(row.role, Permission::approveDiscount))
            approvers << row;
    }
    return approvers;
}

// The approver's PIN pad; the approver once a PIN was accepted, else none.
std::optional<Actor> askPin(
    QWidget *context, const StaffAccess &staff, const StaffUser &candidate, const QString &reason)
{
    const std::shared_ptr<StaffRepository> store = reachStaffStore(context, staff);
    if (!store)
        return std::nullopt;
    // Shared with the PIN check, which outlives no single call on its own; it starts empty and is
    // read back once the pad has closed.
    auto approver = std::make_shared<std::optional<StaffUser>>();
    const Clock clock = staff.clock;
    auto authenticate = [store, id = candidate.id](
                            const QString &pin) { return store->authenticateApprover(id, pin); };
    auto answer = [clock](const AuthResult &result) {
        return auth_messages::approvalAnswer(result, clock);
    };
    const PinCheck check = staffPinCheck(context, staff.jobs, authenticate, answer, approver);
    // Both tests are needed before **approver is read: the pad must have been accepted, and an
    // approver must have been stored.
    if (!showPinDialog(context, check, reason, QStringLiteral("Duyệt: ") + candidate.displayName)
        || !*approver)
        return std::nullopt;
    return actorOf(**approver);
}

} // namespace

std::optional<StaffUser> chooseApprover(
    QWidget *parent, const QString &reason, const QList<StaffUser> &candidates)
{
    ScopedDialog<AppDialog> dialog(parent, QStringLiteral("Cần Quản lý/Chủ duyệt"));
    dialog->setObjectName(QStringLiteral("approverChooser"));
    auto *reasonLabel = new QLabel(reason);
    reasonLabel->setWordWrap(true);
    reasonLabel->setTextFormat(Qt::PlainText);
    dialog->body()->addWidget(reasonLabel);

    // The click handlers write here while exec is still running. It stays empty when the dialog is
    // dismissed, and each handler carries its own copy of the candidate.
    auto chosen = std::make_shared<std::optional<StaffUser>>();
    for (const StaffUser &candidate : candidates) {
        auto *option = new QPushButton(
            candidate.displayName + QStringLiteral(" · ") + staffRoleLabel(candidate.role));
        // Push buttons in a QDialog are auto-default otherwise, and pressing Enter could then pick
        // an approver by accident.
        option->setAutoDefault(false);
        setButtonVariant(option, ButtonVariant::outlined);
        AppDialog *shown = dialog.get();
        QObject::connect(option, &QPushButton::clicked, shown, [shown, chosen, candidate] {
            *chosen = candidate;
            shown->accept();
        });
        dialog->body()->addWidget(option);
    }
    QPushButton *cancel = dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    return dialog.exec() ? *chosen : std::nullopt;
}

void askApproval(QWidget *context, const StaffAccess &staff, const QString &reason,
    std::function<void(std::optional<Actor>)> done)
{
    const std::shared_ptr<StaffRepository> store = reachStaffStore(context, staff);
    if (!store) {
        done(std::nullopt);
        return;
    }
    // Turns null when the widget is destroyed, which a plain pointer kept by the callbacks would
    // not show.
    const QPointer<QWidget> screen(context);
    staff.jobs.db(
        context, [store] { return store->listActive(); },
        [screen, staff, reason, done](const QList<StaffUser> &active) {
            const QList<StaffUser> approvers = approversAmong(active);
            if (approvers.isEmpty()) {
                showNotice(screen, QStringLiteral("Không có Quản lý/Chủ nào để duyệt."));
                done(std::nullopt);
                return;
            }
            // With a single approver there is nothing to choose, so the PIN pad comes straight
            // away.
            const std::optional<StaffUser> candidate = approvers.size() == 1
                ? std::optional(approvers.first())
                : chooseApprover(screen, reason, approvers);
            // The chooser ran its own event loop, in which the screen may have been destroyed. The
            // same holds after the PIN pad below; in both cases `done` is not called.
            if (!screen)
                return;
            const std::optional<Actor> approver
                = candidate ? askPin(screen, staff, *candidate, reason) : std::nullopt;
            if (screen)
                done(approver);
        },
        [screen, done](std::exception_ptr error) {
            showErrorNotice(screen, noticeTextFor(error));
            done(std::nullopt);
        });
}

namespace {

// Runs `action`, asking for an approval when it is refused for want of one. Exactly one of the
// three answers follows, unless `context` is gone.
void approveAndRun(QWidget *context, const StaffAccess &staff, ApprovableAction action,
    std::function<void()> completed, std::function<void()> notApproved,
    std::function<void(std::exception_ptr)> failed)
{
    const QPointer<QWidget> screen(context);
    // The first try passes no approver. The `true` returned is only a result for the job to
    // deliver; `completed` ignores it.
    staff.jobs.db(
        context,
        [action] {
            action(std::nullopt);
            return true;
        },
        [completed](bool) { completed(); },
        [screen, staff, action, completed, notApproved, failed](std::exception_ptr error) {
            // Rethrowing is the way to learn the type inside an exception_ptr. Only
            // ApprovalRequiredException leads to the PIN pad; anything else goes to `failed`
            // unchanged.
            try {
                std::rethrow_exception(error);
            } catch (const ApprovalRequiredException &refusal) {
                askApproval(screen, staff, refusal.message(),
                    [screen, jobs = staff.jobs, action, completed, notApproved, failed](
                        std::optional<Actor> approver) {
                        if (!approver) {
                            notApproved();
                            return;
                        }
                        // The second try runs the action from its start, so whatever it did before
                        // refusing the first time is done again. Its errors go straight to
                        // `failed`: a second refusal for want of approval is reported and does not
                        // open another PIN pad, so there are at most two runs.
                        jobs.db(
                            screen,
                            [action, approver] {
                                action(approver);
                                return true;
                            },
                            [completed](bool) { completed(); }, failed);
                    });
            } catch (...) {
                failed(error);
            }
        });
}

} // namespace

void runWithApproval(QWidget *context, const StaffAccess &staff, ApprovableAction action,
    std::function<void(bool)> done)
{
    // `done` is empty by default, and calling an empty std::function throws, hence the test.
    auto finish = [done](bool completed) {
        if (done)
            done(completed);
    };
    const QPointer<QWidget> screen(context);
    // Declining to approve gives false without a further notice from here; only the failure branch
    // shows one.
    approveAndRun(
        context, staff, std::move(action), [finish] { finish(true); }, [finish] { finish(false); },
        [screen, finish](std::exception_ptr error) {
            showErrorNotice(screen, noticeTextFor(error));
            finish(false);
        });
}

void runWithApproval(QWidget *context, const StaffAccess &staff, ApprovableAction action,
    const SubmitAnswer &answer, std::function<QString(std::exception_ptr)> describe)
{
    // An empty refusal stands for "no approval given", while a failure carries a sentence, from
    // `describe` when there is one.
    approveAndRun(
        context, staff, std::move(action), answer.succeeded, [answer] { answer.refused({}); },
        [answer, describe = std::move(describe)](std::exception_ptr error) {
            answer.refused(describe ? describe(error) : noticeTextFor(error));
        });
}
