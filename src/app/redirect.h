#pragma once

#include "domain/staff_role.h"

#include <QString>

#include <optional>

// What the redirect reads, at the moment it runs.
struct RedirectState
{
    // Whether the disclaimer was accepted; none while it is read or when reading failed.
    std::optional<bool> disclaimerAccepted;
    // Whether no active owner exists; none while the staff list is read or when that failed.
    std::optional<bool> needsOwnerSetup;
    // True while the first owner is being created and shown the recovery code.
    bool setupHeld = false;
    // The signed-in person's role; none when nobody is signed in.
    std::optional<StaffRole> role;
    // The signed-in person must replace a temporary PIN before anything else.
    bool mustChangePin = false;
};

// The one gate in front of every screen: where a person asking for `location` must go
// instead, or none to let them through. The first rule that applies decides: data not ready,
// disclaimer, owner setup, sign-in, forced PIN change, start pages while signed in, and the
// route's permission. A location it would send to is never returned when it is `location`
// itself, so the chain ends after at most two steps.
std::optional<QString> redirectFor(const QString &location, const RedirectState &state);

// Follows redirectFor from `location` until it lets the person through; the location shown.
QString resolveLocation(const QString &location, const RedirectState &state);
