#pragma once

#include "data/repositories/staff_repository.h"
#include "domain/clock.h"
#include "ui/pin_dialog.h"

#include <functional>
#include <memory>
#include <optional>

// The staff store as the sign-in side reaches it. `store` is asked on the UI thread when an
// action starts and yields the store of the data open then; the job that calls it on the
// database worker holds it, and with it its database, until the job ends. `clock` is the
// store's own, for the time a lock has left.
struct StaffAccess
{
    std::function<std::shared_ptr<StaffRepository>()> store;
    Clock clock = systemClock;
};

// The store of `staff`, or null after showing why it cannot be reached (the data is not open)
// in the floating notice of `context`'s window.
std::shared_ptr<StaffRepository> reachStaffStore(QWidget *context, const StaffAccess &staff);

// The check behind a PIN pad that asks for one person's PIN: `authenticate` (a call of the staff
// store for that person) runs on the database worker, `answer` turns its result into the
// sentence the pad shows, and a failure of the job shows there as its notice text. The person
// whose PIN was accepted is kept in `accepted`. Nothing is answered once `context` is gone.
PinCheck staffPinCheck(QWidget *context, std::function<AuthResult(const QString &pin)> authenticate,
    std::function<std::optional<QString>(const AuthResult &)> answer,
    std::shared_ptr<std::optional<StaffUser>> accepted);
