#pragma once

#include "services/redirect_state.h"

#include <QString>

#include <optional>

// The one gate in front of every screen: where a person asking for `location` must go
// instead, or none to let them through. The first rule that applies decides: data not ready,
// disclaimer, owner setup, sign-in, forced PIN change, start pages while signed in, and the
// route's permission. A location it would send to is never returned when it is `location`
// itself, so the chain ends after at most two steps.
std::optional<QString> redirectFor(const QString &location, const RedirectState &state);

// Follows redirectFor from `location` until it lets the person through; the location shown.
QString resolveLocation(const QString &location, const RedirectState &state);
