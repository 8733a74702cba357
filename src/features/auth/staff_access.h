#pragma once

#include "data/repositories/staff_repository.h"
#include "domain/clock.h"
#include "ui/jobs.h"
#include "ui/pin_dialog.h"

#include <functional>
#include <memory>
#include <optional>

// The staff store as the sign-in side reaches it. `store` is asked on the UI thread when an
// action starts and yields the store of the data open then; the job that calls it on the
// database worker holds it, and with it its database, until the job ends; `jobs` runs it there.
// `clock` is the store's own, for the time a lock has left.
struct StaffAccess
{
    std::function<std::shared_ptr<StaffRepository>()> store;
    Jobs jobs;
    Clock clock = systemClock;
};

// The store of `staff`, or null after showing why it cannot be reached (the data is not open)
// in the floating notice of `context`'s window.
std::shared_ptr<StaffRepository> reachStaffStore(QWidget *context, const StaffAccess &staff);

// The check behind a PIN pad that asks for one person's PIN: `authenticate` (a call of the staff
// store for that person) runs on the database worker, `answer` turns its result into the
// sentence the pad shows, and a failure of the job shows there as its notice text. The person
// whose PIN was accepted is kept in `accepted`. Nothing is answered once `context` is gone.
PinCheck staffPinCheck(QWidget *context, const Jobs &jobs,
    std::function<AuthResult(const QString &pin)> authenticate,
    std::function<std::optional<PinRefusal>(const AuthResult &)> answer,
    std::shared_ptr<std::optional<StaffUser>> accepted);

// What became of an action guarded by the person's own PIN once the pad closed: it ran, or the
// store refused it for another reason than the PIN (its sentence), or the pad was cancelled.
struct OwnPinOutcome
{
    bool done = false;
    std::optional<QString> refusal;
};

// The check behind a PIN pad that asks the signed-in person's own PIN before `action` (a call
// of the staff store that takes that PIN and checks it itself, as changePin and
// regenerateRecoveryCode do). The action runs on the database worker with the PIN typed. A PIN
// the store does not accept (PinRefusedException) is answered in the pad as sign-in answers it,
// lock countdown included, and the pad stays open; any other refusal closes the pad and is kept
// in `outcome` for the caller to show where it belongs.
PinCheck ownPinCheck(QWidget *context, const Jobs &jobs, Clock clock,
    std::function<void(const QString &pin)> action, std::shared_ptr<OwnPinOutcome> outcome);
