#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/actor.h"
#include "features/auth/staff_access.h"
#include "ui/app_dialog.h"

#include <QList>
#include <QString>

#include <exception>

#include <functional>
#include <optional>

class QWidget;

// An action that a manager or the owner may approve on the spot. It runs on the database
// worker: first with no approver, then, after an approval, with the person who approved.
using ApprovableAction = std::function<void(const std::optional<Actor> &approver)>;

// Runs `action`. When it is refused with ApprovalRequiredException, asks a manager or owner at
// the machine for their PIN (askApproval) and runs it again on their authority. `done` gets
// true when the action completed, at once or after an approval, and false when it was refused,
// no approval was given, or it failed; refusals and failures show in the floating notice of
// `context`'s window. Nothing is run again, and `done` is not called, once `context` is gone.
void runWithApproval(QWidget *context, const StaffAccess &staff, ApprovableAction action,
    std::function<void(bool completed)> done = {});

// The same for a dialog that saves through the action (AppDialog::submitWith), with the dialog
// as `context`: `answer.succeeded` once the action completed, at once or after an approval;
// `answer.refused` with the refusal's sentence (as `describe` words it; by default the
// AppException's own message) when it was refused or failed, and with none when no approval
// was given, so the dialog stays open as it was.
void runWithApproval(QWidget *context, const StaffAccess &staff, ApprovableAction action,
    const SubmitAnswer &answer, std::function<QString(std::exception_ptr)> describe = {});

// Asks for an approval for `reason`: the approvers are the active staff whose role may approve
// discounts; with several, a chooser comes first; then the approver's PIN pad, until a correct
// PIN or "Hủy". `done` gets the approver, or none. With nobody to approve, the notice "Không có
// Quản lý/Chủ nào để duyệt." shows and `done` gets none.
void askApproval(QWidget *context, const StaffAccess &staff, const QString &reason,
    std::function<void(std::optional<Actor> approver)> done);

// The choice "Cần Quản lý/Chủ duyệt": `reason`, then one button per candidate (display name,
// " · ", role label) in the order given. The chosen person, or none when dismissed.
std::optional<StaffUser> chooseApprover(
    QWidget *parent, const QString &reason, const QList<StaffUser> &candidates);
