#pragma once

#include "domain/staff_role.h"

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
