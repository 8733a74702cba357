#pragma once

#include "domain/clock.h"

#include <functional>
#include <memory>

class StaffRepository;

// The staff store as the sign-in side reaches it. `store` is asked on the UI thread when an
// action starts and yields the store of the data open then; the job that calls it on the
// database worker holds it, and with it its database, until the job ends. `clock` is the
// store's own, for the time a lock has left.
struct StaffAccess
{
    std::function<std::shared_ptr<StaffRepository>()> store;
    Clock clock = systemClock;
};

class QWidget;

// The store of `staff`, or null after showing why it cannot be reached (the data is not open)
// in the floating notice of `context`'s window.
std::shared_ptr<StaffRepository> reachStaffStore(QWidget *context, const StaffAccess &staff);
